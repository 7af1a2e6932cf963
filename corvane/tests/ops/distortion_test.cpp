// Distortion: the processor against a plain frame-by-frame loop of the same arithmetic in every block split,
// silence and bias behaviour, the dry path, curve changes inside a block, a NaN frame that must not stick,
// and reset.

#include "corvane/src/ops/distortion.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace ops_distortion_test
{

using namespace corvane_test;
using corvane::ops::DistortionCurve;
using corvane::ops::DistortionState;
namespace ops = tarnel::ops;

// Renders scenes of audio and parameter tracks through the Distortion processor and compares the
// samples with an independent loop or with a property the output must have. A Scene holds the
// inputs; render() turns them into uniform or stream views, cuts the frames into blocks and
// collects the output, while reference() computes the same scene one frame at a time. Comparisons
// between two renderings use exact float equality, so the order and precision of the reference's
// arithmetic matter. Tests that look at the state or reset it keep their own ProcessorRun, because
// the shorter render() overload starts a new one at each call.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The order is the order of the input ports after the audio, since render() pushes the tracks in
// this sequence. The enum is unscoped so that its names index the parameter array directly.
enum Parameter : std::size_t
{
    drive,
    bias,
    output,
    mix,
    code,
    // Must stay last: it sizes the parameter array and is not a port itself.
    parameter_count
};

// One block sequence's inputs: interleaved audio and, per parameter, one value (given as a uniform view)
// or one value per frame (a stream).
struct Scene
{
    // Must not be zero, because frames() divides by it.
    std::uint16_t channels = 1;
    // Channel c of frame k lies at index k * channels + c.
    std::vector<float> audio;
    // The defaults are drive 1, bias 0, output 1, fully wet and the soft curve, so a test sets
    // only what it is about.
    std::array<std::vector<float>, parameter_count> parameters{
        std::vector<float>{1.0f}, {0.0f}, {1.0f}, {1.0f}, {0.0f}};

    std::size_t frames() const { return audio.size() / channels; }
    float at(Parameter p, std::size_t frame) const
    {
        // A track of one value holds for the whole scene. A longer one must have a value for every
        // frame, as the index is not checked.
        const std::vector<float>& values = parameters[p];
        return values.size() == 1 ? values[0] : values[frame];
    }
    // The same scene without frame k.
    Scene without(std::size_t k) const
    {
        Scene scene = *this;
        // Removes the samples of all channels of the frame: with two channels and k = 3, samples 6
        // and 7 go.
        scene.audio.erase(scene.audio.begin() + static_cast<std::ptrdiff_t>(k * channels),
                          scene.audio.begin() + static_cast<std::ptrdiff_t>((k + 1) * channels));
        // Single values apply to every frame and stay; only the moving tracks lose their entry,
        // which keeps them aligned with the shortened audio.
        for (std::vector<float>& values : scene.parameters)
            if (values.size() > 1)
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(k));
        return scene;
    }
};

// A fixed seed gives the same samples at each call, so a scene can be rebuilt exactly. Tracks that
// move together get different seeds to keep them from following each other.
std::vector<float> noise(std::size_t n, float low, float high, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(low, high);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = values(random);
    return samples;
}

Scene noise_scene(std::uint16_t channels, std::size_t frames)
{
    Scene scene;
    scene.channels = channels;
    scene.audio = noise(frames * channels, -1.0f, 1.0f, 7);
    return scene;
}

// The stereo flag has to agree with the channel count of the scene that is rendered.
Processor distortion(bool stereo, float rate)
{
    return processor_of(ops::Operator(ops::Distortion{stereo}), rate);
}

