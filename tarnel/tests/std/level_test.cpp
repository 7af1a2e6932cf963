// Tests of the Rms and Peak level kernels: per-channel levels of stereo streams at every block size, NaN
// samples, zero-frame blocks, uniform inputs, single-precision accumulation, and the stops.

#include "tarnel/src/std/kernels.h"

#include "base/testing/alloc_counter.h"
#include "tarnel/tests/std/kernel_harness.h"

#include <cmath>
#include <functional>
#include <limits>

namespace std_level_test
{

using namespace kernel_test;
namespace standard = tarnel::standard;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The level of every channel of a stream of `channels` channels, into a uniform output.
template <class T> Values<T> levels(Kernel kernel, const Values<T>& samples, std::uint16_t channels)
{
    Values<T> out(channels, T(-99));
    Stage stage{{stream(samples, channels)}, {uniform_out(out)}, samples.size() / channels};
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        run(kernel, stage);
    }
    return out;
}

TEST(LevelKernels, SingleChannelCases)
{
    struct Case
    {
        const char* name;
        Kernel kernel;
        std::vector<float> samples;
        float expected;
    };
    const Case cases[] = {
        {"RmsOfThreeFour", standard::rms_kernel_f32, {3, 4}, std::sqrt(12.5f)},
        {"PeakOfMinusFiveTwo", standard::peak_kernel_f32, {-5, 2}, 5},
        {"PeakSkipsNaN", standard::peak_kernel_f32, {nan, -2, nan}, 2},
        {"PeakOfNaNAlone", standard::peak_kernel_f32, {nan}, 0},
        {"RmsWithNaN", standard::rms_kernel_f32, {nan, 1}, nan},
        {"PeakOfNegativeZero", standard::peak_kernel_f32, {-0.0f}, 0.0f},
        {"PeakOfInfinity", standard::peak_kernel_f32, {1, -inf}, inf},
        {"RmsOverflowsToInfinity", standard::rms_kernel_f32, {1e30f, 0}, inf},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Values<float> samples(c.samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = c.samples[i];
        Values<float> out = levels(c.kernel, samples, 1);
        EXPECT_TRUE(same_value(c.expected, out[0])) << out[0];
    }
}

// Each channel of a stereo stream is measured over its own samples: channel 0 holds a constant 0.5 (whose
// squares add exactly, so the level is exactly 0.5 at any length), channel 1 a ramp peaking at one frame.
// A mono stream is read in lanes: at every length around the lanes' width the level is the frame-order rule's
// (the largest magnitude from +0, NaN skipped), wherever the NaNs, negative zeros and infinities fall.
TEST(LevelKernels, MonoPeakKeepsTheFrameOrderRule)
{
    for (std::size_t frames = 0; frames <= 40; ++frames)
    {
        SCOPED_TRACE(frames);
        Values<float> samples(frames);
        float expected = 0.0f;
        for (std::size_t i = 0; i < frames; ++i)
        {
            const float value = i % 5 == 3                       ? nan
                                : frames % 2 == 1 && i % 11 == 9 ? -inf
                                : i % 7 == 0
                                    ? -0.0f
                                    : static_cast<float>(static_cast<int>((i * 37 + frames) % 23) - 11);
            samples[i] = value;
            const float magnitude = std::fabs(value);
            expected = magnitude > expected ? magnitude : expected;
        }
        Values<float> out = levels(standard::peak_kernel_f32, samples, 1);
        EXPECT_TRUE(same_value(expected, out[0])) << out[0];
    }
}

TEST(LevelKernels, StereoChannelsAtEveryBlockSize)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        Values<double> samples(frames * 2);
        for (std::size_t f = 0; f < frames; ++f)
        {
            samples[f * 2] = 0.5;
            samples[f * 2 + 1] = -static_cast<double>(f % 7);
        }
        std::size_t peak_frame = frames / 2;
        samples[peak_frame * 2 + 1] = -100.0;
        Values<double> rms = levels(standard::rms_kernel_f64, samples, 2);
        Values<double> peak = levels(standard::peak_kernel_f64, samples, 2);
        EXPECT_EQ(rms[0], 0.5);
        EXPECT_EQ(peak[0], 0.5);
        EXPECT_EQ(peak[1], 100.0);
        EXPECT_GT(rms[1], 0.0);
    }
}

// F32 sums its squares in single precision, in frame order: the result is that sum, bit for bit, and here
// differs from what double precision would give.
TEST(LevelKernels, F32AccumulatesInSinglePrecision)
{
    // After the first square of 1, each square of 1e-4 is below half an f32 step and is lost; a double sum
    // would keep them.
    Values<float> samples(4097, 1e-4f);
    samples[0] = 1.0f;
    float sum = 0.0f;
    double wide_sum = 0.0;
    for (std::size_t f = 0; f < samples.size(); ++f)
    {
        sum += samples[f] * samples[f];
        wide_sum += static_cast<double>(samples[f]) * samples[f];
    }
    float expected = std::sqrt(sum / 4097.0f);
    ASSERT_NE(expected, static_cast<float>(std::sqrt(wide_sum / 4097.0)));
    EXPECT_TRUE(same_value(expected, levels(standard::rms_kernel_f32, samples, 1)[0]));
}

