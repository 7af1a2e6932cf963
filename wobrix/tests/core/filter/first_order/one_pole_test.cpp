#include "wobrix/src/core/filter/first_order/one_pole.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace core_filter_first_order_one_pole_test
{

using wobrix::core::filter::first_order::OnePole;

TEST(OnePole, OneSampleSettlingTime)
{
    OnePole smoother(1.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(smoother.pole()), 0x3DCCCCD0u);
    EXPECT_FLOAT_EQ(smoother.tick(1.0f), 0.89999998f);
}

// The settling time is how callers set the compressor's attack and release: ms x rate x 0.001 samples. After
// that many samples a unit step has covered 90 % of its way (within float rounding of the pole).
TEST(OnePole, StepSettlesToNinetyPercentAfterSettlingTime)
{
    for (float rate : {44100.0f, 48000.0f})
    {
        for (float ms : {0.1f, 5.0f, 20.0f, 250.0f})
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << " ms " << ms);
            float samples = ms * rate * 0.001f;
            OnePole smoother(samples);
            float y = 0.0f;
            long whole = std::lround(std::floor(samples));
            for (long n = 0; n < whole; ++n)
                y = smoother.tick(1.0f);
            // Analytic value after `whole` samples; equals 0.9 when the time is a whole number of samples.
            double expected = 1.0 - std::pow(0.10000002384185791, static_cast<double>(whole) / samples);
            EXPECT_NEAR(y, expected, 1e-4);
            if (static_cast<float>(whole) == samples)
            {
                EXPECT_NEAR(y, 0.9, 1e-4);
            }
        }
    }
}

TEST(OnePole, FollowsTheRecurrenceAndHoldsAConstant)
{
    OnePole smoother(10.0f);
    float a = smoother.pole();
    float y = 0.0f;
    for (int n = 0; n < 50; ++n)
    {
        float x = (n % 7 == 0) ? 1.0f : -0.5f;
        y = a * y + (1.0f - a) * x;
        ASSERT_EQ(smoother.tick(x), y) << "sample " << n;
    }
    OnePole hold(3.0f);
    for (int n = 0; n < 200; ++n)
        y = hold.tick(0.75f);
    EXPECT_NEAR(y, 0.75f, 1e-6f);
}

TEST(OnePoleDeathTest, StopsOnBrokenInvariant)
{
    struct Case
    {
        const char* name;
        void (*run)();
        const char* expected;
    };
    const Case cases[] = {
        {"ZeroSettlingTime", [] { OnePole smoother(0.0f); }, "^Settling time must be > 0\n"},
        {"NegativeSettlingTime", [] { OnePole smoother(-3.0f); }, "^Settling time must be > 0\n"},
        {"NotANumber", [] { OnePole smoother(std::nanf("")); }, "^Settling time must be > 0\n"},
        {"InfiniteSettlingTime", [] { OnePole smoother(INFINITY); },
         "^Pole must be strictly inside the unit circle\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.expected);
    }
}

} // namespace core_filter_first_order_one_pole_test
