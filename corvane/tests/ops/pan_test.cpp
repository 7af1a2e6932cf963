// Pan: the constant-power gains at and beyond the ends, mono and stereo inputs with constant and moving pans,
// and a pan given as a uniform value or as a stream of it.

#include "corvane/src/ops/pan.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace ops_pan_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

Processor pan(bool stereo, float rate = 48000.0f)
{
    return processor_of(ops::Operator(ops::Pan{stereo}), rate);
}

// The gains as written: angle (clamp(p, -1, 1) + 1) × π / 4 in f32, then its cosine and sine.
corvane::ops::PanGains expected_gains(float p)
{
    // NaN needs its own branch: comparisons with it are false, so std::max and std::min would both
    // hand it through and the gains would be NaN. It counts as hard left instead.
    float clamped = std::isnan(p) ? -1.0f : std::min(std::max(p, -1.0f), 1.0f);
    // Keep this order of operations in f32. The tests compare gains and samples for exact
    // equality, and another order could round differently.
    float angle = (clamped + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    return {std::cos(angle), std::sin(angle)};
}

class Pan : public testing::Test
{
protected:
    // Runs before each test of the fixture, so the tests can build processors at once.
    void SetUp() override { install_test_engine_kinds(); }
};

TEST_F(Pan, GainsAtAndBeyondTheEnds)
{
    struct Case
    {
        float pan, left, right;
    };
    const float centre = std::cos(std::numbers::pi_v<float> / 4.0f);
    // The f32 value of π / 2 lies slightly above the true one, so this cosine is a tiny negative
    // number.
    const float right_end_left = std::cos(std::numbers::pi_v<float> / 2.0f);
    // -7 and 3 must match the ends they are clamped to, and NaN must match the left end.
    for (Case c : {Case{-1, 1, 0}, Case{-7, 1, 0}, Case{nan, 1, 0}, Case{0, centre, centre},
                   Case{1, right_end_left, 1}, Case{3, right_end_left, 1}})
    {
        SCOPED_TRACE(c.pan);
        corvane::ops::PanGains gains = corvane::ops::pan_gains(c.pan);
        EXPECT_EQ(gains.left, c.left);
        EXPECT_EQ(gains.right, c.right);
    }
    EXPECT_NEAR(centre, 0.70710677f, 1e-7f);
    // The right end's left gain is cos(π/2) in f32, not exactly 0.
    EXPECT_NEAR(right_end_left, -4.37e-8f, 1e-9f);
}

// Renders `frames` of a test signal through Pan with a constant or per-frame pan; checks every output frame
// against the gains of that frame's pan.
void check_pan(bool stereo, const std::vector<float>& pans, float rate, std::size_t block)
{
    // One value means a constant pan, passed as a uniform; more values mean one per frame, and
    // their count sets the length. The list must not be empty.
    bool moving = pans.size() > 1;
    // Leaves a short last block: a block of 64 gives 135 frames, played as 64, 64 and 7.
    std::size_t frames = moving ? pans.size() : 2 * block + 7;
    std::uint16_t channels = stereo ? 2 : 1;
    HostStream<float> in(channels, frames);
    // Even and odd samples get different offsets, which in stereo are the left and right channels,
    // so swapped channels would show.
    for (std::size_t i = 0; i < in.values.size(); ++i)
        in.values[i] = std::sin(0.01f * static_cast<float>(i)) + (i % 2 == 0 ? 0.25f : -0.5f);
    HostStream<float> position(1, frames);
    if (moving)
        position.values = pans;
    // No result can be 99, since the input stays within ±1.5 and the gains within ±1; a frame that
    // was never written fails the comparison.
    HostStream<float> out(2, frames, 99.0f);
    std::vector<DataRef> inputs{in.ref(), moving ? position.ref() : uniform_ref(pans)};
    std::vector<DataMut> outputs{out.mut()};
    ProcessorRun run(pan(stereo, rate), rate);
    ASSERT_TRUE(run.run(inputs, outputs, frames, block));
    for (std::size_t f = 0; f < frames; ++f)
    {
        corvane::ops::PanGains gains = expected_gains(moving ? pans[f] : pans[0]);
        float left_in = in.values[f * channels];
        // In mono channels - 1 is 0, so both sides read the same sample; in stereo this is sample
        // 2f + 1.
        float right_in = in.values[f * channels + channels - 1];
        // Exact equality holds because each output is a single f32 product of the same two
        // factors.
        ASSERT_EQ(out.values[2 * f], left_in * gains.left) << "frame " << f;
        ASSERT_EQ(out.values[2 * f + 1], right_in * gains.right) << "frame " << f;
    }
}

TEST_F(Pan, ConstantPanOfMonoAndStereo)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (bool stereo : {false, true})
                for (float p : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 1.5f, -2.0f})
                {
                    SCOPED_TRACE(testing::Message() << (stereo ? "stereo" : "mono") << " at " << p);
                    check_pan(stereo, {p}, rate, block);
                }
        });
}

