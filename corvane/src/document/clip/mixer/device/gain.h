#pragma once
// The gain device: one level in decibels. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"
#include "tarnel/src/data_type/scalar.h"

#include <array>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct Gain
{
    float gain = 0.0f;

    friend constexpr bool operator==(const Gain&, const Gain&) = default;
};

inline constexpr std::array<std::string_view, 1> gain_param_keys = {"gain"};

ParamDescriptor gain_descriptor() noexcept;
std::optional<ParamDescriptor> param_descriptor(const Gain& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Gain& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Gain& device, std::string_view key, const ScalarValue& clamped) noexcept;

// The program's value of a gain in decibels: clamped to its range, unscaled; none for a value that is not
// a Decimal.
std::optional<tarnel::data_type::Scalar> gain_operator_value(const ScalarValue& value) noexcept;

} // namespace corvane::document::clip::mixer::device
