// The names of the device kinds.

#include "corvane/src/document/clip/mixer/device/device_kind.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// In the order of DeviceKind.
constexpr std::array<std::string_view, 12> names = {
    "gain",    "compressor", "filter",  "distortion", "bitcrusher", "chorus",
    "flanger", "delay",      "tremolo", "pan",        "to_stereo",  "subtractive",
};
// Looked up by the same index as `names`, so a new or moved kind has to change both arrays and the
// enum together; an initializer that is too short still compiles and leaves empty names at the
// end.
constexpr std::array<std::string_view, 12> variant_names = {
    "Gain",    "Compressor", "Filter",  "Distortion", "Bitcrusher", "Chorus",
    "Flanger", "Delay",      "Tremolo", "Pan",        "ToStereo",   "Subtractive",
};

} // namespace

std::string_view name(DeviceKind kind) noexcept
{
    // There is no range check, so a number cast to DeviceKind must already be below 12.
    return names[static_cast<std::size_t>(kind)];
}

std::optional<DeviceKind> device_kind_from_name(std::string_view text) noexcept
{
    // The match is exact and case-sensitive: "to_stereo" is found, "ToStereo" is not.
    for (DeviceKind kind : all_device_kinds)
        if (name(kind) == text)
            return kind;
    return std::nullopt;
}

std::string_view variant_name(DeviceKind kind) noexcept
{
    return variant_names[static_cast<std::size_t>(kind)];
}

void write_debug(DebugWriter& writer, DeviceKind kind)
{
    writer.unit(variant_name(kind));
}

} // namespace corvane::document::clip::mixer::device
