// Bitcrusher: the processor against a plain loop in every block split, holding at full and half rate,
// sampling on the first frame after creation and reset, rounding ties to even, freezing at a negative rate,
// and the phase running on under a dry mix.

#include "corvane/src/ops/bitcrusher.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ops_bitcrusher_test
{

using namespace corvane_test;
using corvane::ops::BitcrusherState;
namespace ops = tarnel::ops;

// Checks the bitcrusher processor against a frame-by-frame loop and against values worked out by
// hand. A Scene holds the audio and three parameters; render lays them out as views and drives a
// ProcessorRun in blocks, while reference computes the same output in one pass. Phase and held
// samples live in the run, so the render overload that takes a run continues from earlier calls,
// and the one that takes a rate starts afresh. The fixture installs the engine kinds before a test
// builds its processor.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The enum is unscoped so that its names index Scene::parameters directly. Their order is also the
// order of the inputs after the audio, so the two must change together.
enum Parameter : std::size_t
{
    bits,
    rate_hz,
    mix,
    parameter_count
};

// Interleaved audio and, per parameter, one value (a uniform view) or one per frame (a stream).
struct Scene
{
    std::uint16_t channels = 1;
    std::vector<float> audio;
    std::array<std::vector<float>, parameter_count> parameters{std::vector<float>{24.0f}, {48000.0f}, {1.0f}};

    std::size_t frames() const { return audio.size() / channels; }
    float at(Parameter p, std::size_t frame) const
    {
        // A single value applies to every frame. For a one-frame scene, uniform and stream come to
        // the same thing.
        const std::vector<float>& values = parameters[p];
        return values.size() == 1 ? values[0] : values[frame];
    }
};

std::vector<float> noise(std::size_t n, float low, float high, unsigned seed)
{
    // A fixed seed makes a failing case repeatable.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(low, high);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = values(random);
    return samples;
}

Processor bitcrusher(bool stereo, float rate)
{
    return processor_of(ops::Operator(ops::Bitcrusher{stereo}), rate);
}

// Frames [start, end) of the scene through `run` in blocks of `block`; the whole output buffer.
std::vector<float> render(ProcessorRun& run, const Scene& scene, std::size_t block, std::size_t start = 0,
                          std::size_t end = std::numeric_limits<std::size_t>::max())
{
    std::size_t frames = scene.frames();
    // The default `end` is the largest size_t, which this cuts down to the scene's length.
    end = std::min(end, frames);
    HostStream<float> audio(scene.channels, frames);
    audio.values = scene.audio;
    std::vector<HostStream<float>> streams;
    // Room for every parameter is reserved up front, so adding a stream never moves an earlier one
    // whose view is already in `inputs`.
    streams.reserve(parameter_count);
    std::vector<DataRef> inputs{audio.ref()};
    for (const std::vector<float>& values : scene.parameters)
    {
        if (values.size() == 1)
        {
            inputs.push_back(uniform_ref(values));
            continue;
        }
        streams.emplace_back(1, frames);
        streams.back().values = values;
        inputs.push_back(streams.back().ref());
    }
    // 99 lies outside the audio the tests use, so a frame that was not rendered stands out.
    HostStream<float> out(scene.channels, frames, 99.0f);
    std::vector<DataMut> outputs{out.mut()};
    // The last block is cut at `end`. `block` must not be 0, or the loop would never advance.
    for (std::size_t k = start; k < end; k += block)
        EXPECT_TRUE(run.block(inputs, outputs, k, std::min(end, k + block)));
    return out.values;
}

std::vector<float> render(const Scene& scene, float rate, std::size_t block)
{
    ProcessorRun run(bitcrusher(scene.channels == 2, rate), rate);
    return render(run, scene, block);
}

// The bitcrusher written out frame by frame.
std::vector<float> reference(const Scene& scene, float rate)
{
    // An infinite phase makes the first frame sample at whatever rate, even 0 or a negative one.
    double phase = inf;
    std::array<float, 2> held{0.0f, 0.0f};
    std::vector<float> out(scene.audio.size());
    for (std::size_t k = 0; k < scene.frames(); ++k)
    {
        double ratio = static_cast<double>(scene.at(rate_hz, k)) / static_cast<double>(rate);
        // A rate that is zero, negative or not a number adds nothing, so the phase stands still.
        // At a ratio of 0.37 the phase after the first frame runs 0.37, 0.74, 1.11, so frame 3
        // samples and 0.11 carries on.
        double s = phase + (ratio > 0 ? ratio : 0.0);
        if (s >= 1)
        {
            for (std::size_t c = 0; c < scene.channels; ++c)
                held[c] = scene.audio[k * scene.channels + c];
            // Infinity less its truncation is not a number, so the first sample sets the phase to
            // 0 instead.
            phase = std::isinf(s) ? 0.0 : s - std::trunc(s);
        }
        else
            phase = s;
        // The step is 2^(1 - bits): 1 for 1 bit, 1/4 for 3 bits, 1/32 for 6.
        float step = std::exp2(1.0f - scene.at(bits, k));
        float m = scene.at(mix, k);
        for (std::size_t c = 0; c < scene.channels; ++c)
        {
            // Rounds the magnitude, with ties going to even in the default rounding mode, and the
            // next line puts the sign back, even on a zero. A step of 0 gives a result that is not
            // finite, and then the held sample is used unrounded.
            float r = std::nearbyint(std::abs(held[c]) / step) * step;
            float q = std::isfinite(r) ? std::copysign(r, held[c]) : held[c];
            float x = scene.audio[k * scene.channels + c];
            // The tests compare with exact equality, so the arithmetic here, its order and its
            // float width have to stay the same as the processor's.
            out[k * scene.channels + c] = x * (1.0f - m) + q * m;
        }
    }
    return out;
}

class Bitcrusher : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

TEST_F(Bitcrusher, MatchesThePlainLoopInEveryBlockSplit)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            // Two whole blocks and 7 frames more, so the phase and held samples cross block edges
            // and larger sizes end with a short block.
            std::size_t frames = 2 * block + 7;
            for (std::uint16_t channels : {1, 2})
            {
                SCOPED_TRACE(testing::Message() << channels << " channels");
                Scene scene;
                scene.channels = channels;
                scene.audio = noise(frames * channels, -1.0f, 1.0f, 3);
                // At 0.37 of the engine rate samples are held for two or three frames in turn, so
                // sampling does not line up with the blocks.
                scene.parameters = {std::vector<float>{6.0f}, {0.37f * rate}, {0.75f}};
                ASSERT_EQ(render(scene, rate, block), reference(scene, rate));
                // Every parameter moving, the rate now and then negative or past the engine rate.
                scene.parameters = {noise(frames, 1.0f, 16.0f, 4),
                                    noise(frames, -0.2f * rate, 1.3f * rate, 5),
                                    noise(frames, 0.0f, 1.0f, 6)};
                ASSERT_EQ(render(scene, rate, block), reference(scene, rate));
            }
        });
}

