#include "wobrix/src/core/filter/second_order/state_variable.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace core_filter_second_order_state_variable_test
{

using wobrix::core::filter::second_order::FilterMode;
using wobrix::core::filter::second_order::StateVariableFilter;
using wobrix::core::filter::second_order::SvfCoefficients;
using wobrix::core::filter::second_order::SvfIntegrators;

// The analog prototype at the frequency the trapezoidal integrator maps f to (tan warping), which the
// zero-delay-feedback form matches exactly up to float rounding.
double expected_gain_db(FilterMode mode, double cutoff, double q, double frequency, double rate)
{
    double w = std::tan(M_PI * frequency / rate) / std::tan(M_PI * cutoff / rate);
    std::complex<double> s(0.0, w);
    std::complex<double> denominator = s * s + s / q + 1.0;
    std::complex<double> numerator;
    switch (mode)
    {
    case FilterMode::low_pass:
        numerator = 1.0;
        break;
    case FilterMode::high_pass:
        numerator = s * s;
        break;
    case FilterMode::band_pass:
        numerator = s / q;
        break;
    case FilterMode::notch:
        numerator = s * s + 1.0;
        break;
    }
    return 20.0 * std::log10(std::abs(numerator / denominator));
}

// Renders a sine through the filter in blocks of random size (1 to 512), setting the coefficients at every
// block as the processors do, and returns the steady-state gain in dB.
double measure_gain_db(FilterMode mode, float cutoff, float q, double frequency, double rate, unsigned seed)
{
    StateVariableFilter filter;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> block_size(1, 512);
    const int settle = static_cast<int>(rate / 2);
    const int measure = static_cast<int>(rate); // whole cycles for whole-Hz frequencies
    const double omega = 2.0 * M_PI * frequency / rate;
    double sin_sum = 0.0;
    double cos_sum = 0.0;
    int n = 0;
    while (n < settle + measure)
    {
        int end = std::min(settle + measure, n + block_size(rng));
        filter.set_coefficients(mode, static_cast<float>(cutoff / rate), q);
        for (; n < end; ++n)
        {
            double y = filter.tick(static_cast<float>(std::sin(omega * n)));
            if (n >= settle)
            {
                sin_sum += y * std::sin(omega * n);
                cos_sum += y * std::cos(omega * n);
            }
        }
    }
    return 20.0 * std::log10(2.0 * std::hypot(sin_sum, cos_sum) / measure);
}

struct GainCase
{
    const char* name;
    FilterMode mode;
    float cutoff;
    float q;
    double rate;
};

const GainCase gain_cases[] = {
    {"LowPassButterworth44k", FilterMode::low_pass, 1000.0f, static_cast<float>(M_SQRT1_2), 44100.0},
    {"LowPassButterworth48k", FilterMode::low_pass, 5000.0f, static_cast<float>(M_SQRT1_2), 48000.0},
    {"LowPassResonant", FilterMode::low_pass, 300.0f, 4.0f, 48000.0},
    {"HighPass", FilterMode::high_pass, 2000.0f, static_cast<float>(M_SQRT1_2), 44100.0},
    {"BandPass", FilterMode::band_pass, 800.0f, 2.0f, 48000.0},
    {"Notch", FilterMode::notch, 3000.0f, 1.0f, 44100.0},
};

// Float rounding over a second of samples stays well inside 0.05 dB; that is the tolerance the filter is
// specified to.
constexpr double tolerance_db = 0.05;

TEST(StateVariableFilter, GainMatchesTheWarpedPrototype)
{
    unsigned seed = 1;
    for (const GainCase& c : gain_cases)
    {
        for (double ratio : {0.25, 1.0, 4.0})
        {
            double frequency = std::round(c.cutoff * ratio);
            if (c.mode == FilterMode::notch && ratio == 1.0)
                continue; // the notch's zero: -inf dB cannot be measured
            SCOPED_TRACE(testing::Message() << c.name << " at " << frequency << " Hz");
            double expected = expected_gain_db(c.mode, c.cutoff, c.q, frequency, c.rate);
            EXPECT_NEAR(measure_gain_db(c.mode, c.cutoff, c.q, frequency, c.rate, seed++), expected,
                        tolerance_db);
        }
    }
}

TEST(StateVariableFilter, ButterworthLowPassIsThreeDecibelsDownAtCutoff)
{
    for (double rate : {44100.0, 96000.0})
    {
        for (float cutoff : {100.0f, 1000.0f, 10000.0f})
        {
            SCOPED_TRACE(testing::Message() << cutoff << " Hz at " << rate);
            EXPECT_NEAR(measure_gain_db(FilterMode::low_pass, cutoff, static_cast<float>(M_SQRT1_2), cutoff,
                                        rate, 11),
                        -3.01, tolerance_db);
        }
    }
}

TEST(StateVariableFilter, SettlesOnAConstantInput)
{
    struct Case
    {
        FilterMode mode;
        float expected;
    };
    for (Case c : {Case{FilterMode::low_pass, 1.0f}, Case{FilterMode::high_pass, 0.0f},
                   Case{FilterMode::band_pass, 0.0f}, Case{FilterMode::notch, 1.0f}})
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        StateVariableFilter filter;
        filter.set_coefficients(c.mode, 0.01f, 0.9f);
        float y = 0.0f;
        for (int n = 0; n < 5000; ++n)
            y = filter.tick(1.0f);
        EXPECT_NEAR(y, c.expected, 1e-5f);
    }
}

