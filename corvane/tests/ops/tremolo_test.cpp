// Tremolo: depth 0 passes, depth 1 reaches 1 and 0, the gain follows the position's phase (jumps included)
// on both channels, parameters clamp, and a reset replays.

#include "corvane/src/ops/tremolo.h"
#include "corvane/tests/ops/harness.h"
#include "corvane/tests/ops/param_ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace ops_tremolo_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

Processor tremolo(bool stereo, float rate)
{
    return processor_of(ops::Operator(ops::Tremolo{stereo}), rate);
}

std::vector<float> render(ProcessorRun& run, const HostStream<float>& in, const std::vector<float>& depth,
                          const std::vector<float>& lfo_rate, const std::vector<double>& position,
                          std::size_t block)
{
    HostStream<float> out(in.channels, in.frames, 99.0f);
    std::vector<DataRef> inputs{in.ref(), param_ref(depth), param_ref(lfo_rate), param_ref(position)};
    std::vector<DataMut> outputs{out.mut()};
    EXPECT_TRUE(run.run(inputs, outputs, in.frames, block));
    return out.values;
}

HostStream<float> noise(std::uint16_t channels, std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    HostStream<float> signal(channels, frames);
    for (float& x : signal.values)
        x = dist(rng);
    return signal;
}

// Positions counting from `first` by `step`, jumping back by `back` at the middle frame.
std::vector<double> positions(std::size_t frames, double first, double step, double back)
{
    std::vector<double> values(frames);
    for (std::size_t f = 0; f < frames; ++f)
        values[f] = first + step * static_cast<double>(f) - (f >= frames / 2 ? back : 0.0);
    return values;
}

class Tremolo : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

TEST(TremoloGain, RaisedCosineScaledByTheDepth)
{
    struct Case
    {
        double phase;
        float depth, gain;
    };
    for (Case c : {Case{0.0, 1.0f, 1.0f}, Case{0.5, 1.0f, 0.0f}, Case{0.25, 1.0f, 0.5f},
                   Case{0.5, 0.4f, 0.6f}, Case{0.0, 0.4f, 1.0f}, Case{0.37, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", depth " << c.depth);
        EXPECT_NEAR(corvane::ops::tremolo_gain(c.phase, c.depth), c.gain, 1e-7f);
    }
    EXPECT_EQ(corvane::ops::tremolo_gain(0.0, 1.0f), 1.0f);
    EXPECT_EQ(corvane::ops::tremolo_gain(0.5, 1.0f), 0.0f);
}

TEST_F(Tremolo, GainFollowsThePositionOnBothChannels)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 700;
            HostStream<float> in = noise(2, frames, 31);
            std::vector<double> position = positions(frames, 0.0, 1.0, 250.25);
            ProcessorRun run(tremolo(true, rate), rate);
            std::vector<float> out = render(run, in, {0.6f}, {7.0f}, position, block);
            double increment = 7.0 / static_cast<double>(rate);
            for (std::size_t f = 0; f < frames; ++f)
            {
                double x = increment * position[f];
                double phase = x - std::floor(x);
                float raised = static_cast<float>((std::cos(2.0 * std::numbers::pi * phase) + 1.0) * 0.5);
                float gain = raised * 0.6f + (1.0f - 0.6f);
                for (std::size_t ch = 0; ch < 2; ++ch)
                    ASSERT_NEAR(out[2 * f + ch], gain * in.values[2 * f + ch], 1e-6f)
                        << "frame " << f << ", channel " << ch;
            }
        });
}

TEST_F(Tremolo, DepthZeroPassesAndDepthOneSpansFullToSilent)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 7;
            HostStream<float> in = noise(1, frames, 37);
            // Phase 0.5 from the first frame: half a cycle of 1 Hz.
            std::vector<double> half_cycle{static_cast<double>(rate) / 2.0};
            std::vector<float> silent(frames, 0.0f);
            ProcessorRun passes(tremolo(false, rate), rate);
            EXPECT_EQ(render(passes, in, {0.0f}, {1.0f}, positions(frames, 3.0, 1.7, 50.0), block),
                      in.values);
            ProcessorRun full(tremolo(false, rate), rate);
            EXPECT_EQ(render(full, in, {1.0f}, {1.0f}, {0.0}, block), in.values);
            ProcessorRun silenced(tremolo(false, rate), rate);
            EXPECT_EQ(render(silenced, in, {1.0f}, {1.0f}, half_cycle, block), silent);
        });
}

TEST_F(Tremolo, ParametersOutsideTheirRangesClamp)
{
    struct Case
    {
        float depth, rate;
        float depth_as, rate_as;
    };
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (Case c :
                 {Case{0.5f, 0.05f, 0.5f, 0.1f}, Case{0.5f, 50.0f, 0.5f, 20.0f}, Case{0.5f, nan, 0.5f, 0.1f},
                  Case{2.0f, 5.0f, 1.0f, 5.0f}, Case{-1.0f, 5.0f, 0.0f, 5.0f}, Case{nan, 5.0f, 0.0f, 5.0f}})
            {
                SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", rate " << c.rate);
                std::size_t frames = 2 * block + 500;
                HostStream<float> in = noise(1, frames, 41);
                std::vector<double> position = positions(frames, 10.0, 40.0, 0.0);
                ProcessorRun outside(tremolo(false, rate), rate);
                ProcessorRun inside(tremolo(false, rate), rate);
                EXPECT_EQ(render(outside, in, {c.depth}, {c.rate}, position, block),
                          render(inside, in, {c.depth_as}, {c.rate_as}, position, block));
            }
        });
}

TEST_F(Tremolo, DenseParametersAndAResetReplay)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 300;
            HostStream<float> in = noise(2, frames, 43);
            std::vector<double> position = positions(frames, 100.0, 1.0, 77.0);
            std::vector<float> depth(frames), lfo_rate(frames);
            for (std::size_t f = 0; f < frames; ++f)
            {
                depth[f] = static_cast<float>(f % 11) / 10.0f;
                lfo_rate[f] = 0.5f + static_cast<float>(f % 7);
            }
            ProcessorRun run(tremolo(true, rate), rate);
            std::vector<float> first = render(run, in, depth, lfo_rate, position, block);
            run.state()->reset();
            EXPECT_EQ(render(run, in, depth, lfo_rate, position, block), first);
            // Constant values given per frame match the same values given once.
            ProcessorRun uniform(tremolo(true, rate), rate);
            ProcessorRun stream(tremolo(true, rate), rate);
            EXPECT_EQ(render(uniform, in, {0.3f}, {4.0f}, position, block),
                      render(stream, in, std::vector<float>(frames, 0.3f), std::vector<float>(frames, 4.0f),
                             position, block));
        });
}

} // namespace ops_tremolo_test
