#pragma once
// The pan device: held as a fraction from -1 (left) to 1 (right), read and written in percent. Control
// thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct Pan
{
    // A fraction in -1..=1; 0 is the centre.
    float pan = 0.0f;

    friend constexpr bool operator==(const Pan&, const Pan&) = default;
};

inline constexpr std::array<std::string_view, 1> pan_param_keys = {"pan"};

ParamDescriptor pan_descriptor() noexcept;
std::optional<ParamDescriptor> param_descriptor(const Pan& device, std::string_view key) noexcept;
// The fraction, clamped to -1..=1, in percent.
std::optional<ScalarValue> param_value(const Pan& device, std::string_view key) noexcept;
// Stores a percentage that the parameter's descriptor has clamped, as a fraction.
void store_param_value(Pan& device, std::string_view key, const ScalarValue& clamped) noexcept;

} // namespace corvane::document::clip::mixer::device
