// The names of the device kinds.

#include "corvane/src/document/clip/mixer/device/device_kind.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// In the order of DeviceKind.
constexpr std::array<std::string_view, 12> names = {
    "gain",    "compressor", "filter",  "distortion", "bitcrusher", "chorus",
    "flanger", "delay",      "tremolo", "pan",        "to_stereo",  "subtractive",
};

} // namespace

std::string_view name(DeviceKind kind) noexcept
{
    return names[static_cast<std::size_t>(kind)];
}

std::optional<DeviceKind> device_kind_from_name(std::string_view text) noexcept
{
    for (DeviceKind kind : all_device_kinds)
        if (name(kind) == text)
            return kind;
    return std::nullopt;
}

} // namespace corvane::document::clip::mixer::device
