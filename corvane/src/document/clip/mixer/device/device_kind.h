#pragma once
// The twelve kinds of mixer device, in the order every enumeration of kinds follows, with the names requests
// carry and compiled node names begin with. Plain values.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::document
{
class DebugWriter;
} // namespace corvane::document

namespace corvane::document::clip::mixer::device
{

enum class DeviceKind : std::uint8_t
{
    gain,
    compressor,
    filter,
    distortion,
    bitcrusher,
    chorus,
    flanger,
    delay,
    tremolo,
    pan,
    to_stereo,
    subtractive,
};

inline constexpr std::array<DeviceKind, 12> all_device_kinds = {
    DeviceKind::gain,       DeviceKind::compressor, DeviceKind::filter,    DeviceKind::distortion,
    DeviceKind::bitcrusher, DeviceKind::chorus,     DeviceKind::flanger,   DeviceKind::delay,
    DeviceKind::tremolo,    DeviceKind::pan,        DeviceKind::to_stereo, DeviceKind::subtractive,
};

// "gain", "compressor", …, "to_stereo", "subtractive".
std::string_view name(DeviceKind kind) noexcept;
// The kind of that name; none for any other text.
std::optional<DeviceKind> device_kind_from_name(std::string_view name) noexcept;
// "Gain", "Compressor", …, "ToStereo", "Subtractive": the name refusal texts and debug texts show.
std::string_view variant_name(DeviceKind kind) noexcept;

void write_debug(DebugWriter& writer, DeviceKind kind);

} // namespace corvane::document::clip::mixer::device
