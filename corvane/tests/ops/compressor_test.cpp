// Compressor: the static curve (none, limiting, ratio, knee) reached once the smoothing settles, the linked
// gain of two channels, silence, the release decay, clamped times, repeated parameters, every block split,
// reset and NaN parameters.

#include "corvane/src/ops/compressor.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ops_compressor_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;
using corvane::ops::CompressorParams;
using corvane::ops::CompressorState;
using corvane::ops::settling_pole;

// NaN is unequal even to itself, so an EXPECT_EQ between two results also fails if a NaN reached
// either of them.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

Processor compressor(bool stereo, float rate = 48000.0f)
{
    return processor_of(ops::Operator(ops::Compressor{stereo}), rate);
}

// Twenty decibels are a factor of ten in amplitude: -20 dB gives 0.1, and -6 dB gives about 0.501.
float amplitude(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

// A steady tone whose peak level is `decibels` at every frame: a square wave at half the rate.
void fill_square(HostStream<float>& audio, std::uint16_t channel, float decibels)
{
    // Only the sign alternates, so the absolute value is the same in each frame and a peak
    // detector sees no ripple. The other channel of the interleaved buffer is left as it was.
    for (std::size_t f = 0; f < audio.frames; ++f)
        audio.values[f * audio.channels + channel] = (f % 2 == 0 ? 1.0f : -1.0f) * amplitude(decibels);
}

// One compressor stage with its views: six uniform parameters, the audio, the two outputs.
struct Render
{
    // In the order of the input ports: threshold in dB, compression, attack and release in ms,
    // knee and make-up in dB. Compression is 1 - 1 / ratio, so 0.75 means a ratio of 4.
    CompressorParams params{-18.0f, 0.75f, 10.0f, 120.0f, 0.0f, 0.0f};
    HostStream<float> audio;
    // Both outputs start at 99, a value the tests do not expect, so a frame the stage failed to
    // write stands out.
    HostStream<float> out;
    HostStream<float> reduction;
    ProcessorRun run;

    Render(std::uint16_t channels, std::size_t frames, float rate = 48000.0f)
        : audio(channels, frames), out(channels, frames, 99.0f), reduction(1, frames, 99.0f),
          run(compressor(channels == 2, rate), rate)
    {
    }

    // Frames [start, end) in blocks of `block`, with the parameters as they are now.
    void play(std::size_t start, std::size_t end, std::size_t block = 512)
    {
        // These one-element vectors must outlive the loop below, since the input views made from
        // them serve every block.
        std::vector<float> values[6] = {{params.threshold}, {params.compression}, {params.attack},
                                        {params.release},   {params.knee},        {params.makeup}};
        std::vector<DataRef> inputs{audio.ref()};
        for (const std::vector<float>& value : values)
            inputs.push_back(uniform_ref(value));
        std::vector<DataMut> outputs{out.mut(), reduction.mut()};
        for (std::size_t s = start; s < end; s += block)
            ASSERT_TRUE(run.block(inputs, outputs, s, std::min(end, s + block)));
    }

    CompressorState& state() { return *static_cast<CompressorState*>(run.state()); }
};

class Compressor : public testing::Test
{
protected:
    // Runs before each test body, so every test has the engine kinds in place even when it is run
    // alone.
    void SetUp() override { install_test_engine_kinds(); }
};

// The tone lies 21 dB above the threshold, yet zero compression makes the slope zero. The
// comparisons are exact: the reduction must be 0 and the gain must be the make-up factor with no
// rounding from a unity gain.
TEST_F(Compressor, NoCompressionKeepsTheLevelAndAddsMakeUp)
{
    Render r(1, 4800);
    fill_square(r.audio, 0, 3.0f);
    r.params.compression = 0.0f;
    r.params.makeup = 6.0f;
    r.play(0, 4800);
    float makeup = std::pow(10.0f, 6.0f / 20.0f);
    for (std::size_t f = 0; f < 4800; ++f)
    {
        ASSERT_EQ(r.reduction.values[f], 0.0f) << "frame " << f;
        ASSERT_EQ(r.out.values[f], r.audio.values[f] * makeup) << "frame " << f;
    }
}

// The target reduction of the static curve, computed as written: slope = 1 / ratio − 1, a quadratic inside
// the knee and a straight line above it.
double static_curve(double level_db, double threshold, double compression, double knee)
{
    // Compression 0.75 gives a slope of -0.75. Compression 1 gives -1, which takes away the whole
    // excess, so limiting needs no infinite ratio.
    double slope = (1.0 - compression) - 1.0;
    double over = level_db - threshold;
    // The knee is centred on the threshold. At its upper end over equals half, and the quadratic
    // gives slope * knee / 2, the same as the straight line, so the two pieces join without a
    // step. For a knee of 6 and 2 dB over, it gives -0.75 * 25 / 12 = -1.5625 dB.
    double half = knee / 2.0;
    double target = 0.0;
    if (knee == 0.0)
        target = over > 0.0 ? slope * over : 0.0;
    else if (over >= half)
        target = slope * over;
    else if (over > -half)
        target = slope * (over + half) * (over + half) / (2.0 * knee);
    // Caps the target at zero, so the curve can only turn the level down, whatever slope it is
    // given.
    return std::min(target, 0.0);
}

TEST_F(Compressor, SteadyToneSettlesOnTheStaticCurve)
{
    struct Case
    {
        const char* name;
        float level, threshold, compression, knee;
    };
    // Around the 6 dB knee at -18 dB the levels are -3, -1, 0, 2, 3 and 6 dB from the threshold,
    // which covers both ends of the knee, both halves, the centre and the line above. The wide
    // knee works out as -0.9 * 22 * 22 / 48 = -9.075 dB.
    const Case cases[] = {
        {"RatioFour", -6, -18, 0.75f, 0},           {"RatioTwo", -10, -30, 0.5f, 0},
        {"BelowTheThreshold", -20, -18, 0.75f, 0},  {"KneeBelowItsStart", -21, -18, 0.75f, 6},
        {"KneeLowerHalf", -19, -18, 0.75f, 6},      {"KneeAtTheThreshold", -18, -18, 0.75f, 6},
        {"KneeUpperHalf", -16, -18, 0.75f, 6},      {"KneeEnd", -15, -18, 0.75f, 6},
        {"AboveTheKnee", -12, -18, 0.75f, 6},       {"WideKnee", -10, -20, 0.9f, 24},
        {"LimitingAboveTheKnee", -3, -24, 1.0f, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One second at 48 kHz is a hundred times the 10 ms attack, so what remains of the
        // approach is far below the tolerance.
        Render r(1, 48000);
        fill_square(r.audio, 0, c.level);
        r.params = {c.threshold, c.compression, 10.0f, 120.0f, c.knee, 0.0f};
        r.play(0, 48000);
        double expected = static_curve(c.level, c.threshold, c.compression, c.knee);
        // The level in dB of an f32 amplitude is within 1e-5 dB of the intended one; the settled smoothing
        // adds rounding only.
        EXPECT_NEAR(r.reduction.values.back(), expected, 1e-3);
        // The last frame has an odd index and is therefore negative, hence the absolute value.
        EXPECT_NEAR(std::fabs(r.out.values.back()), amplitude(c.level) * std::pow(10.0, expected / 20.0),
                    1e-5);
    }
    // Compression 0.75 at threshold −18 dB without a knee: a steady −6 dB reaches −9 dB; at the threshold
    // inside a 6 dB knee the target is slope × 9 / 12.
    EXPECT_DOUBLE_EQ(static_curve(-6, -18, 0.75, 0), -9.0);
    EXPECT_DOUBLE_EQ(static_curve(-18, -18, 0.75, 6), -0.75 * 9.0 / 12.0);
}

TEST_F(Compressor, LimitingHoldsALoudToneAtTheThreshold)
{
    Render r(1, 48000);
    fill_square(r.audio, 0, -2.0f);
    // At compression 1, a tone 16 dB above the threshold is reduced by 16 dB. The 5 dB of make-up
    // come on top and are divided out before the comparison.
    r.params = {-18.0f, 1.0f, 1.0f, 50.0f, 0.0f, 5.0f};
    r.play(0, 48000);
    float makeup = std::pow(10.0f, 5.0f / 20.0f);
    // The first 40000 frames are left out, as the attack lets the tone overshoot the threshold
    // before the gain has come down.
    for (std::size_t f = 40000; f < 48000; ++f)
        ASSERT_NEAR(std::fabs(r.out.values[f]) / makeup, amplitude(-18.0f), 1e-5f) << "frame " << f;
}

// The left channel is 12 dB above the threshold and the right 12 dB below it. Two mono runs serve
// as references: the stereo reduction must equal that of the left alone, while the right alone
// would get none.
TEST_F(Compressor, LouderChannelSetsTheGainOfBoth)
{
    const std::size_t frames = 9600;
    Render stereo(2, frames), left_alone(1, frames), right_alone(1, frames);
    fill_square(stereo.audio, 0, -6.0f);
    fill_square(stereo.audio, 1, -30.0f);
    fill_square(left_alone.audio, 0, -6.0f);
    fill_square(right_alone.audio, 0, -30.0f);
    for (Render* r : {&stereo, &left_alone, &right_alone})
        r->play(0, frames);
    // Equality in every frame shows that the quieter channel adds nothing to the detected level; a
    // sum or an average of the two would differ.
    EXPECT_EQ(stereo.reduction.values, left_alone.reduction.values);
    EXPECT_NEAR(stereo.reduction.values.back(), -9.0f, 1e-3f);
    EXPECT_EQ(right_alone.reduction.values.back(), 0.0f);
    for (std::size_t f = 0; f < frames; ++f)
    {
        // Recovers the applied gain by dividing output by input, which is never zero for the
        // square wave. That division rounds, so the right channel is compared with a tolerance
        // while the left must match exactly.
        float gain = left_alone.out.values[f] / left_alone.audio.values[f];
        ASSERT_EQ(stereo.out.values[2 * f], left_alone.out.values[f]) << "frame " << f;
        ASSERT_NEAR(stereo.out.values[2 * f + 1], stereo.audio.values[2 * f + 1] * gain, 1e-7f)
            << "frame " << f;
    }
}

// Zero amplitude has no finite level in dB. With the threshold at -60 and a knee of 24 the curve
// starts acting at -72 dB, so a silence level taken as higher than that would show as reduction,
// and a NaN would fail the comparison too.
TEST_F(Compressor, SilenceGivesNoReduction)
{
    for (bool stereo : {false, true})
    {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        Render r(stereo ? 2 : 1, 2048);
        r.params.threshold = -60.0f;
        r.params.knee = 24.0f;
        r.play(0, 2048);
        for (std::size_t f = 0; f < 2048; ++f)
            ASSERT_EQ(r.reduction.values[f], 0.0f) << "frame " << f;
        for (float y : r.out.values)
            ASSERT_EQ(y, 0.0f);
    }
}

TEST_F(Compressor, ReductionDecaysWithTheReleaseTime)
{
    for (float rate : rates)
        for (float release : {50.0f, 300.0f})
        {
            SCOPED_TRACE(testing::Message() << release << " ms at " << rate << " Hz");
            // One second of loud tone, enough for the reduction to reach -9 dB before the release
            // is measured.
            const auto loud = static_cast<std::size_t>(rate);
            // For 50 ms at 48 kHz this is 2400 frames.
            const auto settle = static_cast<std::size_t>(rate * release / 1000.0f); // whole frames
            Render r(1, loud + 2 * settle, rate);
            fill_square(r.audio, 0, -6.0f);
            // Silence makes the target reduction zero, so what follows is the release alone.
            std::fill(r.audio.values.begin() + static_cast<std::ptrdiff_t>(loud), r.audio.values.end(), 0.0f);
            r.params.release = release;
            r.play(0, loud + 2 * settle);
            // Taken at the last loud frame, so that index loud - 1 + settle lies exactly settle
            // release steps later.
            float start = r.reduction.values[loud - 1];
            EXPECT_NEAR(start, -9.0f, 1e-3f);
            // The release pole takes a step 90 % of the way in `settle` frames, and every frame moves by it.
            for (std::size_t f = loud; f < loud + 2 * settle; ++f)
                ASSERT_LT(r.reduction.values[f - 1], r.reduction.values[f]) << "frame " << f;
            // Each settling time leaves a tenth of what was there: from -9 dB to -0.9 and then to
            // -0.09.
            EXPECT_NEAR(r.reduction.values[loud - 1 + settle] / start, 0.1f, 1e-3f);
            EXPECT_NEAR(r.reduction.values[loud - 1 + 2 * settle] / start, 0.01f, 1e-3f);
        }
}

// Each case runs the given times beside the limits they should act as and demands identical
// results. The attack is held to 0.1 to 200 ms and the release to 5 to 2000 ms; a NaN takes the
// lower limit.
TEST_F(Compressor, OutOfRangeTimesClamp)
{
    struct Case
    {
        const char* name;
        float attack, release;       // given
        float as_attack, as_release; // what they act as
    };
    const Case cases[] = {
        {"AttackTooShort", 0.01f, 120, 0.1f, 120}, {"AttackTooLong", 900, 120, 200, 120},
        {"AttackNaN", nan, 120, 0.1f, 120},        {"ReleaseTooLong", 10, 10000, 10, 2000},
        {"ReleaseTooShort", 10, 1, 10, 5},         {"ReleaseNaN", 10, nan, 10, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Render given(1, 9600), clamped(1, 9600);
        for (Render* r : {&given, &clamped})
        {
            // Loud, then quiet: both the attack and the release act.
            fill_square(r->audio, 0, -3.0f);
            // 0.01 is -40 dB, below the threshold of -18, so the second half lets the reduction
            // release.
            std::fill(r->audio.values.begin() + 4800, r->audio.values.end(), 0.01f);
        }
        given.params.attack = c.attack;
        given.params.release = c.release;
        clamped.params.attack = c.as_attack;
        clamped.params.release = c.as_release;
        given.play(0, 9600);
        clamped.play(0, 9600);
        EXPECT_EQ(given.reduction.values, clamped.reduction.values);
        EXPECT_EQ(given.out.values, clamped.out.values);
    }
}

TEST_F(Compressor, NewStateAndRepeatedParameters)
{
    const float rate = 44100.0f;
    CompressorState state(rate);
    // Until parameters are applied the flag is false and the state holds its own defaults, among
    // them a knee of 6 dB, where Render uses 0.
    EXPECT_FALSE(state.params_set);
    EXPECT_EQ(state.threshold, -18.0f);
    EXPECT_EQ(state.ratio, 4.0f);
    EXPECT_EQ(state.knee, 6.0f);
    EXPECT_EQ(state.makeup_gain, 1.0f);
    EXPECT_EQ(state.attack_pole, settling_pole(10.0f, rate));
    EXPECT_EQ(state.release_pole, settling_pole(120.0f, rate));
    // 90 % of a step after the settling time: 441 frames for 10 ms at 44.1 kHz.
    EXPECT_NEAR(std::pow(state.attack_pole.pole, 441.0f), 0.1f, 1e-4f);
    // Pole and gain add up to one, so the smoothing settles on its target itself and not on a
    // scaled copy of it.
    EXPECT_EQ(state.attack_pole.gain, 1.0f - state.attack_pole.pole);

    CompressorParams params{-20.0f, 0.5f, 5.0f, 80.0f, 3.0f, 6.0f};
    state.set_params(params, rate);
    // 1 / (1 - 0.5) = 2.
    EXPECT_EQ(state.ratio, 2.0f);
    EXPECT_EQ(state.makeup_gain, std::pow(10.0f, 6.0f / 20.0f));
    // Values equal bit for bit to the applied ones change nothing, even where the state was altered since.
    state.makeup_gain = 7.0f;
    // The 7 serves as a marker, since 6 dB of make-up gives about 1.995. If it survives, the call
    // skipped its work; if it is replaced, the parameters were applied again.
    state.set_params(params, rate);
    EXPECT_EQ(state.makeup_gain, 7.0f);
    // Values that clamp to the applied ones are the same setting.
    state.set_params({-20.0f, 0.5f, 5.0f, 80.0f, 3.0f, 6.0f}, rate);
    EXPECT_EQ(state.makeup_gain, 7.0f);
    params.knee = 4.0f;
    // A change in the knee alone applies the whole set again, so the marker in the make-up gain
    // disappears as well.
    state.set_params(params, rate);
    EXPECT_EQ(state.makeup_gain, std::pow(10.0f, 6.0f / 20.0f));
    EXPECT_EQ(state.knee, 4.0f);
    // A reset applies the next parameters again.
    state.makeup_gain = 7.0f;
    state.reset();
    state.set_params(params, rate);
    EXPECT_EQ(state.makeup_gain, std::pow(10.0f, 6.0f / 20.0f));
}

// Audio and six parameter tracks that move every few frames.
struct Tracks
{
    HostStream<float> audio;
    std::vector<HostStream<float>> params;
    // Held in the same order as the tracks, one value each, for the constant form of the inputs.
    std::vector<std::vector<float>> constants{{-24.0f}, {0.8f}, {2.0f}, {60.0f}, {6.0f}, {3.0f}};

    Tracks(std::uint16_t channels, std::size_t frames)
        : audio(channels, frames), params(6, HostStream<float>(1, frames))
    {
        // The fixed seed gives each Tracks of the same size the same audio, so failures can be
        // repeated.
        std::mt19937 rng(4);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        // The noise alternates between 300 frames at a twentieth of full scale and 300 at full
        // scale, so attack and release both keep working.
        for (std::size_t f = 0; f < frames; ++f)
            for (std::uint16_t c = 0; c < channels; ++c)
                audio.values[f * channels + c] =
                    noise(rng) * (0.05f + 0.95f * static_cast<float>((f / 300) % 2));
        for (std::size_t f = 0; f < frames; ++f)
        {
            // Steps through 0 to 4, holding each for 11 frames, so parameter changes also fall
            // inside blocks and not just at their edges.
            auto step = static_cast<float>((f / 11) % 5);
            params[0].values[f] = -40.0f + 8.0f * step;
            // Runs from 0, no compression, to 1, limiting.
            params[1].values[f] = 0.25f * step;
            // The lowest attack, 0.05 ms, and the lowest release, 3 ms, lie under their limits of
            // 0.1 and 5, so clamping takes part too.
            params[2].values[f] = 0.05f + 2.0f * step;
            params[3].values[f] = 3.0f + 100.0f * step;
            params[4].values[f] = 7.0f * step;
            params[5].values[f] = -30.0f + 15.0f * step;
        }
    }

    // The views refer to the buffers of this object, which must outlive them. Audio is at index 0
    // and the parameters at 1 to 6.
    std::vector<DataRef> inputs(bool dense) const
    {
        std::vector<DataRef> views{audio.ref()};
        for (std::size_t p = 0; p < 6; ++p)
            views.push_back(dense ? params[p].ref() : uniform_ref(constants[p]));
        return views;
    }
};

TEST_F(Compressor, EveryBlockSplitMatchesOneWholeBlock)
{
    // Not a multiple of 512: nine such blocks leave a shorter last one of 488 frames, so the
    // partial block is tested as well.
    const std::size_t frames = 5096;
    for_each_rate_and_block(
        [&](float rate, std::size_t block)
        {
            for (bool stereo : {false, true})
                for (bool dense : {false, true})
                {
                    SCOPED_TRACE(testing::Message()
                                 << (stereo ? "stereo" : "mono") << (dense ? ", dense" : ", constant"));
                    std::uint16_t channels = stereo ? 2 : 1;
                    Tracks t(channels, frames);
                    std::vector<DataRef> inputs = t.inputs(dense);
                    // The split outputs start at 99 and the whole ones at zero, so a frame that
                    // neither run writes cannot pass as equal.
                    HostStream<float> out(channels, frames, 99.0f), reduction(1, frames, 99.0f);
                    HostStream<float> whole_out(channels, frames), whole_reduction(1, frames);
                    std::vector<DataMut> outputs{out.mut(), reduction.mut()};
                    std::vector<DataMut> whole_outputs{whole_out.mut(), whole_reduction.mut()};
                    // Two processors, because the envelope and the reduction carry over from block
                    // to block and must not be shared.
                    ProcessorRun split(compressor(stereo, rate), rate), whole(compressor(stereo, rate), rate);
                    ASSERT_TRUE(split.run(inputs, outputs, frames, block));
                    ASSERT_TRUE(whole.block(inputs, whole_outputs, 0, frames));
                    ASSERT_EQ(out.values, whole_out.values);
                    ASSERT_EQ(reduction.values, whole_reduction.values);
                    // Guards against an empty success: the reduction must pass -1 dB somewhere, or
                    // the equal outputs would say little about the smoothing.
                    EXPECT_LT(*std::min_element(reduction.values.begin(), reduction.values.end()), -1.0f);
                }
        });
}

TEST_F(Compressor, DenseParametersHoldingOneValueEqualTheConstants)
{
    const std::size_t frames = 3000;
    Tracks t(2, frames);
    // Every track is flattened to its constant, so both forms describe one setting, and handling
    // it frame by frame must give the same bits as handling it once for the block.
    for (std::size_t p = 0; p < 6; ++p)
        std::fill(t.params[p].values.begin(), t.params[p].values.end(), t.constants[p][0]);
    std::vector<DataRef> constant = t.inputs(false), dense = t.inputs(true);
    HostStream<float> out_c(2, frames), red_c(1, frames), out_d(2, frames), red_d(1, frames);
    std::vector<DataMut> outputs_c{out_c.mut(), red_c.mut()}, outputs_d{out_d.mut(), red_d.mut()};
    ProcessorRun first(compressor(true)), second(compressor(true));
    ASSERT_TRUE(first.run(constant, outputs_c, frames, 512));
    ASSERT_TRUE(second.run(dense, outputs_d, frames, 512));
    EXPECT_EQ(out_c.values, out_d.values);
    EXPECT_EQ(red_c.values, red_d.values);
}

TEST_F(Compressor, FirstBlockAfterResetEqualsAFreshState)
{
    const std::size_t frames = 2048;
    Tracks t(2, frames);
    std::vector<DataRef> inputs = t.inputs(false);
    HostStream<float> used_out(2, frames), used_red(1, frames), fresh_out(2, frames), fresh_red(1, frames);
    std::vector<DataMut> used_outputs{used_out.mut(), used_red.mut()},
        fresh_outputs{fresh_out.mut(), fresh_red.mut()};
    ProcessorRun used(compressor(true)), fresh(compressor(true));
    ASSERT_TRUE(used.run(inputs, used_outputs, frames, 512));
    // Makes sure there is a reduction to clear; from a state already at rest, the reset would
    // prove nothing.
    ASSERT_LT(used_red.values.back(), -1.0f);
    used.state()->reset();
    // Replays the first 512 frames into the same buffers, overwriting what the long run left
    // there.
    ASSERT_TRUE(used.block(inputs, used_outputs, 0, 512));
    ASSERT_TRUE(fresh.block(inputs, fresh_outputs, 0, 512));
    // 1024 values are 512 stereo frames. Beyond them one buffer still holds the long run and the
    // other was never written, so only the replayed part is compared.
    EXPECT_EQ(std::vector<float>(used_out.values.begin(), used_out.values.begin() + 1024),
              std::vector<float>(fresh_out.values.begin(), fresh_out.values.begin() + 1024));
    EXPECT_EQ(std::vector<float>(used_red.values.begin(), used_red.values.begin() + 512),
              std::vector<float>(fresh_red.values.begin(), fresh_red.values.begin() + 512));
}

TEST_F(Compressor, NaNParametersLeaveStateAndOutputFinite)
{
    const std::size_t frames = 1024;
    // Port 0 is the audio, so the loop puts a NaN into each of the six parameters in turn.
    for (std::size_t port = 1; port <= 6; ++port)
        for (bool dense : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "port " << port << (dense ? ", dense" : ", constant"));
            Tracks t(2, frames);
            std::vector<DataRef> inputs = t.inputs(dense);
            std::vector<float> nan_value{nan};
            HostStream<float> nan_track(1, frames, nan);
            inputs[port] = dense ? nan_track.ref() : uniform_ref(nan_value);
            HostStream<float> out(2, frames), reduction(1, frames);
            std::vector<DataMut> outputs{out.mut(), reduction.mut()};
            ProcessorRun run(compressor(true));
            // The NaN covers the first half in eight blocks of 64. The healthy second half then
            // continues from the same state, where a NaN that had been stored would show.
            ASSERT_TRUE(run.run(inputs, outputs, frames / 2, 64));
            std::vector<DataRef> healthy = t.inputs(dense);
            ASSERT_TRUE(run.block(healthy, outputs, frames / 2, frames));
            for (float y : out.values)
                ASSERT_TRUE(std::isfinite(y));
            for (float y : reduction.values)
                ASSERT_TRUE(std::isfinite(y));
            const CompressorState& state = *static_cast<CompressorState*>(run.state());
            // The envelope and the reduction are smoothed from their previous values, so a single
            // NaN stored there would stay through every later frame.
            for (float v : {state.envelope, state.threshold, state.knee, state.reduction, state.makeup_gain,
                            state.attack_pole.pole, state.release_pole.pole})
                EXPECT_TRUE(std::isfinite(v));
        }
}

TEST_F(Compressor, NaNAndInfiniteSamplesDoNotTakeTheDetector)
{
    Render r(2, 4800);
    fill_square(r.audio, 0, -6.0f);
    fill_square(r.audio, 1, -40.0f);
    // Interleaved indices: a NaN in the left channel at frame 100, plus infinity in the right at
    // frame 200 and minus infinity in the left at frame 300.
    r.audio.values[2 * 100] = nan;
    r.audio.values[2 * 200 + 1] = std::numeric_limits<float>::infinity();
    r.audio.values[2 * 300] = -std::numeric_limits<float>::infinity();
    r.play(0, 4800);
    // The loud channel's level alone drives the reduction, which settles as without those samples.
    for (float y : r.reduction.values)
        ASSERT_TRUE(std::isfinite(y));
    // The last bad sample is followed by about 4500 frames, more than nine attack times, which is
    // ample for settling again within the tolerance.
    EXPECT_NEAR(r.reduction.values.back(), -9.0f, 1e-3f);
    // A level of -6 dB less 9 dB of reduction is -15 dB, read from the left channel of the last
    // frame.
    EXPECT_NEAR(std::fabs(r.out.values[2 * 4799]), amplitude(-15.0f), 1e-5f);
}

} // namespace ops_compressor_test