// low + k band + high = x and notch = x - k band, so the four modes fed the same signal are tied together.
TEST(StateVariableFilter, ModesSplitTheInput)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    StateVariableFilter low, band, high, notch;
    for (auto [filter, mode] :
         {std::pair{&low, FilterMode::low_pass}, std::pair{&band, FilterMode::band_pass},
          std::pair{&high, FilterMode::high_pass}, std::pair{&notch, FilterMode::notch}})
        filter->set_coefficients(mode, 0.07f, 3.0f);
    for (int n = 0; n < 2000; ++n)
    {
        float x = dist(rng);
        float l = low.tick(x);
        float b = band.tick(x);
        float h = high.tick(x);
        float no = notch.tick(x);
        ASSERT_NEAR(l + b + h, x, 1e-4f) << "sample " << n;
        ASSERT_NEAR(no, x - b, 1e-5f) << "sample " << n;
    }
}

TEST(StateVariableFilter, QuarterRateUnitQGivesOneThirdImpulse)
{
    // g = tan(pi / 4) = 1 and k = 1 give a1 = 1/3; the first low-pass output of an impulse is a3 = 1/3.
    StateVariableFilter filter;
    filter.set_coefficients(FilterMode::low_pass, 0.25f, 1.0f);
    EXPECT_NEAR(filter.tick(1.0f), 1.0f / 3.0f, 1e-6f);
}

// The cache must key on all three parameters: changing any one alone has to give the new response.
TEST(StateVariableFilter, RecomputesWhenAnyParameterChanges)
{
    struct Params
    {
        FilterMode mode;
        float cutoff;
        float q;
    };
    const Params start{FilterMode::low_pass, 0.1f, 1.0f};
    for (Params changed :
         {Params{FilterMode::high_pass, 0.1f, 1.0f}, Params{FilterMode::low_pass, 0.2f, 1.0f},
          Params{FilterMode::low_pass, 0.1f, 5.0f}})
    {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(changed.mode) << " " << changed.cutoff << " " << changed.q);
        StateVariableFilter reused;
        reused.set_coefficients(start.mode, start.cutoff, start.q);
        reused.set_coefficients(changed.mode, changed.cutoff, changed.q);
        StateVariableFilter fresh;
        fresh.set_coefficients(changed.mode, changed.cutoff, changed.q);
        for (int n = 0; n < 64; ++n)
        {
            float x = n == 0 ? 1.0f : 0.0f;
            ASSERT_EQ(reused.tick(x), fresh.tick(x)) << "sample " << n;
        }
    }
}

// One coefficient set driving two channels' integrators gives each channel what a filter of its own gives,
// also when the setting changes between samples.
TEST(SvfCoefficients, OneSetServesSeveralChannels)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    SvfCoefficients shared;
    SvfIntegrators left, right;
    StateVariableFilter own_left, own_right;
    for (int n = 0; n < 512; ++n)
    {
        FilterMode mode = static_cast<FilterMode>((n / 128) % 4);
        float cutoff = 0.02f + 0.001f * static_cast<float>(n / 32);
        shared.set_coefficients(mode, cutoff, 1.5f);
        own_left.set_coefficients(mode, cutoff, 1.5f);
        own_right.set_coefficients(mode, cutoff, 1.5f);
        float x = dist(rng);
        float y = dist(rng);
        ASSERT_EQ(left.tick(shared, x), own_left.tick(x)) << "sample " << n;
        ASSERT_EQ(right.tick(shared, y), own_right.tick(y)) << "sample " << n;
    }
}

// Before any setting the coefficients pass the input through unchanged.
TEST(SvfCoefficients, StartAsTheIdentity)
{
    SvfCoefficients identity;
    SvfIntegrators channel;
    for (float x : {1.0f, -0.5f, 0.25f, 0.0f, 3.0f})
        EXPECT_EQ(channel.tick(identity, x), x);
}

TEST(StateVariableFilter, PerSampleSetUpDoesNotAllocate)
{
    StateVariableFilter filter;
    float sum = 0.0f;
    vessik_testing::ScopedForbidAllocation forbid;
    for (int n = 0; n < 1000; ++n)
    {
        filter.set_coefficients(FilterMode::band_pass, 0.01f + 0.0001f * static_cast<float>(n / 100), 2.0f);
        sum += filter.tick(n % 2 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(StateVariableFilterDeathTest, StopsOnBrokenInvariant)
{
    struct Case
    {
        const char* name;
        float cutoff;
    };
    const Case cases[] = {
        {"Zero", 0.0f}, {"Nyquist", 0.5f}, {"AboveNyquist", 0.7f}, {"Negative", -0.1f}, {"NotANumber", NAN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                StateVariableFilter filter;
                filter.set_coefficients(FilterMode::low_pass, c.cutoff, 1.0f);
            },
            "^Normalized cutoff must be in \\(0, 0\\.5\\)\n");
    }
}

} // namespace core_filter_second_order_state_variable_test