// Runs the scene through `run` in blocks of `block` frames over [start, end) (all frames by default).
std::vector<float> render(ProcessorRun& run, const Scene& scene, std::size_t block, std::size_t start = 0,
                          std::size_t end = std::numeric_limits<std::size_t>::max())
{
    std::size_t frames = scene.frames();
    // Cuts the default end, the largest size_t, down to the length of the scene.
    end = std::min(end, frames);
    HostStream<float> audio(scene.channels, frames);
    audio.values = scene.audio;
    std::vector<HostStream<float>> streams;
    // The views pushed below are taken from elements of this vector. Room for every parameter up
    // front means no later emplace_back can reallocate and move streams that already have a view.
    streams.reserve(parameter_count);
    // The audio is port 0; the parameters follow in enum order.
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
    // The fill value makes an unwritten frame stand out. Frames outside [start, end) keep it, so
    // two renderings of the same range can still be compared as whole vectors.
    HostStream<float> out(scene.channels, frames, 99.0f);
    std::vector<DataMut> outputs{out.mut()};
    // Block bounds are absolute frame numbers, and the last block is cut at the end: 135 frames in
    // blocks of 64 run as 0–64, 64–128 and 128–135.
    for (std::size_t k = start; k < end; k += block)
        EXPECT_TRUE(run.block(inputs, outputs, k, std::min(end, k + block)));
    return out.values;
}

std::vector<float> render(const Scene& scene, float rate, std::size_t block)
{
    ProcessorRun run(distortion(scene.channels == 2, rate), rate);
    return render(run, scene, block);
}

// The distortion written out frame by frame, with the curves' f and F taken from the library (tested on
// their own) and everything else spelled out here.
std::vector<float> reference(const Scene& scene, float rate)
{
    // The previous argument and the antiderivative at it. The two belong together, so a curve
    // change must recompute the second at the kept first.
    struct Memory
    {
        double last = 0, antiderivative = 0;
    };
    // Each channel has one memory for the driven signal plus bias and another for the bias alone,
    // followed by the DC blocker's previous input and output. While made is false, the first frame
    // takes its curve without counting as a change.
    struct Channel
    {
        bool made = false;
        DistortionCurve curve{};
        Memory shaped, bias;
        double x1 = 0, y1 = 0;
    };
    // Antiderivative antialiasing: the output is the mean of the curve between the previous and
    // the current argument, (F(v) - F(last)) / (v - last).
    auto adaa = [](DistortionCurve curve, Memory& m, double v)
    {
        // Returns before the memory is written, so the next finite argument continues from the
        // last finite one.
        if (!std::isfinite(v))
            return corvane::ops::shape(curve, v);
        // For nearly equal arguments the quotient would divide a rounding error by almost zero, so
        // the curve is evaluated at their midpoint instead.
        double y = std::abs(v - m.last) < 1e-6
                       ? corvane::ops::shape(curve, 0.5 * v + 0.5 * m.last)
                       : (corvane::ops::antiderivative(curve, v) - m.antiderivative) / (v - m.last);
        // Stored only after y is computed, which still needs the previous pair.
        m = {v, corvane::ops::antiderivative(curve, v)};
        return y;
    };
    // One-pole DC blocker with a 10 Hz corner; at 48000 Hz the pole is about 0.99869.
    const double pole = std::exp(-2.0 * std::numbers::pi * (10.0 / static_cast<double>(rate)));
    // Brings the gain at half the sample rate to exactly one: there the blocker's response is 2 *
    // gain / (1 + pole).
    const double gain = (1.0 + pole) / 2.0;
    std::array<Channel, 2> channels;
    std::vector<float> out(scene.audio.size());
    for (std::size_t k = 0; k < scene.frames(); ++k)
    {
        DistortionCurve curve = corvane::ops::distortion_curve(scene.at(code, k));
        for (std::size_t c = 0; c < scene.channels; ++c)
        {
            Channel& ch = channels[c];
            if (!ch.made)
                ch = Channel{true, curve, {}, {}, 0, 0};
            else if (curve != ch.curve)
            {
                // Both memories keep their last argument and get the new curve's antiderivative at
                // it. Otherwise the next quotient would subtract values of two different
                // functions.
                ch.curve = curve;
                ch.shaped.antiderivative = corvane::ops::antiderivative(curve, ch.shaped.last);
                ch.bias.antiderivative = corvane::ops::antiderivative(curve, ch.bias.last);
            }
            float x = scene.audio[k * scene.channels + c];
            // The product is rounded to float before it is widened to double below; multiplying in
            // double could change the last bits.
            float u = x * scene.at(drive, k);
            double b = static_cast<double>(scene.at(bias, k));
            // Subtracting the shaped bias makes silence come out as zero, since both calls then
            // see the same arguments. Both calls always run: a NaN drive freezes only the first
            // memory, a NaN bias freezes both.
            double y = adaa(curve, ch.shaped, static_cast<double>(u) + b) - adaa(curve, ch.bias, b);
            double w = y;
            // A non-finite y goes straight to this frame's output and skips the blocker, whose
            // recursion would otherwise carry it into every later frame.
            if (std::isfinite(y))
            {
                w = gain * y + -gain * ch.x1 + pole * ch.y1;
                ch.x1 = y;
                ch.y1 = w;
            }
            float m = scene.at(mix, k);
            // Output gain acts on the wet part only. With mix 0 and a finite wet part the sum is x
            // * 1 + 0, which is x exactly.
            out[k * scene.channels + c] = x * (1.0f - m) + (scene.at(output, k) * static_cast<float>(w)) * m;
        }
    }
    return out;
}

