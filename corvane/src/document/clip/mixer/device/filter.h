#pragma once
// The filter device: mode, cutoff and resonance. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

// Option i is held as i.
enum class FilterMode : std::uint8_t
{
    low_pass,
    high_pass,
    band_pass,
    notch,
};

inline constexpr std::array<std::string_view, 4> filter_mode_labels = {"Low-pass", "High-pass", "Band-pass",
                                                                       "Notch"};

struct Filter
{
    FilterMode mode = FilterMode::low_pass;
    float cutoff = 500.0f;
    // The float nearest the square root of one half.
    float resonance = 0.707106769084930419921875f;

    friend constexpr bool operator==(const Filter&, const Filter&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 3> filter_param_keys = {"mode", "cutoff", "resonance"};

std::optional<ParamDescriptor> param_descriptor(const Filter& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Filter& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Filter& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
