#pragma once
// The delay device: delay time, feedback and mix. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct Delay
{
    float delay = 350.0f;
    float feedback = 35.0f;
    float mix = 35.0f;

    friend constexpr bool operator==(const Delay&, const Delay&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 3> delay_param_keys = {"delay", "feedback", "mix"};

std::optional<ParamDescriptor> param_descriptor(const Delay& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Delay& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Delay& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