class Distortion : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

TEST_F(Distortion, MatchesThePlainLoopInEveryBlockSplit)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            // The last block is shorter than the others unless the block size divides 7: a block
            // of 512 gives 512, 512 and 7 frames.
            std::size_t frames = 2 * block + 7;
            for (std::uint16_t channels : {1, 2})
            {
                Scene scene = noise_scene(channels, frames);
                // Only channel 0 is doubled, so in stereo the channels cover different ranges:
                // with drive below 4 they stay within 8 and 4.
                for (std::size_t k = 0; k < frames; ++k)
                    scene.audio[k * channels] *= 2.0f; // some frames past the knees
                scene.parameters[drive] = noise(frames, 0.5f, 4.0f, 11);
                scene.parameters[bias] = {0.2f};
                scene.parameters[output] = {0.9f};
                scene.parameters[mix] = {0.8f};
                for (float curve = 0; curve <= 5; ++curve)
                {
                    SCOPED_TRACE(testing::Message() << channels << " channels, curve " << curve);
                    scene.parameters[code] = {curve};
                    ASSERT_EQ(render(scene, rate, block), reference(scene, rate));
                }
                // Every parameter moving, the curve changing every 37 frames and inside blocks.
                SCOPED_TRACE(testing::Message() << channels << " channels, moving parameters");
                scene.parameters[bias] = noise(frames, -0.5f, 0.5f, 12);
                scene.parameters[output] = noise(frames, 0.0f, 2.0f, 13);
                scene.parameters[mix] = noise(frames, 0.0f, 1.0f, 14);
                scene.parameters[code].resize(frames);
                // The codes step from -1.2 to 5.8, so negative, fractional and too large ones
                // occur as well. A full cycle takes 296 frames, which small blocks do not reach.
                for (std::size_t k = 0; k < frames; ++k)
                    scene.parameters[code][k] = static_cast<float>((k / 37) % 8) - 1.2f;
                ASSERT_EQ(render(scene, rate, block), reference(scene, rate));
            }
        });
}

TEST_F(Distortion, SilenceWithoutBiasStaysSilentOnEveryCurve)
{
    for (float curve = 0; curve <= 5; ++curve)
    {
        SCOPED_TRACE(curve);
        Scene scene;
        scene.channels = 2;
        scene.audio.assign(2 * 700, 0.0f);
        scene.parameters[drive] = {25.0f};
        scene.parameters[code] = {curve};
        // Equality also accepts a negative zero.
        for (float sample : render(scene, 48000.0f, 64))
            ASSERT_EQ(sample, 0.0f);
    }
}

