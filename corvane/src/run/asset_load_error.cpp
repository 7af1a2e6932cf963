// The debug form of an asset load error. Any thread but the audio thread.

#include "corvane/src/run/asset_load_error.h"

namespace corvane::run
{

std::string debug_text(const AssetLoadError& error)
{
    struct Text
    {
        std::string operator()(const AssetLoadError::Mismatch& e) const
        {
            return "Mismatch(" + e.mismatch.text() + ")";
        }
        std::string operator()(const AssetLoadError::Undecodable& e) const
        {
            return "Undecodable(" + e.error.message + ")";
        }
        std::string operator()(const AssetLoadError::NoFileSystem&) const { return "NoFileSystem"; }
        std::string operator()(const AssetLoadError::Unopenable& e) const
        {
            return "Unopenable(" + e.error.message + ")";
        }
        std::string operator()(const AssetLoadError::Unreadable& e) const
        {
            return "Unreadable(" + e.error.message + ")";
        }
        std::string operator()(const AssetLoadError::Changed&) const { return "Changed"; }
    };
    return std::visit(Text{}, error.value);
}

} // namespace corvane::run
