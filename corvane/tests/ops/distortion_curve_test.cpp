// The distortion curves: f and F against long double evaluations of their definitions on both sides of every
// branch edge, F(0) = 0, F's slope against f, and the curve a code input selects.

#include "corvane/src/ops/distortion_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ops_distortion_curve_test
{

using corvane::ops::DistortionCurve;

constexpr double eps = std::numeric_limits<double>::epsilon();

// f and F from their definitions in long double: F as the integral of f from 0, in closed form.
long double reference_f(DistortionCurve curve, long double x)
{
    switch (curve)
    {
    case DistortionCurve::soft:
        return std::tanh(x);
    case DistortionCurve::gentle:
    {
        long double c = std::fmin(std::fmax(x, -1e8L), 1e8L);
        return c / std::sqrt(c * c + 1);
    }
    case DistortionCurve::hard:
        return std::fmin(std::fmax(x, -1.0L), 1.0L);
    case DistortionCurve::asymmetric:
        return x >= 0 ? std::tanh(x) : x / (1 - x);
    case DistortionCurve::sine_fold:
        return std::sin(x);
    case DistortionCurve::triangle_fold:
    {
        long double e = x - 4 * std::rint(x / 4);
        return std::abs(e) <= 1 ? e : std::copysign(2 - std::abs(e), e);
    }
    }
    return 0;
}

long double reference_antiderivative(DistortionCurve curve, long double x)
{
    long double a = std::abs(x);
    switch (curve)
    {
    case DistortionCurve::soft:
    {
        // ln cosh x; cosh x - 1 = 2 sinh^2(x/2) keeps the small values, and past 40 ln cosh x = |x| - ln 2
        // to long double precision.
        long double s = std::sinh(x / 2);
        return a < 40 ? std::log1p(2 * s * s) : a - std::log(2.0L);
    }
    case DistortionCurve::gentle:
        // Past 1e8 the curve is clamped, but the clamp moves f by less than 1e-16 relatively.
        return x * x / (std::sqrt(x * x + 1) + 1); // sqrt(x^2 + 1) - 1 without its cancellation
    case DistortionCurve::hard:
        return a <= 1 ? x * x / 2 : a - 0.5L;
    case DistortionCurve::asymmetric:
        if (x >= 0)
            return reference_antiderivative(DistortionCurve::soft, x);
        if (x <= -0.25L)
            return -x - std::log1p(-x);
        {
            // y - ln(1 + y) as its Taylor series, free of the closed form's cancellation near 0.
            long double y = -x;
            long double sum = 0;
            long double power = -y; // (-y)^n carries the sign of the nth term
            for (int n = 2; n < 80; ++n)
            {
                power *= -y;
                sum += power / n;
            }
            return sum;
        }
    case DistortionCurve::sine_fold:
        return 2 * std::sin(x / 2) * std::sin(x / 2); // 1 - cos x without its cancellation near 0
    case DistortionCurve::triangle_fold:
    {
        long double e = x - 4 * std::rint(x / 4);
        long double b = std::abs(e);
        return b <= 1 ? e * e / 2 : 1 - (2 - b) * (2 - b) / 2;
    }
    }
    return 0;
}

const std::vector<DistortionCurve>& all_curves()
{
    static const std::vector<DistortionCurve> curves{
        DistortionCurve::soft,       DistortionCurve::gentle,    DistortionCurve::hard,
        DistortionCurve::asymmetric, DistortionCurve::sine_fold, DistortionCurve::triangle_fold};
    return curves;
}

// Both sides of every edge any curve has (|x| = 1, 1e8, -0.25, the fold boundaries 2 and 3 and their
// repeats), with points between them.
std::vector<double> edge_points()
{
    std::vector<double> points{1e-9, 1e-4, 0.1, 0.6, 1.7, 4.2, 9.5, 33.0, 1e3};
    for (double edge : {1.0, 0.25, 2.0, 3.0, 5.0, 6.0, 1e8})
        for (double offset : {-1e-7, 0.0, 1e-7})
            points.push_back(edge * (1.0 + offset));
    std::size_t positive = points.size();
    for (std::size_t i = 0; i < positive; ++i)
        points.push_back(-points[i]);
    return points;
}

// Within a few units in the last place of the reference, or of 1e-300 near 0.
void expect_close(double actual, long double reference, double ulps)
{
    double tolerance = ulps * eps * std::fmax(std::abs(static_cast<double>(reference)), 1e-300);
    EXPECT_NEAR(actual, static_cast<double>(reference), tolerance);
}

TEST(DistortionCurves, MatchLongDoubleReferencesAcrossEveryEdge)
{
    for (DistortionCurve curve : all_curves())
        for (double x : edge_points())
        {
            SCOPED_TRACE(testing::Message() << "curve " << static_cast<int>(curve) << " at " << x);
            const double ulps = 8;
            expect_close(corvane::ops::shape(curve, x), reference_f(curve, x), ulps);
            expect_close(corvane::ops::antiderivative(curve, x), reference_antiderivative(curve, x), ulps);
        }
}

TEST(DistortionCurves, AntiderivativeIsZeroAtZero)
{
    for (DistortionCurve curve : all_curves())
    {
        SCOPED_TRACE(static_cast<int>(curve));
        EXPECT_EQ(corvane::ops::antiderivative(curve, 0.0), 0.0);
        EXPECT_EQ(corvane::ops::shape(curve, 0.0), 0.0);
    }
}

TEST(DistortionCurves, SlopeOfAntiderivativeIsTheCurve)
{
    const double h = 1e-5;
    for (DistortionCurve curve : all_curves())
        for (double x : {-7.3, -2.2, -0.6, -0.1, -0.01, 0.02, 0.3, 0.7, 1.4, 2.6, 4.4, 9.1, 50.0})
        {
            SCOPED_TRACE(testing::Message() << "curve " << static_cast<int>(curve) << " at " << x);
            double slope =
                (corvane::ops::antiderivative(curve, x + h) - corvane::ops::antiderivative(curve, x - h)) /
                (2 * h);
            EXPECT_NEAR(slope, corvane::ops::shape(curve, x), 1e-8);
        }
}

TEST(DistortionCurves, CodeRoundsHalfAwayFromZeroAndClamps)
{
    struct Case
    {
        float code;
        DistortionCurve curve;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (Case c : {Case{0.0f, DistortionCurve::soft}, Case{0.49f, DistortionCurve::soft},
                   Case{0.5f, DistortionCurve::gentle}, Case{1.5f, DistortionCurve::hard},
                   Case{2.5f, DistortionCurve::asymmetric}, Case{3.4f, DistortionCurve::asymmetric},
                   Case{4.5f, DistortionCurve::triangle_fold}, Case{5.4f, DistortionCurve::triangle_fold},
                   Case{9.0f, DistortionCurve::triangle_fold}, Case{inf, DistortionCurve::triangle_fold},
                   Case{-0.5f, DistortionCurve::soft}, Case{-3.0f, DistortionCurve::soft},
                   Case{-inf, DistortionCurve::soft}, Case{nan, DistortionCurve::soft},
                   Case{3.6f, DistortionCurve::sine_fold}})
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(corvane::ops::distortion_curve(c.code), c.curve);
    }
}

} // namespace ops_distortion_curve_test