TEST_F(Distortion, ConstantBiasLeavesNoLastingOffset)
{
    for (float rate : rates)
        for (float curve = 0; curve <= 5; ++curve)
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", curve " << curve);
            // Two seconds of a 100 Hz sine; the DC blocker's 10 Hz corner settles within a fraction of one.
            std::size_t frames = static_cast<std::size_t>(2 * rate);
            Scene scene;
            scene.audio.resize(frames);
            for (std::size_t k = 0; k < frames; ++k)
                scene.audio[k] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 100 * k / rate));
            // The bias makes the curve act unevenly on the two halves of the sine, which creates
            // an offset that subtracting the shaped bias alone does not remove.
            scene.parameters[bias] = {0.5f};
            scene.parameters[code] = {curve};
            std::vector<float> out = render(scene, rate, 512);
            // The last second holds 100 whole periods: its mean is the offset left.
            double sum = 0, squares = 0;
            for (std::size_t k = frames / 2; k < frames; ++k)
            {
                sum += out[k];
                squares += out[k] * out[k];
            }
            double n = static_cast<double>(frames - frames / 2);
            EXPECT_LT(std::abs(sum / n), 1e-4);
            EXPECT_GT(std::sqrt(squares / n), 0.1); // the shaped signal itself is there
        }
}

TEST_F(Distortion, MixZeroPassesAFiniteInputExactly)
{
    for (float curve = 0; curve <= 5; ++curve)
    {
        SCOPED_TRACE(curve);
        Scene scene = noise_scene(2, 300);
        // The heavy drive shows that the wet path stays finite; an infinite wet sample times a mix
        // of zero would be NaN.
        scene.parameters[drive] = {1000.0f};
        scene.parameters[bias] = {0.3f};
        scene.parameters[mix] = {0.0f};
        scene.parameters[code] = {curve};
        EXPECT_EQ(render(scene, 48000.0f, 64), scene.audio);
    }
}

TEST_F(Distortion, CurveChangeInsideABlockStaysContinuous)
{
    // A slow ramp, soft until frame 300 and hard clip after, all in one block.
    Scene scene;
    scene.audio.resize(600);
    // The ramp reaches 0.75 at frame 300 and ends at 1.4975.
    for (std::size_t k = 0; k < 600; ++k)
        scene.audio[k] = 0.0025f * static_cast<float>(k);
    scene.parameters[code].assign(600, 0.0f);
    std::fill(scene.parameters[code].begin() + 300, scene.parameters[code].end(), 2.0f);
    // The block size exceeds the 600 frames, so the switch falls inside a single block.
    std::vector<float> out = render(scene, 48000.0f, 4096);
    ASSERT_EQ(out, reference(scene, 48000.0f));
    // The switch moves the output by what the curves differ at that input, and no more: stale
    // antiderivatives would divide their difference by one ramp step and jump by about 11.
    double x = scene.audio[300];
    // At 0.75 the hard clip returns its input and the soft curve tanh(0.75), about 0.635, so they
    // differ by about 0.115.
    double curves_differ = std::abs(std::tanh(x) - x);
    EXPECT_LT(std::abs(out[300] - out[299]), curves_differ + 0.01);
    // Away from the switch a step stays below 0.01, four times the ramp's own step.
    for (std::size_t k = 1; k < 600; ++k)
    {
        if (k != 300)
        {
            ASSERT_LT(std::abs(out[k] - out[k - 1]), 0.01) << "frame " << k;
        }
    }
}

