#include "wobrix/src/core/delay.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace core_delay_test
{

using wobrix::core::DelayLine;

std::vector<float> random_signal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> signal(n);
    for (float& x : signal)
        x = dist(rng);
    return signal;
}

// The delay device's pattern: read before writing the current input, so a read at D - 1 gives the input of D
// samples ago.
TEST(DelayLine, IsExactAtIntegerDelays)
{
    constexpr std::size_t len = 64;
    const std::vector<float> input = random_signal(500, 7);
    for (std::size_t delay : {std::size_t{1}, std::size_t{2}, std::size_t{5}, len - 2, len})
    {
        SCOPED_TRACE(delay);
        DelayLine line(len);
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            float expected = n >= delay ? input[n - delay] : 0.0f;
            ASSERT_EQ(line.read(static_cast<float>(delay - 1)), expected) << "at sample " << n;
            line.write(input[n]);
        }
    }
}

// Catmull-Rom reproduces straight lines exactly, so on a ramp a fractional read lands on the ramp.
TEST(DelayLine, InterpolatesFractionalDelaysOnARamp)
{
    DelayLine line(32);
    for (int n = 0; n < 40; ++n)
        line.write(static_cast<float>(n));
    // The newest sample is 39; read(d) answers the value d samples before it.
    for (float d : {1.0f, 1.25f, 2.5f, 7.75f, 28.999f})
    {
        SCOPED_TRACE(d);
        EXPECT_NEAR(line.read(d), 39.0f - d, 1e-4f);
    }
}

TEST(DelayLine, InterpolatesASlowSineClosely)
{
    // Cubic interpolation of a sine at 1/50 of the sample rate is good to well under 1e-4.
    constexpr double omega = 2.0 * M_PI / 50.0;
    DelayLine line(128);
    for (int n = 0; n < 200; ++n)
        line.write(static_cast<float>(std::sin(omega * n)));
    for (float d : {3.3f, 10.5f, 40.9f})
    {
        SCOPED_TRACE(d);
        EXPECT_NEAR(line.read(d), std::sin(omega * (199.0 - d)), 1e-4);
    }
}

TEST(DelayLine, ReadsMissingTapsAsZero)
{
    DelayLine silent(8);
    EXPECT_EQ(silent.read(0.0f), 0.0f) << "nothing written yet";

    DelayLine line(8);
    for (int n = 0; n < 8; ++n)
        line.write(1.0f);
    EXPECT_EQ(line.read(0.0f), 1.0f);
    EXPECT_EQ(line.read(7.0f), 1.0f) << "the oldest sample the line holds";
    EXPECT_EQ(line.read(8.0f), 0.0f) << "one beyond the line";
    EXPECT_EQ(line.read(50.5f), 0.0f);
    EXPECT_EQ(line.read(-20.0f), 0.0f);
}

TEST(DelayLine, WrapsAroundManyTimesWithoutAllocating)
{
    DelayLine line(5);
    const std::vector<float> input = random_signal(103, 3);
    vessik_testing::ScopedForbidAllocation forbid;
    for (float x : input)
        line.write(x);
    EXPECT_EQ(line.read(0.0f), input[102]);
    EXPECT_EQ(line.read(4.0f), input[98]);
}

TEST(DelayLine, ClearSilencesAndRewindsWithoutAllocating)
{
    DelayLine line(6);
    for (float x : random_signal(9, 5))
        line.write(x);
    {
        vessik_testing::ScopedForbidAllocation forbid;
        line.clear();
    }
    EXPECT_EQ(line.len(), 6u);
    for (float d = -1.0f; d < 8.0f; d += 0.5f)
        EXPECT_EQ(line.read(d), 0.0f) << "at " << d;
    // Written from the start again: one write is the newest sample and nothing older comes back.
    line.write(2.0f);
    EXPECT_EQ(line.read(0.0f), 2.0f);
    EXPECT_EQ(line.read(1.0f), 0.0f);
    EXPECT_EQ(line.read(5.0f), 0.0f);
}

TEST(DelayLineDeathTest, StopsOnBrokenInvariant)
{
    struct Case
    {
        const char* name;
        void (*run)();
        const char* expected;
    };
    const Case cases[] = {
        {"ZeroLength", [] { DelayLine line(0); }, "^assertion failed: len > 0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.expected);
    }
}

} // namespace core_delay_test
