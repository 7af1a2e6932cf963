#pragma once
// The tremolo device: depth and rate. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

// The float one step above 60 (60.000003814697265625), not 60 itself.
inline constexpr float tremolo_depth_default = 0x1.e00002p+5f;

struct Tremolo
{
    float depth = tremolo_depth_default;
    float rate = 4.0f;

    friend constexpr bool operator==(const Tremolo&, const Tremolo&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 2> tremolo_param_keys = {"depth", "rate"};

std::optional<ParamDescriptor> param_descriptor(const Tremolo& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Tremolo& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Tremolo& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
