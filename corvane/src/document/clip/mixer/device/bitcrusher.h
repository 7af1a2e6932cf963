#pragma once
// The bitcrusher device: bit depth, sample rate and mix. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct Bitcrusher
{
    float bits = 8.0f;
    float rate = 11025.0f;
    float mix = 100.0f;

    friend constexpr bool operator==(const Bitcrusher&, const Bitcrusher&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 3> bitcrusher_param_keys = {"bits", "rate", "mix"};

std::optional<ParamDescriptor> param_descriptor(const Bitcrusher& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Bitcrusher& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Bitcrusher& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
