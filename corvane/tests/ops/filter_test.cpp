// Filter: the conditioning of cutoff, resonance and mode; the response at the cutoff; constant and per-frame
// parameters against filters of the primitive over every block split; the cache with dense parameters; a
// mono filter's untouched second channel; reset; NaN parameters.

#include "corvane/src/ops/filter.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace ops_filter_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;
using corvane::ops::condition_filter;
using corvane::ops::FilterSetting;
using corvane::ops::FilterState;
using wobrix::core::filter::second_order::FilterMode;
using wobrix::core::filter::second_order::StateVariableFilter;
using wobrix::core::filter::second_order::SvfCoefficients;

// Drives the Filter processor with audio and three parameters, each either a constant or one value
// per frame, and checks the samples against the state-variable filter primitive.
// condition_filter() first turns raw cutoff, resonance and mode into a valid setting; it has a
// table of its own here, and the references reuse it, so they check how settings are applied and
// not how they are derived. Signals holds both forms of each parameter and hands out the views in
// port order. The remaining tests measure the response with sines or look directly at the
// integrators in the state, which carry the signal from block to block.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The stereo flag has to match the channel count of the streams passed to the run.
Processor filter(bool stereo, float rate = 48000.0f)
{
    return processor_of(ops::Operator(ops::Filter{stereo}), rate);
}

class Filter : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