TEST_F(Bitcrusher, FullRateWithManyBitsKeepsTheInputWithinHalfAStep)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 7;
            Scene scene;
            scene.channels = 2;
            scene.audio = noise(2 * frames, -1.0f, 1.0f, 8);
            // A ratio of 1 brings the phase to 1 on every frame, so each one samples and only the
            // rounding is left to measure.
            scene.parameters[rate_hz] = {rate};
            std::vector<float> out = render(scene, rate, block);
            // The default 24 bits give a step of 2^-23, and rounding to the nearest step is off by
            // half of that at most.
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_LE(std::abs(out[i] - scene.audio[i]), 0.5f * std::exp2(-23.0f)) << "sample " << i;
        });
}

TEST_F(Bitcrusher, HalfRateHoldsEachSampleForTwoFramesOnBothChannels)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 7;
            Scene scene;
            scene.channels = 2;
            // Multiples of 2^-8 with 9 bits: the rounding leaves them as they are.
            scene.audio.resize(2 * frames);
            // The remainder runs from 0 to 510, so the samples are whole numbers from -255 to 255
            // over 256. Nine bits give a step of 1/256, which hits each of them exactly.
            for (std::size_t i = 0; i < scene.audio.size(); ++i)
                scene.audio[i] = static_cast<float>(static_cast<int>(i * 37 % 511) - 255) / 256.0f;
            scene.parameters = {std::vector<float>{9.0f}, {rate / 2}, {1.0f}};
            std::vector<float> out = render(scene, rate, block);
            // With a ratio of 0.5 the phase goes 0, 0.5, 1, so even frames sample and odd ones
            // repeat the frame before.
            for (std::size_t k = 0; k < frames; ++k)
                for (std::size_t c = 0; c < 2; ++c)
                    ASSERT_EQ(out[2 * k + c], scene.audio[2 * (k - k % 2) + c]) << "frame " << k;
        });
}

TEST_F(Bitcrusher, FirstFrameAfterCreationOrResetSamples)
{
    // A rate of 0 never samples again: whatever the output holds came from the first frame.
    Scene scene;
    scene.audio = {0.5f, 0.25f, -0.75f, 0.125f, 1.0f, -1.0f};
    scene.parameters = {std::vector<float>{24.0f}, {0.0f}, {1.0f}};
    ProcessorRun run(bitcrusher(false, 48000.0f));
    auto& state = *static_cast<BitcrusherState*>(run.state());
    EXPECT_EQ(state.phase, inf);
    EXPECT_EQ(state.held, (std::array<float, 2>{0.0f, 0.0f}));
    // Only frames 0..2 are rendered, all holding 0.5. The rest of the buffer keeps its fill, so
    // the check takes the first three values.
    std::vector<float> out = render(run, scene, 64, 0, 3);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    run.state()->reset();
    EXPECT_EQ(state.phase, inf);
    EXPECT_EQ(state.held, (std::array<float, 2>{0.0f, 0.0f}));
    // Goes on with the same run at frame 3. Without the reset the rate of 0 would have kept 0.5;
    // now frame 3 is sampled and 0.125 is held.
    out = render(run, scene, 64, 3, 6);
    EXPECT_EQ(std::vector<float>(out.begin() + 3, out.end()), (std::vector<float>{0.125f, 0.125f, 0.125f}));
}

