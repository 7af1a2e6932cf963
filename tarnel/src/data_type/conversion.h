#pragma once
// The element conversion table shared by constant vectors and the run machine's Cast stage, so that a folded
// cast and a run-time cast agree bit for bit. Pure functions; noexcept and allocation-free, so the audio
// thread may call them.

#include "tarnel/src/data_type/primitive_type.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

namespace tarnel::data_type
{

// Whether (from, to) is in the table: every type to itself; Bool to the numbers; I32 and I64 to every number;
// F32 and F64 to every number. Nothing converts to Bool or Unit but itself.
constexpr bool has_conversion(PrimitiveType from, PrimitiveType to) noexcept
{
    if (from == to)
        return true;
    if (to == PrimitiveType::unit || to == PrimitiveType::bool_)
        return false;
    return from != PrimitiveType::unit;
}

template <class From, class To>
inline constexpr bool has_conversion_v = has_conversion(primitive_type_of<From>, primitive_type_of<To>);

// Truncation toward zero that saturates at the integer's ends; NaN gives 0.
template <class Int, class Float>
requires std::is_integral_v<Int> && std::is_floating_point_v<Float>
constexpr Int saturating_truncate(Float value) noexcept
{
    // 2^(bits-1), exact in both float types: every float at or above it, or below its negation, is out of
    // range, and every float strictly between truncates into range.
    constexpr Float limit = Float(2) * static_cast<Float>(std::numeric_limits<Int>::max() / 2 + 1);
    if (value != value)
        return 0;
    if (value >= limit)
        return std::numeric_limits<Int>::max();
    if (value < -limit)
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

// One element through the table. Only pairs in the table compile.
template <class To, class From>
requires is_stored_element_type_v<From> && is_stored_element_type_v<To> && has_conversion_v<From, To>
constexpr To convert_element(From value) noexcept
{
    if constexpr (std::is_same_v<From, To>)
        return value;
    else if constexpr (std::is_same_v<From, bool>)
        return value ? To(1) : To(0);
    else if constexpr (std::is_integral_v<From> && std::is_integral_v<To>)
        // Sign extension, or the low 32 bits of the two's complement value (defined since C++20).
        return static_cast<To>(value);
    else if constexpr (std::is_integral_v<From>)
        return static_cast<To>(value); // nearest, ties to even
    else if constexpr (std::is_integral_v<To>)
        return saturating_truncate<To>(value);
    else
        return static_cast<To>(value); // F32 to F64 exact; F64 to F32 nearest, overflow to infinity
}

// Converts `in` into `out` element by element (equal lengths, the caller's guarantee).
template <class From, class To>
requires is_stored_element_type_v<From> && is_stored_element_type_v<To> && has_conversion_v<From, To>
void convert_elements(std::span<const From> in, std::span<To> out) noexcept
{
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = convert_element<To>(in[i]);
}

} // namespace tarnel::data_type