TEST_F(Filter, ConditionsCutoffResonanceAndMode)
{
    // One set of raw parameters at a sample rate and the setting that must come out of it.
    struct Case
    {
        const char* name;
        float cutoff, resonance, mode, rate;
        FilterSetting expected;
    };
    // Expected values list mode, normalised cutoff and Q. Cutoffs are written as the limited
    // frequency over the rate, so the float division gives the exact value compared below. Q stays
    // within 0.1 and 10, with NaN going to 0.1. Modes round halves upwards and are limited to 0 to
    // 3: 0.5 becomes 1 and 2.5 becomes 3, where rounding halves to even would give 0 and 2.
    const Case cases[] = {
        {"InRange", 1000, 2, 0, 44100, {FilterMode::low_pass, 1000.0f / 44100.0f, 2}},
        {"AboveTwentyKilohertz", 25000, 1, 0, 48000, {FilterMode::low_pass, 20000.0f / 48000.0f, 1}},
        // 0.49 × 32000 = 15680 lies below 20 kHz.
        {"AboveTheRateLimit", 25000, 1, 0, 32000, {FilterMode::low_pass, 15680.0f / 32000.0f, 1}},
        {"BelowTwentyHertz", 5, 1, 0, 48000, {FilterMode::low_pass, 20.0f / 48000.0f, 1}},
        {"NegativeCutoff", -300, 1, 0, 44100, {FilterMode::low_pass, 20.0f / 44100.0f, 1}},
        // A NaN cutoff is the upper limit: 0.49 × 48000 = 23520.
        {"NaNCutoff", nan, 1, 0, 48000, {FilterMode::low_pass, 23520.0f / 48000.0f, 1}},
        {"NaNCutoffAtALowRate", nan, 1, 0, 32000, {FilterMode::low_pass, 15680.0f / 32000.0f, 1}},
        // Below 40.8 Hz the limit is 20 Hz and the normalised cutoff stops at 0.49.
        {"TinyRate", 1000, 1, 0, 40, {FilterMode::low_pass, 0.49f, 1}},
        {"ResonanceZero", 1000, 0, 0, 48000, {FilterMode::low_pass, 1000.0f / 48000.0f, 0.1f}},
        {"ResonanceFifty", 1000, 50, 0, 48000, {FilterMode::low_pass, 1000.0f / 48000.0f, 10}},
        {"ResonanceNaN", 1000, nan, 0, 48000, {FilterMode::low_pass, 1000.0f / 48000.0f, 0.1f}},
        {"ModeOnePointFour", 1000, 1, 1.4f, 48000, {FilterMode::high_pass, 1000.0f / 48000.0f, 1}},
        {"ModeOneAndAHalf", 1000, 1, 1.5f, 48000, {FilterMode::band_pass, 1000.0f / 48000.0f, 1}},
        {"ModeTwoAndAHalf", 1000, 1, 2.5f, 48000, {FilterMode::notch, 1000.0f / 48000.0f, 1}},
        {"ModeHalf", 1000, 1, 0.5f, 48000, {FilterMode::high_pass, 1000.0f / 48000.0f, 1}},
        {"ModeJustBelowHalf", 1000, 1, 0.49f, 48000, {FilterMode::low_pass, 1000.0f / 48000.0f, 1}},
        {"ModeMinusTwo", 1000, 1, -2, 48000, {FilterMode::low_pass, 1000.0f / 48000.0f, 1}},
        {"ModeSeven", 1000, 1, 7, 48000, {FilterMode::notch, 1000.0f / 48000.0f, 1}},
        {"ModeInfinite",
         1000,
         1,
         std::numeric_limits<float>::infinity(),
         48000,
         {FilterMode::notch, 1000.0f / 48000.0f, 1}},
        {"ModeNaN", 1000, 1, nan, 48000, {FilterMode::low_pass, 1000.0f / 48000.0f, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FilterSetting setting = condition_filter(c.cutoff, c.resonance, c.mode, c.rate);
        // The fields are compared one by one and exactly, so a failure names the one that is off.
        EXPECT_EQ(setting.mode, c.expected.mode);
        EXPECT_EQ(setting.normalized_cutoff, c.expected.normalized_cutoff);
        EXPECT_EQ(setting.q, c.expected.q);
    }
}

// The steady-state gain (linear) of a sine of `frequency` Hz through a mono Filter at `rate` with constant
// parameters: half a second to settle, then one second of whole cycles correlated with the sine.
double sine_gain(float rate, float cutoff, float q, float mode, double frequency)
{
    // These frames are processed but not measured, which keeps the start-up transient out of the
    // sums.
    const auto settle = static_cast<std::size_t>(rate / 2);
    // One second of frames, so a sine of whole hertz completes whole cycles in it. A fractional
    // frequency would leave a partial cycle and distort the result.
    const auto measure = static_cast<std::size_t>(rate);
    const std::size_t frames = settle + measure;
    // Phase advance per frame in radians; 1000 Hz at 48000 Hz gives about 0.131.
    const double omega = 2.0 * std::numbers::pi * frequency / rate;
    HostStream<float> in(1, frames);
    for (std::size_t n = 0; n < frames; ++n)
        in.values[n] = static_cast<float>(std::sin(omega * static_cast<double>(n)));
    HostStream<float> out(1, frames);
    // Named vectors, because the uniform views taken from them are used until the run ends.
    std::vector<float> cutoff_value{cutoff}, q_value{q}, mode_value{mode};
    std::vector<DataRef> inputs{in.ref(), uniform_ref(cutoff_value), uniform_ref(q_value),
                                uniform_ref(mode_value)};
    std::vector<DataMut> outputs{out.mut()};
    ProcessorRun run(filter(false, rate), rate);
    EXPECT_TRUE(run.run(inputs, outputs, frames, 512));
    // Correlating with both sine and cosine makes the result independent of the phase shift the
    // filter adds.
    double sin_sum = 0, cos_sum = 0;
    // The index continues from the start of the signal, so the correlating sine has the same phase
    // as the input.
    for (std::size_t n = settle; n < frames; ++n)
    {
        sin_sum += out.values[n] * std::sin(omega * static_cast<double>(n));
        cos_sum += out.values[n] * std::cos(omega * static_cast<double>(n));
    }
    // An output of amplitude A shifted by p gives sums of A * N / 2 times cos p and sin p. Their
    // hypotenuse is A * N / 2, and the factor 2 / N leaves A, which is the gain because the input
    // has amplitude 1.
    return 2.0 * std::hypot(sin_sum, cos_sum) / static_cast<double>(measure);
}

TEST_F(Filter, ResponseAtTheCutoff)
{
    // Whole-hertz sines over a whole second are whole cycles; float rounding over it stays far below the
    // tolerances: ±0.01 of unity for the band-pass peak, ±0.05 dB for the Butterworth low-pass's −3.01 dB.
    for (float rate : rates)
    {
        // The band-pass peak is expected to be one at every Q, so a gain that grows with Q would
        // fail here.
        for (float q : {0.5f, std::numbers::sqrt2_v<float> / 2.0f, 2.0f, 8.0f})
        {
            SCOPED_TRACE(testing::Message() << "band-pass at " << rate << " Hz, Q " << q);
            EXPECT_NEAR(sine_gain(rate, 1000.0f, q, 2.0f, 1000.0), 1.0, 0.01);
        }
        SCOPED_TRACE(testing::Message() << "low-pass at " << rate << " Hz");
        // A second-order low-pass has a gain of Q at its cutoff: 0.7071 here, and 20 *
        // log10(0.7071) is about -3.01 dB.
        double gain_db =
            20.0 * std::log10(sine_gain(rate, 2000.0f, std::numbers::sqrt2_v<float> / 2.0f, 0.0f, 2000.0));
        EXPECT_NEAR(gain_db, -3.01, 0.05);
    }
}

// A test signal and three parameter tracks for `frames` frames; `dense` tracks move every few frames.
struct Signals
{
    HostStream<float> audio;
    HostStream<float> cutoff, resonance, mode;
    // The constant form of the same three parameters: a low-pass at 1200 Hz with Q 3.
    std::vector<float> cutoff_value{1200.0f}, resonance_value{3.0f}, mode_value{0.0f};

    Signals(std::uint16_t channels, std::size_t frames)
        : audio(channels, frames), cutoff(1, frames), resonance(1, frames), mode(1, frames)
    {
        // The fixed seed makes two objects of the same size hold identical audio.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (float& x : audio.values)
            x = noise(rng);
        for (std::size_t f = 0; f < frames; ++f)
        {
            float t = static_cast<float>(f);
            // Moves between 0 and 30000 Hz, with one sweep taking about 2094 frames.
            cutoff.values[f] = 30000.0f * (0.5f + 0.5f * std::sin(t * 0.003f)); // sweeps past both limits
            // Changes every 7 frames through 0.05, 6.05 and 12.05, so the first value falls below
            // the lower limit for Q and the last above the upper one.
            resonance.values[f] = 0.05f + 6.0f * static_cast<float>((f / 7) % 3);
            // Holds each mode for 500 frames, so a full round of the four takes 2000.
            mode.values[f] = static_cast<float>((f / 500) % 4);
        }
    }

    // The views refer to this object's own tracks, so it must outlive any run that uses them. The
    // order is the port order: audio, cutoff, resonance, mode.
    std::vector<DataRef> inputs(bool dense) const
    {
        if (dense)
            return {audio.ref(), cutoff.ref(), resonance.ref(), mode.ref()};
        return {audio.ref(), uniform_ref(cutoff_value), uniform_ref(resonance_value),
                uniform_ref(mode_value)};
    }
};

// The same signal through one primitive filter per channel, its parameters conditioned frame by frame.
std::vector<float> reference(const Signals& s, bool dense, float rate)
{
    std::uint16_t channels = s.audio.channels;
    std::vector<float> out(s.audio.values.size());
    // One filter per channel, kept across all frames, as its memory carries the signal.
    std::vector<StateVariableFilter> filters(channels);
    for (std::size_t f = 0; f < s.audio.frames; ++f)
    {
        FilterSetting setting =
            dense ? condition_filter(s.cutoff.values[f], s.resonance.values[f], s.mode.values[f], rate)
                  : condition_filter(s.cutoff_value[0], s.resonance_value[0], s.mode_value[0], rate);
        for (std::uint16_t c = 0; c < channels; ++c)
        {
            // Set before each tick even when nothing changed, so the reference has no notion of
            // blocks. Changing the coefficients must therefore leave the filter's memory as it is.
            filters[c].set_coefficients(setting.mode, setting.normalized_cutoff, setting.q);
            out[f * channels + c] = filters[c].tick(s.audio.values[f * channels + c]);
        }
    }
    return out;
}

TEST_F(Filter, MatchesThePrimitiveInEveryBlockSplit)
{
    // Long enough for the dense tracks to pass through every mode twice and the cutoff to complete
    // two sweeps.
    const std::size_t frames = 5096;
    for_each_rate_and_block(
        [&](float rate, std::size_t block)
        {
            for (bool stereo : {false, true})
                for (bool dense : {false, true})
                {
                    SCOPED_TRACE(testing::Message()
                                 << (stereo ? "stereo" : "mono") << (dense ? ", dense" : ", constant"));
                    Signals s(stereo ? 2 : 1, frames);
                    // The fill of 99 exposes frames that the run leaves unwritten.
                    HostStream<float> out(stereo ? 2 : 1, frames, 99.0f);
                    std::vector<DataRef> inputs = s.inputs(dense);
                    std::vector<DataMut> outputs{out.mut()};
                    // A new run for each combination, so no filter memory passes from one to the
                    // next.
                    ProcessorRun run(filter(stereo, rate), rate);
                    ASSERT_TRUE(run.run(inputs, outputs, frames, block));
                    // Exact equality: neither the block size nor a reused set of coefficients may
                    // change a single bit.
                    ASSERT_EQ(out.values, reference(s, dense, rate));
                }
        });
}

TEST_F(Filter, DenseParametersHoldingOneValueEqualTheConstant)
{
    const std::size_t frames = 3000;
    Signals s(2, frames);
    // Every entry of the three tracks takes the constant's value, so the two runs differ only in
    // the kind of view they are given.
    std::fill(s.cutoff.values.begin(), s.cutoff.values.end(), s.cutoff_value[0]);
    std::fill(s.resonance.values.begin(), s.resonance.values.end(), s.resonance_value[0]);
    std::fill(s.mode.values.begin(), s.mode.values.end(), s.mode_value[0]);
    HostStream<float> from_constant(2, frames), from_dense(2, frames);
    std::vector<DataRef> constant = s.inputs(false);
    std::vector<DataRef> dense = s.inputs(true);
    std::vector<DataMut> out_constant{from_constant.mut()}, out_dense{from_dense.mut()};
    // Two separate processors, as a shared state would let the first run affect the second.
    ProcessorRun first(filter(true)), second(filter(true));
    ASSERT_TRUE(first.run(constant, out_constant, frames, 512));
    ASSERT_TRUE(second.run(dense, out_dense, frames, 512));
    EXPECT_EQ(from_constant.values, from_dense.values);
}

TEST_F(Filter, DenseCutoffAlternatingRecomputesEveryFrame)
{
    const std::size_t frames = 2048;
    const float rate = 44100.0f;
    Signals s(1, frames);
    // No two neighbouring frames share a cutoff, so coefficients kept from the frame before are
    // wrong at every frame.
    for (std::size_t f = 0; f < frames; ++f)
        s.cutoff.values[f] = f % 2 == 0 ? 300.0f : 5000.0f;
    // Only the cutoff is a stream here; the other two parameters stay uniform, a mixture that
    // Signals::inputs() does not produce.
    std::vector<DataRef> inputs{s.audio.ref(), s.cutoff.ref(), uniform_ref(s.resonance_value),
                                uniform_ref(s.mode_value)};
    HostStream<float> out(1, frames);
    std::vector<DataMut> outputs{out.mut()};
    ProcessorRun run(filter(false, rate), rate);
    ASSERT_TRUE(run.run(inputs, outputs, frames, 256));
    // The reference computes fresh coefficients at every frame, with no cache to fall back on.
    wobrix::core::filter::second_order::SvfIntegrators channel;
    for (std::size_t f = 0; f < frames; ++f)
    {
        FilterSetting setting =
            condition_filter(s.cutoff.values[f], s.resonance_value[0], s.mode_value[0], rate);
        // Declared inside the loop so that nothing survives from the previous frame; the
        // integrators outside it are the only memory.
        SvfCoefficients fresh;
        fresh.set_coefficients(setting.mode, setting.normalized_cutoff, setting.q);
        ASSERT_EQ(out.values[f], channel.tick(fresh, s.audio.values[f])) << "frame " << f;
    }
}

TEST_F(Filter, MonoLeavesTheSecondChannelAlone)
{
    for (bool dense : {false, true})
    {
        SCOPED_TRACE(dense ? "dense" : "constant");
        Signals s(1, 600);
        HostStream<float> out(1, 600);
        std::vector<DataRef> inputs = s.inputs(dense);
        std::vector<DataMut> outputs{out.mut()};
        ProcessorRun run(filter(false));
        // Taken before the run and read after it, when it shows what the run left behind.
        auto& state = *static_cast<FilterState*>(run.state());
        ASSERT_TRUE(run.run(inputs, outputs, 600, 64));
        // Shows that the run did reach the first channel; without this the zeros below could come
        // from a filter that never ran.
        EXPECT_NE(state.channels[0].ic1, 0.0f);
        // Compared with exact zero, because the channel must not have been ticked at all.
        EXPECT_EQ(state.channels[1].ic1, 0.0f);
        EXPECT_EQ(state.channels[1].ic2, 0.0f);
    }
}

TEST_F(Filter, FirstBlockAfterResetEqualsAFreshState)
{
    for (bool dense : {false, true})
    {
        SCOPED_TRACE(dense ? "dense" : "constant");
        const std::size_t frames = 1024;
        Signals s(2, frames);
        std::vector<DataRef> inputs = s.inputs(dense);
        HostStream<float> used_out(2, frames), fresh_out(2, frames);
        std::vector<DataMut> used_outputs{used_out.mut()}, fresh_outputs{fresh_out.mut()};
        ProcessorRun used(filter(true)), fresh(filter(true));
        // Fills the integrators with signal that the reset has to clear.
        ASSERT_TRUE(used.run(inputs, used_outputs, frames, 256));
        // Another setting in the cache, so that a kept cache would show.
        std::vector<float> mode{3.0f};
        std::vector<DataRef> notch{s.audio.ref(), s.cutoff.ref(), s.resonance.ref(), uniform_ref(mode)};
        ASSERT_TRUE(used.block(notch, used_outputs, 0, 256));
        used.state()->reset();
        // Processes the first 256 frames again and overwrites the start of the output, the only
        // part compared with the fresh run.
        ASSERT_TRUE(used.block(inputs, used_outputs, 0, 256));
        ASSERT_TRUE(fresh.block(inputs, fresh_outputs, 0, 256));
        // 256 frames of two channels are 512 samples; what follows in the used output comes from
        // the earlier run.
        EXPECT_EQ(std::vector<float>(used_out.values.begin(), used_out.values.begin() + 512),
                  std::vector<float>(fresh_out.values.begin(), fresh_out.values.begin() + 512));
    }
}

TEST_F(Filter, NaNParametersLeaveStateAndOutputFinite)
{
    const std::size_t frames = 512;
    // Ports 1 to 3 are cutoff, resonance and mode. The audio at port 0 stays finite throughout.
    for (std::size_t port = 1; port <= 3; ++port)
        for (bool dense : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "port " << port << (dense ? ", dense" : ", constant"));
            Signals s(2, frames);
            std::vector<DataRef> inputs = s.inputs(dense);
            std::vector<float> nan_value{nan};
            HostStream<float> nan_track(1, frames, nan);
            // Replaces one view and keeps its kind, so a constant NaN and a track full of NaN are
            // both covered.
            inputs[port] = dense ? nan_track.ref() : uniform_ref(nan_value);
            HostStream<float> out(2, frames);
            std::vector<DataMut> outputs{out.mut()};
            ProcessorRun run(filter(true));
            // The first 256 frames run with the NaN parameter, in blocks of 64.
            ASSERT_TRUE(run.run(inputs, outputs, frames / 2, 64));
            std::vector<DataRef> healthy = s.inputs(dense);
            // The second half continues on the same state with proper parameters, so a NaN held in
            // a cache or an integrator would show in these samples.
            ASSERT_TRUE(run.block(healthy, outputs, frames / 2, frames));
            for (float y : out.values)
                ASSERT_TRUE(std::isfinite(y));
            auto& state = *static_cast<FilterState*>(run.state());
            // The integrators are checked as well as the output, since they feed every later
            // block.
            for (const auto& channel : state.channels)
            {
                EXPECT_TRUE(std::isfinite(channel.ic1));
                EXPECT_TRUE(std::isfinite(channel.ic2));
            }
        }
}

} // namespace ops_filter_test
