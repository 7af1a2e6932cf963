#pragma once
// The flanger device: delay and depth in milliseconds, rate, feedback and mix. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct Flanger
{
    float delay = 1.0f;
    float depth = 4.0f;
    float rate = 0.5f;
    float feedback = 0.0f;
    float mix = 50.0f;

    friend constexpr bool operator==(const Flanger&, const Flanger&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 5> flanger_param_keys = {"delay", "depth", "rate", "feedback",
                                                                       "mix"};

std::optional<ParamDescriptor> param_descriptor(const Flanger& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Flanger& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Flanger& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
