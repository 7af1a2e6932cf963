#pragma once
// The distortion's six shaping curves: each curve's shaping function f and its antiderivative F, with
// F(0) = 0, in f64 for first-order antiderivative anti-aliasing. Pure functions, any thread; inline so that
// the per-frame loops specialised on one curve inline them.

#include <cmath>
#include <cstdint>

namespace corvane::ops
{

enum class DistortionCurve : std::uint8_t
{
    soft = 0,
    gentle = 1,
    hard = 2,
    asymmetric = 3,
    sine_fold = 4,
    triangle_fold = 5,
};

// Audio thread. The curve a code input selects: rounded half away from zero, then limited to [0, 5]; NaN
// gives 0.
inline DistortionCurve distortion_curve(float code) noexcept
{
    return static_cast<DistortionCurve>(
        static_cast<std::uint8_t>(std::fmin(std::fmax(std::round(code), 0.0f), 5.0f)));
}

namespace curves
{

// tanh x; F = ln cosh x in two forms, each accurate on its side of 1 (the second never overflows).
struct Soft
{
    static double f(double x) noexcept { return std::tanh(x); }
    static double antiderivative(double x) noexcept
    {
        double a = std::abs(x);
        if (a < 1.0)
        {
            double s = std::sinh(0.5 * a);
            return std::log1p(2.0 * s * s);
        }
        return a - 0.6931471805599453 + std::log1p(std::exp(-2.0 * a));
    }
};

// x / sqrt(x^2 + 1); the clamp and the linear tail keep x^2 from overflowing. NaN stays NaN.
struct Gentle
{
    static double f(double x) noexcept
    {
        double c = x < -1e8 ? -1e8 : (x > 1e8 ? 1e8 : x);
        return c / std::sqrt(c * c + 1.0);
    }
    static double antiderivative(double x) noexcept
    {
        double a = std::abs(x);
        if (a <= 1e8)
            return x * x / (std::sqrt(x * x + 1.0) + 1.0);
        return a - 1.0;
    }
};

// clamp(x, -1, 1); NaN stays NaN.
struct Hard
{
    static double f(double x) noexcept { return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x); }
    static double antiderivative(double x) noexcept
    {
        double a = std::abs(x);
        if (a <= 1.0)
            return x * x / 2.0;
        return a - 0.5;
    }
};

// tanh above 0, x / (1 - x) below. Just below 0 the closed form -x - ln(1 - x) cancels, so a series in
// a = y / (2 + y), y = -x, takes over: y - ln(1 + y) = a (y - 2a^2 (1/3 + a^2/5 + ...)).
struct Asymmetric
{
    static double f(double x) noexcept { return x >= 0.0 ? std::tanh(x) : x / (1.0 - x); }
    static double antiderivative(double x) noexcept
    {
        if (x >= 0.0)
            return Soft::antiderivative(x);
        if (x <= -0.25)
            return -x - std::log1p(-x);
        double y = -x;
        double a = y / (2.0 + y);
        double a2 = a * a;
        double series =
            1.0 / 3.0 +
            a2 * (1.0 / 5.0 +
                  a2 * (1.0 / 7.0 +
                        a2 * (1.0 / 9.0 + a2 * (1.0 / 11.0 +
                                                a2 * (1.0 / 13.0 + a2 * (1.0 / 15.0 + a2 * (1.0 / 17.0)))))));
        return a * (y - 2.0 * a2 * series);
    }
};

// sin x; F = 1 - cos x written as 2 sin^2(x/2), exact near 0.
struct SineFold
{
    static double f(double x) noexcept { return std::sin(x); }
    static double antiderivative(double x) noexcept
    {
        double s = std::sin(0.5 * x);
        return 2.0 * s * s;
    }
};

// A triangle wave of period 4 through 0 with slope 1; F is its integral, periodic because a period's area is
// 0. rint rounds half to even (the default rounding mode).
struct TriangleFold
{
    static double fold(double x) noexcept { return x - 4.0 * std::rint(x / 4.0); }
    static double f(double x) noexcept
    {
        double e = fold(x);
        double a = std::abs(e);
        return a <= 1.0 ? e : std::copysign(2.0 - a, e);
    }
    static double antiderivative(double x) noexcept
    {
        double e = fold(x);
        double a = std::abs(e);
        if (a <= 1.0)
            return e * e / 2.0;
        return 1.0 - (2.0 - a) * (2.0 - a) / 2.0;
    }
};

} // namespace curves

// Any thread. f and F of `curve` at x, dispatched per call (the processor dispatches once per run instead).
double shape(DistortionCurve curve, double x) noexcept;
double antiderivative(DistortionCurve curve, double x) noexcept;

// Calls f(Curve{}) with the curve type of `curve`: one dispatch, then code specialised on the curve.
template <class F> decltype(auto) with_curve(DistortionCurve curve, F&& f)
{
    switch (curve)
    {
    case DistortionCurve::soft:
        return f(curves::Soft{});
    case DistortionCurve::gentle:
        return f(curves::Gentle{});
    case DistortionCurve::hard:
        return f(curves::Hard{});
    case DistortionCurve::asymmetric:
        return f(curves::Asymmetric{});
    case DistortionCurve::sine_fold:
        return f(curves::SineFold{});
    default:
        return f(curves::TriangleFold{});
    }
}

} // namespace corvane::ops
