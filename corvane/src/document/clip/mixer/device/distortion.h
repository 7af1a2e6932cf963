#pragma once
// The distortion device: curve type, drive, bias, output level and mix. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

// Option i is held as i.
enum class DistortionType : std::uint8_t
{
    soft,
    gentle,
    hard,
    asymmetric,
    sine_fold,
    triangle_fold,
};

inline constexpr std::array<std::string_view, 6> distortion_type_labels = {
    "Soft", "Gentle", "Hard", "Asymmetric", "Sine Fold", "Triangle Fold"};

struct Distortion
{
    DistortionType type = DistortionType::soft;
    float drive = 12.0f;
    float bias = 0.0f;
    float output = 0.0f;
    float mix = 100.0f;

    friend constexpr bool operator==(const Distortion&, const Distortion&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 5> distortion_param_keys = {"type", "drive", "bias", "output",
                                                                          "mix"};

std::optional<ParamDescriptor> param_descriptor(const Distortion& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Distortion& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Distortion& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
