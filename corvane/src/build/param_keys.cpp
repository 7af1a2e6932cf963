// Hashes of the live-parameter keys.

#include "corvane/src/build/param_keys.h"

#include "corvane/src/document/hash.h"

namespace corvane::build
{

using document::hash_combine;

std::size_t DeviceParamKey::hash() const noexcept
{
    return hash_combine(std::hash<document::ClipId>{}(clip), document::hash_value(path));
}

std::size_t DepthParamKey::hash() const noexcept
{
    return hash_combine(hash_combine(target.hash(), std::hash<document::ClipId>{}(clip)), source.hash());
}

std::size_t ModulatorParamKey::hash() const noexcept
{
    return hash_combine(
        hash_combine(std::hash<document::ClipId>{}(clip), std::hash<document::ModulatorId>{}(modulator)),
        std::hash<document::ModulatorParamId>{}(param));
}

} // namespace corvane::build