TEST_F(Pan, MovingPanTakesEachFramesGains)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 7;
            std::vector<float> pans(frames);
            // Sweeps from -1.5 to just under 1.5, so the pan is clamped at both ends and moves in
            // between. With 135 frames the last value is about 1.478.
            for (std::size_t f = 0; f < frames; ++f)
                pans[f] = -1.5f + 3.0f * static_cast<float>(f) / static_cast<float>(frames);
            for (bool stereo : {false, true})
            {
                SCOPED_TRACE(stereo ? "stereo" : "mono");
                check_pan(stereo, pans, rate, block);
            }
        });
}

TEST_F(Pan, StereoHardLeftSilencesTheRightChannel)
{
    HostStream<float> in(2, 64, 0.75f);
    // Filled with 1, so the silent right channel has to be written and not just left alone.
    HostStream<float> out(2, 64, 1.0f);
    std::vector<float> left{-1.0f};
    std::vector<DataRef> inputs{in.ref(), uniform_ref(left)};
    std::vector<DataMut> outputs{out.mut()};
    ProcessorRun run(pan(true));
    ASSERT_TRUE(run.run(inputs, outputs, 64, 64));
    for (std::size_t f = 0; f < 64; ++f)
    {
        // The angle is exactly 0 at hard left, with cosine 1 and sine 0, so no tolerance is
        // needed.
        EXPECT_EQ(out.values[2 * f], 0.75f);
        EXPECT_EQ(out.values[2 * f + 1], 0.0f);
    }
}

TEST_F(Pan, UniformInputIsHeldOverTheBlock)
{
    // Not the interleaved layout the machine allocates: the channel-by-channel path.
    for (std::vector<float> audio : {std::vector<float>{0.5f}, std::vector<float>{0.5f, -0.25f}})
    {
        SCOPED_TRACE(audio.size());
        std::vector<float> position{0.3f};
        HostStream<float> out(2, 16);
        std::vector<DataRef> inputs{uniform_ref(audio), uniform_ref(position)};
        std::vector<DataMut> outputs{out.mut()};
        // The number of uniform values is the channel count, so two values select the stereo
        // stage.
        ProcessorRun run(pan(audio.size() == 2));
        ASSERT_TRUE(run.run(inputs, outputs, 16, 16));
        corvane::ops::PanGains gains = expected_gains(0.3f);
        for (std::size_t f = 0; f < 16; ++f)
        {
            // With one value front() and back() are the same element, so mono feeds both sides.
            EXPECT_EQ(out.values[2 * f], audio.front() * gains.left);
            EXPECT_EQ(out.values[2 * f + 1], audio.back() * gains.right);
        }
    }
}

TEST_F(Pan, UniformPanAndStreamOfItAgree)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 3;
            HostStream<float> in(1, frames);
            // A ramp from -8 to 8 that repeats every 17 frames.
            for (std::size_t f = 0; f < frames; ++f)
                in.values[f] = static_cast<float>(f % 17) - 8.0f;
            HostStream<float> position(1, frames, 0.4f);
            HostStream<float> from_uniform(2, frames);
            HostStream<float> from_stream(2, frames);
            std::vector<float> value{0.4f};
            std::vector<DataRef> uniform{in.ref(), uniform_ref(value)};
            std::vector<DataRef> stream{in.ref(), position.ref()};
            std::vector<DataMut> out_uniform{from_uniform.mut()};
            std::vector<DataMut> out_stream{from_stream.mut()};
            // Each form of the pan gets its own run, so nothing carries over from the first to the
            // second.
            ProcessorRun first(pan(false, rate), rate);
            ProcessorRun second(pan(false, rate), rate);
            ASSERT_TRUE(first.run(uniform, out_uniform, frames, block));
            ASSERT_TRUE(second.run(stream, out_stream, frames, block));
            // Compares whole buffers exactly: holding the pan as one value may not change even the
            // rounding.
            EXPECT_EQ(from_uniform.values, from_stream.values);
        });
}

} // namespace ops_pan_test
