#pragma once
// The scalar numeric rules of the element-wise operators, one function per rule and element type. Any thread:
// the run-time kernels call them per element and constant folding per constant, so both agree bit for bit.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <math.h>
#include <type_traits>

namespace tarnel::standard::math
{

template <class T>
concept Integer = std::same_as<T, std::int32_t> || std::same_as<T, std::int64_t>;
template <class T>
concept Float = std::same_as<T, float> || std::same_as<T, double>;
template <class T>
concept Number = Integer<T> || Float<T>;

// The value of T nearest to 2π: angles of Sin, Cos and Tan are in turns.
template <Float T> inline constexpr T two_pi = T(6.283185307179586);
template <> inline constexpr float two_pi<float> = 6.2831855f;

namespace detail
{

// Signed overflow is undefined; the unsigned twin wraps, and C++20 converts back modulo 2^N.
template <Integer T> constexpr std::make_unsigned_t<T> bits(T x) noexcept
{
    return static_cast<std::make_unsigned_t<T>>(x);
}
} // namespace detail

// Written as x != x rather than std::isnan so that the loops stay plain comparisons that vectorise.
template <Float T> constexpr bool is_nan(T x) noexcept
{
    return x != x;
}

// The sign bit cleared: fabs is that quiet operation (no rounding, NaN keeps its payload) and, unlike a bit
// cast, keeps the value in floating-point registers.
template <Float T> constexpr T abs_float(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return __builtin_fabsf(x);
    else
        return __builtin_fabs(x);
}

// Addition, subtraction and multiplication: integers wrap, floats round to nearest.
template <Number T> constexpr T add(T a, T b) noexcept
{
    if constexpr (Integer<T>)
        return static_cast<T>(detail::bits(a) + detail::bits(b));
    else
        return a + b;
}

template <Number T> constexpr T sub(T a, T b) noexcept
{
    if constexpr (Integer<T>)
        return static_cast<T>(detail::bits(a) - detail::bits(b));
    else
        return a - b;
}

template <Number T> constexpr T mul(T a, T b) noexcept
{
    if constexpr (Integer<T>)
        return static_cast<T>(detail::bits(a) * detail::bits(b));
    else
        return a * b;
}

// Integer division by 0 gives 0 and the least value over −1 the least value (the wrapped quotient); floats
// divide by IEC 60559. The divisor is made safe first so that no trapping division is ever executed.
template <Number T> constexpr T div(T a, T b) noexcept
{
    if constexpr (Integer<T>)
    {
        T safe = (b == 0 || b == -1) ? T(1) : b;
        T quotient = a / safe;
        T negated = static_cast<T>(T(0) - detail::bits(a));
        return b == 0 ? T(0) : (b == -1 ? negated : quotient);
    }
    else
        return a / b;
}

// Truncated remainder, the dividend's sign: by 0 the dividend, by −1 zero; floats take fmod.
template <Number T> inline T remainder(T a, T b) noexcept
{
    if constexpr (Integer<T>)
    {
        T safe = (b == 0 || b == -1) ? T(1) : b;
        T rest = a % safe;
        return b == 0 ? a : (b == -1 ? T(0) : rest);
    }
    else if constexpr (std::same_as<T, float>)
        return ::fmodf(a, b);
    else
        return ::fmod(a, b);
}

// Never negative for integers: a negative truncated remainder gains |b| (wrapping, so the least divisor still
// gives the right value). For floats a negative fmod gains |b|; NaN and −0.0 fail the test and pass through.
template <Number T> inline T modulo(T a, T b) noexcept
{
    if constexpr (Integer<T>)
    {
        T safe = (b == 0 || b == -1) ? T(1) : b;
        T rest = a % safe;
        T magnitude = b < 0 ? static_cast<T>(T(0) - detail::bits(b)) : b;
        T result = rest < 0 ? add(rest, magnitude) : rest;
        return b == 0 ? a : (b == -1 ? T(0) : result);
    }
    else
    {
        T rest = remainder(a, b);
        return rest < T(0) ? rest + abs_float(b) : rest;
    }
}

template <Number T> constexpr T abs(T x) noexcept
{
    if constexpr (Integer<T>)
        return x < 0 ? static_cast<T>(T(0) - detail::bits(x)) : x;
    else
        return abs_float(x);
}

template <Number T> constexpr T negate(T x) noexcept
{
    if constexpr (Integer<T>)
        return static_cast<T>(T(0) - detail::bits(x));
    else
        return -x; // the sign bit flipped, NaN payload kept
}

// Min and Max against an input x known not to be NaN: a NaN running value fails the comparison and gives x,
// so one comparison says it all (and compiles to the processor's own min and max).
template <Number T> constexpr T min_of_number(T r, T x) noexcept
{
    return r < x ? r : x;
}

template <Number T> constexpr T max_of_number(T r, T x) noexcept
{
    return r > x ? r : x;
}

// Min and Max with r the running value and x the new input: a NaN input is skipped, and when the two
// compare equal the new input wins (so −0.0 and +0.0 resolve to the later one).
template <Number T> constexpr T min(T r, T x) noexcept
{
    if constexpr (Integer<T>)
        return min_of_number(r, x);
    else
        return is_nan(x) ? r : min_of_number(r, x);
}

template <Number T> constexpr T max(T r, T x) noexcept
{
    if constexpr (Integer<T>)
        return max_of_number(r, x);
    else
        return is_nan(x) ? r : max_of_number(r, x);
}

// The identities of the folds: what Add, Mul, Min and Max give with no input.
template <Number T> inline constexpr T add_identity = T(0);
template <Number T> inline constexpr T mul_identity = T(1);
template <Number T>
inline constexpr T min_identity = Integer<T> ? std::numeric_limits<T>::max()
                                             : std::numeric_limits<T>::infinity();
template <Number T>
inline constexpr T max_identity = Integer<T> ? std::numeric_limits<T>::min()
                                             : -std::numeric_limits<T>::infinity();

// Crossed bounds are swapped (NaN bounds too, since the test fails); then raised to the lower bound unless it
// is NaN, then lowered to the upper bound unless it is NaN.
template <Number T> struct Bounds
{
    T lower;
    T upper;
};

template <Number T> constexpr Bounds<T> order_bounds(T lo, T hi) noexcept
{
    return lo <= hi ? Bounds<T>{lo, hi} : Bounds<T>{hi, lo};
}

template <Number T> constexpr T clamp_ordered(T x, Bounds<T> bounds) noexcept
{
    if constexpr (Integer<T>)
    {
        T raised = x > bounds.lower ? x : bounds.lower;
        return raised < bounds.upper ? raised : bounds.upper;
    }
    else
    {
        T raised = is_nan(bounds.lower) ? x : (x > bounds.lower ? x : bounds.lower);
        return is_nan(bounds.upper) ? raised : (raised < bounds.upper ? raised : bounds.upper);
    }
}

template <Number T> constexpr T clamp(T x, T lo, T hi) noexcept
{
    return clamp_ordered(x, order_bounds(lo, hi));
}

// Library functions, single precision for F32 (never widened to double).
template <Float T> inline T sin_turns(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::sinf(x * two_pi<float>);
    else
        return ::sin(x * two_pi<double>);
}

template <Float T> inline T cos_turns(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::cosf(x * two_pi<float>);
    else
        return ::cos(x * two_pi<double>);
}

template <Float T> inline T tan_turns(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::tanf(x * two_pi<float>);
    else
        return ::tan(x * two_pi<double>);
}

template <Float T> inline T exp(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::expf(x);
    else
        return ::exp(x);
}

template <Float T> inline T log(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::logf(x);
    else
        return ::log(x);
}

// Correctly rounded, so the instruction and the library agree.
template <Float T> inline T sqrt(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::sqrtf(x);
    else
        return ::sqrt(x);
}

template <Float T> inline T ceil(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::ceilf(x);
    else
        return ::ceil(x);
}

template <Float T> inline T floor(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::floorf(x);
    else
        return ::floor(x);
}

// Halves away from zero, not to even.
template <Float T> inline T round(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::roundf(x);
    else
        return ::round(x);
}

template <Float T> inline T trunc(T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::truncf(x);
    else
        return ::trunc(x);
}

// x minus its integer part towards zero: in (−1, 0] for negative x, not x − floor(x).
template <Float T> inline T fract(T x) noexcept
{
    return x - trunc(x);
}

template <Float T> inline T pow(T base, T exponent) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::powf(base, exponent);
    else
        return ::pow(base, exponent);
}

// y from input 0, x from input 1.
template <Float T> inline T atan2(T y, T x) noexcept
{
    if constexpr (std::same_as<T, float>)
        return ::atan2f(y, x);
    else
        return ::atan2(y, x);
}

// An F32 is true unless it is +0.0 or −0.0 (NaN is true); a Bool is itself.
constexpr bool truth(float x) noexcept
{
    return x != 0.0f;
}

constexpr bool truth(bool x) noexcept
{
    return x;
}

} // namespace tarnel::standard::math