TEST_F(Distortion, NanDriveOrBiasFrameLeavesLaterFramesAsIfItWereLeftOut)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 7;
            // This is frame block + 3, which lies inside the second block for any block size above
            // 3.
            std::size_t bad = frames / 2;
            for (Parameter p : {drive, bias})
                for (float curve : {0.0f, 2.0f, 5.0f})
                {
                    SCOPED_TRACE(testing::Message()
                                 << (p == drive ? "drive" : "bias") << ", curve " << curve);
                    Scene scene = noise_scene(2, frames);
                    scene.parameters[drive] = noise(frames, 0.5f, 3.0f, 21);
                    // A NaN drive leaves the bias's own memory running: with a moving bias that memory
                    // would differ from the left-out run, so the bias holds still there.
                    if (p == bias)
                        scene.parameters[bias] = noise(frames, -0.3f, 0.3f, 22);
                    else
                        scene.parameters[bias] = {0.2f};
                    scene.parameters[code] = {curve};
                    // The shorter scene has its later block borders one frame further along, so
                    // the comparison also relies on the output not depending on the split.
                    Scene left_out = scene.without(bad);
                    // The track under test has one value per frame in both branches above, so this
                    // index exists.
                    scene.parameters[p][bad] = nan;
                    std::vector<float> with = render(scene, rate, block);
                    std::vector<float> without = render(left_out, rate, block);
                    // The bad frame itself must show the NaN on both channels.
                    for (std::size_t c = 0; c < 2; ++c)
                        ASSERT_TRUE(std::isnan(with[2 * bad + c]));
                    with.erase(with.begin() + static_cast<std::ptrdiff_t>(2 * bad),
                               with.begin() + static_cast<std::ptrdiff_t>(2 * bad + 2));
                    ASSERT_EQ(with, without);
                }
        });
}

TEST_F(Distortion, AfterResetTheFirstFrameIsAsOnAFreshState)
{
    Scene scene = noise_scene(2, 600);
    scene.parameters[drive] = {3.0f};
    scene.parameters[bias] = {0.25f};
    ProcessorRun used(distortion(true, 48000.0f));
    render(used, scene, 64, 0, 300);
    auto& state = *static_cast<DistortionState*>(used.state());
    // Rendering must have filled both channels first, or the check after the reset would prove
    // nothing.
    ASSERT_TRUE(state.channels[0] && state.channels[1]);
    used.state()->reset();
    EXPECT_FALSE(state.channels[0] || state.channels[1]);
    ProcessorRun fresh(distortion(true, 48000.0f));
    // Both runs start at frame 300, so they get identical input and differ only in what the first
    // one processed before its reset.
    std::vector<float> after_reset = render(used, scene, 64, 300, 600);
    std::vector<float> from_fresh = render(fresh, scene, 64, 300, 600);
    EXPECT_EQ(after_reset, from_fresh);
}

TEST_F(Distortion, MonoUsesOnlyTheFirstChannelState)
{
    Scene scene = noise_scene(1, 100);
    ProcessorRun run(distortion(false, 48000.0f));
    render(run, scene, 64);
    auto& state = *static_cast<DistortionState*>(run.state());
    ASSERT_TRUE(state.channels[0].has_value());
    // The scene leaves the code at its default of 0, which selects the soft curve.
    EXPECT_EQ(state.channels[0]->curve(), DistortionCurve::soft);
    EXPECT_FALSE(state.channels[1].has_value());
}

TEST_F(Distortion, UniformParametersAndStreamsOfThemAgree)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            // At least five frames, so each widened track has more than one value and render()
            // passes it as a stream.
            std::size_t frames = 2 * block + 3;
            Scene uniform = noise_scene(2, frames);
            uniform.parameters = {std::vector<float>{2.0f}, {0.1f}, {0.7f}, {0.6f}, {3.0f}};
            Scene stream = uniform;
            for (std::vector<float>& values : stream.parameters)
                values.assign(frames, values[0]);
            EXPECT_EQ(render(uniform, rate, block), render(stream, rate, block));
        });
}

} // namespace ops_distortion_test
