#pragma once
// The chorus device: delay and depth in milliseconds, rate and mix. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct Chorus
{
    float delay = 15.0f;
    float depth = 4.0f;
    float rate = 0.5f;
    float mix = 35.0f;

    friend constexpr bool operator==(const Chorus&, const Chorus&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 4> chorus_param_keys = {"delay", "depth", "rate", "mix"};

std::optional<ParamDescriptor> param_descriptor(const Chorus& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Chorus& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Chorus& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
