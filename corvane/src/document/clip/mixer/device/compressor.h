#pragma once
// The compressor device: threshold, ratio as a percentage, knee, attack, release and make-up gain. Control
// thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct Compressor
{
    float threshold = -18.0f;
    float compression = 75.0f;
    float knee = 6.0f;
    float attack = 10.0f;
    float release = 120.0f;
    float makeup = 0.0f;

    friend constexpr bool operator==(const Compressor&, const Compressor&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 6> compressor_param_keys = {
    "threshold", "compression", "knee", "attack", "release", "makeup"};

std::optional<ParamDescriptor> param_descriptor(const Compressor& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Compressor& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Compressor& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