// An empty input range gives 0 on every channel, for streams and uniform inputs alike; two blocks of
// different content give independent levels.
TEST(LevelKernels, ZeroFramesAndIndependentBlocks)
{
    for (Kernel kernel : {standard::rms_kernel_f32, standard::peak_kernel_f32})
    {
        Values<float> stereo{3, 4, 5, 6}, channels{7, -8};
        for (const DataRef& input : {stream(stereo, 2), uniform(channels)})
        {
            Values<float> out(2, -1.0f);
            Stage stage{{input}, {uniform_out(out)}, 0};
            run(kernel, stage);
            EXPECT_TRUE(same_value(0.0f, out[0]));
            EXPECT_TRUE(same_value(0.0f, out[1]));
        }
        Values<float> loud{9, -9}, quiet{1, -1};
        EXPECT_EQ(levels(kernel, loud, 1)[0], 9.0f);
        EXPECT_EQ(levels(kernel, quiet, 1)[0], 1.0f);
    }
}

// A uniform input is one frame per channel: Rms gives sqrt(v*v) (so a huge value overflows and a tiny one
// underflows, unlike |v|), Peak gives |v| with NaN as 0.
TEST(LevelKernels, UniformInputs)
{
    Values<float> channels{-3, nan, 1e20f, 1e-30f};
    Values<float> rms(4), peak(4);
    Stage rms_stage{{uniform(channels)}, {uniform_out(rms)}, 16};
    run(standard::rms_kernel_f32, rms_stage);
    Stage peak_stage{{uniform(channels)}, {uniform_out(peak)}, 16};
    run(standard::peak_kernel_f32, peak_stage);
    EXPECT_EQ(rms[0], 3.0f);
    EXPECT_TRUE(std::isnan(rms[1]));
    EXPECT_EQ(rms[2], inf);
    EXPECT_EQ(rms[3], 0.0f);
    EXPECT_EQ(peak[0], 3.0f);
    EXPECT_TRUE(same_value(0.0f, peak[1]));
    EXPECT_EQ(peak[2], 1e20f);
    EXPECT_EQ(peak[3], 1e-30f);
}

// A stream-shaped output takes each channel's level in its first frame; the walk stops at the fewer channels.
TEST(LevelKernels, StreamOutputAndFewerChannels)
{
    Values<float> stereo{1, -2, 3, -4};
    Values<float> out(6, -1.0f); // 2 channels × 3 frames
    Stage stage{{stream(stereo, 2)}, {stream_out(out, 2)}, 2};
    stage.outputs[0] = DataMut::stream(out.slice_mut(), StreamDataShape::interleaved(2, 3));
    run(standard::peak_kernel_f32, stage);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_EQ(out[2], -1.0f);

    Values<float> one(1, -1.0f);
    Stage fewer{{stream(stereo, 2)}, {uniform_out(one)}, 2};
    run(standard::peak_kernel_f32, fewer);
    EXPECT_EQ(one[0], 3.0f);
}

struct DeathCase
{
    const char* name;
    Kernel kernel;
    std::function<Stage()> stage;
    std::string message;
};

void PrintTo(const DeathCase& c, std::ostream* out)
{
    *out << c.name;
}

class LevelKernelsDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(LevelKernelsDeathTest, StopsWithTheExactText)
{
    const DeathCase& c = GetParam();
    EXPECT_DEATH(
        {
            Stage stage = c.stage();
            run(c.kernel, stage);
        },
        stop_pattern(c.message));
}

Values<float> f32_in{1, 2};
Values<float> f32_out(1);
Values<double> f64_in{1, 2};
Events<float> f32_events{{0}, {1.0f}};
EventBuffer<float> f32_buffer(4, 1);

INSTANTIATE_TEST_SUITE_P(
    Stops, LevelKernelsDeathTest,
    testing::Values(DeathCase{"InputOfAnotherType", standard::rms_kernel_f32,
                              [] {
                                  return Stage{{stream(f64_in)}, {uniform_out(f32_out)}, 2};
                              },
                              "expected f32, got f64"},
                    DeathCase{"EventInput", standard::peak_kernel_f32,
                              [] {
                                  return Stage{{f32_events.view()}, {uniform_out(f32_out)}, 2};
                              },
                              "typecheck-unreachable: channels are a Uniform/Stream concept"},
                    DeathCase{"EventOutput", standard::rms_kernel_f32,
                              [] {
                                  return Stage{{stream(f32_in)}, {f32_buffer.view()}, 2};
                              },
                              "typecheck-unreachable: channels are a Uniform/Stream concept"},
                    DeathCase{"F64KernelOnF32", standard::peak_kernel_f64,
                              [] {
                                  return Stage{{stream(f32_in)}, {uniform_out(f32_out)}, 2};
                              },
                              "expected f64, got f32"},
                    DeathCase{"NoInput", standard::peak_kernel_f64,
                              [] {
                                  return Stage{{}, {uniform_out(f32_out)}, 2};
                              },
                              "index 0 out of range for 0 elements"},
                    DeathCase{"NoOutput", standard::rms_kernel_f64,
                              [] {
                                  return Stage{{stream(f64_in)}, {}, 2};
                              },
                              "index 0 out of range for 0 elements"}),
    [](const testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

} // namespace std_level_test