TEST_F(Bitcrusher, RoundsTiesToEvenKeepingTheSign)
{
    struct Case
    {
        float bits, x, expected;
    };
    // At 3 bits, 0.375 is 1.5 steps and rounds to 2 steps, 0.5; 0.625 is 2.5 steps and rounds to 2
    // as well. At 200 bits the step 2^-199 is too small for a float and becomes 0.
    for (Case c : {// step 1
                   Case{1, 0.5f, 0.0f}, Case{1, 1.5f, 2.0f}, Case{1, 2.5f, 2.0f}, Case{1, -1.5f, -2.0f},
                   Case{1, 0.49f, 0.0f}, Case{1, 0.51f, 1.0f}, Case{1, -0.75f, -1.0f},
                   // step 1/4
                   Case{3, 0.125f, 0.0f}, Case{3, 0.375f, 0.5f}, Case{3, 0.625f, 0.5f},
                   Case{3, -0.875f, -1.0f}, Case{3, 0.3f, 0.25f},
                   // a step that underflows to 0, or is not a number: the held sample unrounded
                   Case{200, 0.3f, 0.3f}, Case{nan, -0.3f, -0.3f}})
    {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << ", x " << c.x);
        Scene scene;
        scene.audio = {c.x};
        scene.parameters[bits] = {c.bits};
        std::vector<float> out = render(scene, 48000.0f, 1);
        EXPECT_EQ(out[0], c.expected);
        // Equality treats 0 and -0 as the same, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(out[0]), std::signbit(c.expected));
    }
    // A negative half rounds to a zero that keeps its sign.
    EXPECT_TRUE(std::signbit(corvane::ops::crush(-0.5f, 1.0f)));
    EXPECT_EQ(corvane::ops::crush(-0.5f, 1.0f), 0.0f);
}

TEST_F(Bitcrusher, NegativeRateFreezesTheHeldSamples)
{
    Scene scene;
    scene.channels = 2;
    scene.audio = noise(2 * 200, -1.0f, 1.0f, 9);
    scene.parameters[rate_hz].assign(200, 48000.0f);
    // The rate turns negative inside the block 64..127, and the freeze then has to last over the
    // block edges at 128 and 192.
    std::fill(scene.parameters[rate_hz].begin() + 120, scene.parameters[rate_hz].end(), -500.0f);
    std::vector<float> out = render(scene, 48000.0f, 64);
    // Frame 119 is the last one sampled, so every later frame repeats its output on both channels.
    for (std::size_t k = 120; k < 200; ++k)
        for (std::size_t c = 0; c < 2; ++c)
            ASSERT_EQ(out[2 * k + c], out[2 * 119 + c]) << "frame " << k;
    // Shows that the output was still changing just before the freeze, so the loop above cannot
    // pass on a signal held all along.
    EXPECT_NE(out[2 * 119], out[2 * 118]);
}

TEST_F(Bitcrusher, DryMixPassesTheInputWhileThePhaseRuns)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            // Dry for the first 101 frames at a third of the rate, then fully crushed: from then on the
            // output is that of a run crushed throughout, held samples and phase alike.
            std::size_t frames = 2 * block + 7;
            // Small blocks give fewer than 101 frames. Then the whole run is dry and the second
            // comparison below has nothing to check.
            std::size_t dry = std::min<std::size_t>(101, frames);
            Scene crushed;
            crushed.channels = 2;
            crushed.audio = noise(2 * frames, -1.0f, 1.0f, 10);
            crushed.parameters = {std::vector<float>{5.0f}, {rate / 3}, {1.0f}};
            Scene mixed = crushed;
            mixed.parameters[mix].assign(frames, 1.0f);
            std::fill(mixed.parameters[mix].begin(),
                      mixed.parameters[mix].begin() + static_cast<std::ptrdiff_t>(dry), 0.0f);
            std::vector<float> from_mixed = render(mixed, rate, block);
            std::vector<float> from_crushed = render(crushed, rate, block);
            // With a mix of 0 the output is x × 1 + q × 0, which is exactly the input.
            for (std::size_t i = 0; i < 2 * dry; ++i)
                ASSERT_EQ(from_mixed[i], crushed.audio[i]) << "sample " << i;
            // Were the phase or the held samples to stand still while dry, the two runs would
            // sample on different frames from here on.
            for (std::size_t i = 2 * dry; i < 2 * frames; ++i)
                ASSERT_EQ(from_mixed[i], from_crushed[i]) << "sample " << i;
        });
}

} // namespace ops_bitcrusher_test
