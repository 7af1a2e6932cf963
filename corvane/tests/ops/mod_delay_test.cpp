// Chorus and flanger: their lines and construction errors, fixed delays at depth 0, the LFO following the
// position (start, jumps back, non-finite positions), the flanger's feedback, mix 0, replay after a reset.
// Also the position-following LFO phase both share with the tremolo.

#include "corvane/src/ops/chorus.h"
#include "corvane/src/ops/flanger.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/lfo.h"
#include "corvane/tests/ops/harness.h"
#include "corvane/tests/ops/param_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace ops_mod_delay_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;
using corvane::ops::ChorusState;
using corvane::ops::FlangerState;
using corvane::ops::LfoPhase;
using corvane::ops::ModDelayChannel;
using corvane::ops::ModDelayError;
using corvane::ops::ms_to_frames;

// Renders short signals through chorus and flanger processors and compares the output with delays
// worked out here. A Params value carries parameters and positions, effect makes the processor,
// and render turns both into input ports, runs the blocks and returns interleaved output. A
// ProcessorRun keeps its delay lines and LFO between renders, which the mix and replay tests
// depend on. Ramps turn a delay into a value offset, impulses turn it into a frame number, and
// seeded noise shows samples out of place. A few tests drive LfoPhase, ModDelayChannel or the
// states directly.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The parameters of either kind, in port order after the audio: the chorus's centre, depth, rate, mix; the
// flanger's minimum, depth, rate, feedback, mix. Each one value (uniform) or one per frame (stream).
struct Params
{
    bool flanger = false;
    // One inner vector per parameter. The order matters, because render hands them over as ports
    // by place, not by name.
    std::vector<std::vector<float>> values;
    std::vector<double> position;
};

// The stereo flag has to agree with the channel count of the signal rendered: the tests pair true
// with two channels and false with one.
Processor effect(bool flanger, bool stereo, float rate)
{
    return flanger ? processor_of(ops::Operator(ops::Flanger{stereo}), rate)
                   : processor_of(ops::Operator(ops::Chorus{stereo}), rate);
}

// A chorus (centre, depth, rate, mix) or flanger (minimum, depth, rate, feedback, mix) parameter set.
Params chorus(float centre, float depth, float lfo_rate, float mix, std::vector<double> position)
{
    return {false, {{centre}, {depth}, {lfo_rate}, {mix}}, std::move(position)};
}
Params flanger(float minimum, float depth, float lfo_rate, float feedback, float mix,
               std::vector<double> position)
{
    // Feedback sits between rate and mix here, so a flanger has five parameter ports where a
    // chorus has four.
    return {true, {{minimum}, {depth}, {lfo_rate}, {feedback}, {mix}}, std::move(position)};
}

// Runs all of the signal in blocks of the given size. State stays in the run, so a second call
// carries on with the lines and phase the first one left.
std::vector<float> render(ProcessorRun& run, const HostStream<float>& in, const Params& p, std::size_t block)
{
    // The 99 fill keeps a frame the processor failed to write from passing for silence.
    HostStream<float> out(in.channels, in.frames, 99.0f);
    std::vector<DataRef> inputs{in.ref()};
    for (const std::vector<float>& values : p.values)
        inputs.push_back(param_ref(values));
    inputs.push_back(param_ref(p.position));
    std::vector<DataMut> outputs{out.mut()};
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void; after a failed run
    // the output is still returned and compared.
    EXPECT_TRUE(run.run(inputs, outputs, in.frames, block));
    return out.values;
}

std::vector<double> counting(std::size_t frames)
{
    std::vector<double> positions(frames);
    for (std::size_t f = 0; f < frames; ++f)
        positions[f] = static_cast<double>(f);
    return positions;
}

// The fixed seed gives the same samples on each run of the test, so a failure can be reproduced.
HostStream<float> noise(std::uint16_t channels, std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    HostStream<float> signal(channels, frames);
    for (float& x : signal.values)
        x = dist(rng);
    return signal;
}

const char* kind_name(bool flanger)
{
    return flanger ? "flanger" : "chorus";
}

// Fixture for the tests that build processors; those on LfoPhase and ModDelayChannel alone use
// plain TEST and go without the engine kinds.
class ModDelay : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

TEST(LfoPhase, FollowsThePositionAndKeepsItsPhaseOverNonFinitePositions)
{
    // One object takes all the steps in order, so each expected phase builds on the one before.
    // From position 3 to 1 the phase moves by -2 * 0.25, from 0.75 to 0.25; from 1 to -1 it moves
    // by -0.5 again, to -0.25, which wraps to 0.75.
    LfoPhase lfo;
    EXPECT_EQ(lfo.step(0.25, 0.0), 0.0) << "position 0 first gives phase 0";
    EXPECT_EQ(lfo.step(0.25, 3.0), 0.75);
    EXPECT_EQ(lfo.step(0.25, 1.0), 0.25) << "a jump back moves the phase back";
    EXPECT_EQ(lfo.step(0.25, -1.0), 0.75) << "negative positions wrap into [0, 1)";
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(lfo.step(0.25, bad), 0.75);
        // The last finite position must survive. Were a NaN stored here, each later difference,
        // and with it the phase, would be NaN too.
        EXPECT_EQ(lfo.last_position, -1.0);
    }
    // From -1 to 0 adds 0.25 to the held 0.75, which makes a full turn and wraps to 0.
    EXPECT_EQ(lfo.step(0.25, 0.0), 0.0) << "the next finite position steps from the last finite one";
    lfo.reset();
    EXPECT_FALSE(lfo.started);
    // 0.5 * 3 is 1.5 turns, so the phase is 0.5, with nothing left over from before the reset.
    EXPECT_EQ(lfo.step(0.5, 3.0), 0.5) << "after a reset the phase comes from the position alone";
}

TEST(ModDelayChannel, MaximumDelaysMustBeFiniteAtLeastTwoAndAllocatable)
{
    struct Case
    {
        float max_delay;
        std::optional<ModDelayError> error;
        const char* name;
    };
    // The limit of 2 applies to the value as given: 1.99 fails although it would round up to 2.
    // 1e30 is finite and large enough, so it gets as far as the size error. The accepted 2.0 makes
    // a line of 2 + 2 = 4 samples.
    for (Case c :
         {Case{nan, ModDelayError::not_finite, "NotFinite"},
          Case{std::numeric_limits<float>::infinity(), ModDelayError::not_finite, "NotFinite"},
          Case{1.99f, ModDelayError::invalid_capacity, "InvalidCapacity"},
          Case{-5.0f, ModDelayError::invalid_capacity, "InvalidCapacity"},
          Case{1e30f, ModDelayError::max_delay_too_large, "MaxDelayTooLarge"}, Case{2.0f, std::nullopt, ""}})
    {
        SCOPED_TRACE(c.max_delay);
        auto made = ModDelayChannel::make(c.max_delay, 0.25, 48000.0f);
        // Has to stop the test on a mismatch, because the branches below read either the error or
        // the channel and only one of them exists.
        ASSERT_EQ(made.ok(), !c.error.has_value());
        if (c.error)
        {
            EXPECT_EQ(made.error(), *c.error);
            EXPECT_EQ(corvane::ops::name(made.error()), c.name);
        }
        else
            EXPECT_EQ(made->line.len(), 4u);
    }
    // The cases above don't produce these three errors, so their names are checked directly.
    EXPECT_EQ(corvane::ops::name(ModDelayError::negative_depth), "NegativeDepth");
    EXPECT_EQ(corvane::ops::name(ModDelayError::below_minimum_delay), "BelowMinimumDelay");
    EXPECT_EQ(corvane::ops::name(ModDelayError::capacity_exceeded), "CapacityExceeded");
}

TEST_F(ModDelay, LinesFitTheLongestDelayOfTheRate)
{
    struct Case
    {
        float rate;
        std::size_t chorus, flanger;
    };
    // Chorus: ceil(12 ms + 35 ms of frames) + 2; flanger: ceil(10 ms + 20 ms of frames) + 2.
    for (Case c : {Case{48000, 2258, 1442}, Case{44100, 2075, 1325}, Case{100, 7, 5}})
    {
        SCOPED_TRACE(c.rate);
        std::unique_ptr<ProcessorState> chorus = ProcessorState::new_state(effect(false, true, c.rate));
        std::unique_ptr<ProcessorState> flanger = ProcessorState::new_state(effect(true, true, c.rate));
        // The casts are unchecked and hold only because effect was asked for that very kind. The
        // references point into the states, which the unique_ptrs keep alive through the loop.
        const auto& chorus_channels = static_cast<const ChorusState&>(*chorus).channels;
        const auto& flanger_channels = static_cast<const FlangerState&>(*flanger).channels;
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE(ch);
            // In turns of the LFO: channel 1 runs a quarter cycle ahead.
            double offset = ch == 0 ? 0.0 : 0.25;
            EXPECT_EQ(chorus_channels[ch].line.len(), c.chorus);
            EXPECT_EQ(flanger_channels[ch].line.len(), c.flanger);
            EXPECT_EQ(chorus_channels[ch].phase_offset, offset);
            EXPECT_EQ(flanger_channels[ch].phase_offset, offset);
            EXPECT_EQ(chorus_channels[ch].rate, c.rate);
            EXPECT_FALSE(chorus_channels[ch].lfo.started);
        }
    }
}

TEST_F(ModDelay, SignaturesFollowTheRateButTheTremolosDoesNot)
{
    for (const ops::Operator& op : {ops::Operator(ops::Delay{false}), ops::Operator(ops::Chorus{true}),
                                    ops::Operator(ops::Flanger{false}), ops::Operator(ops::Tremolo{true})})
    {
        SCOPED_TRACE(op.name());
        auto at_44100 = processor_of(op, 44100.0f).state_signature();
        auto at_48000 = processor_of(op, 48000.0f).state_signature();
        // Both optionals must hold a signature before they are dereferenced below.
        ASSERT_TRUE(at_44100 && at_48000);
        // The type stays the same across rates, so the difference expected below has to come from
        // the rest of the signature.
        EXPECT_EQ(at_44100->type_id, at_48000->type_id);
        if (op.kind() == tarnel::ops::OperatorKind::tremolo)
            EXPECT_EQ(at_44100, at_48000);
        else
            EXPECT_NE(at_44100, at_48000);
        // A newly made processor must give an equal signature again, so it can't depend on the
        // instance.
        EXPECT_EQ(processor_of(op, 48000.0f).state_signature(), at_48000);
    }
}

TEST_F(ModDelay, DepthZeroIsAFixedDelay)
{
    struct Case
    {
        bool flanger;
        float delay_ms; // the centre or the minimum delay
        float effective_ms;
        float at_least; // frames
    };
    // A ramp comes out shifted by the delay, whole or not.
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            // The second number is the delay after limiting: the chorus's centre is held to 5 to
            // 35 ms and the flanger's minimum to 0 to 20 ms, with NaN taking the lower end. A
            // flanger at 0 ms still delays by 2 frames.
            for (Case c : {Case{false, 10, 10, 2}, Case{false, 1, 5, 2}, Case{false, 50, 35, 2},
                           Case{false, nan, 5, 2}, Case{true, 10, 10, 2}, Case{true, 0, 0, 2},
                           Case{true, 30, 20, 2}, Case{true, nan, 0, 2}})
            {
                SCOPED_TRACE(testing::Message() << kind_name(c.flanger) << " at " << c.delay_ms << " ms");
                float late = std::max(ms_to_frames(rate, c.effective_ms), c.at_least);
                // Leaves more than two blocks after the delay has passed, so the comparison
                // crosses block borders.
                std::size_t frames = static_cast<std::size_t>(late) + 2 * block + 7;
                HostStream<float> in(2, frames);
                for (std::size_t f = 0; f < frames; ++f)
                {
                    in.values[2 * f] = static_cast<float>(f) / 256.0f;
                    // The second channel carries the negated ramp, so swapped or mixed channels
                    // would show.
                    in.values[2 * f + 1] = -static_cast<float>(f) / 256.0f;
                }
                Params p = c.flanger ? flanger(c.delay_ms, 0.0f, 5.0f, 0.0f, 1.0f, counting(frames))
                                     : chorus(c.delay_ms, 0.0f, 5.0f, 1.0f, counting(frames));
                ProcessorRun run(effect(c.flanger, true, rate), rate);
                std::vector<float> out = render(run, in, p, block);
                // The read position f - late is above 1 from here on, clear of the silence that
                // filled the line before the ramp began.
                for (std::size_t f = static_cast<std::size_t>(late) + 2; f < frames; ++f)
                {
                    float expected = (static_cast<float>(f) - late) / 256.0f;
                    // A step of the ramp is 1/256, so the tolerance allows an error of about 0.05
                    // frames in the delay.
                    ASSERT_NEAR(out[2 * f], expected, 2e-4f) << "frame " << f;
                    ASSERT_NEAR(out[2 * f + 1], -expected, 2e-4f) << "frame " << f;
                }
            }
        });
}

// The delay in frames each kind reads at LFO value `lfo`, as its device describes it.
float effective_delay(bool flanger, float rate, float delay_ms, float depth_ms, float lfo)
{
    if (flanger)
    {
        // The flanger sweeps upwards from its minimum. At 48000 Hz with 3 ms and 4 ms this is 144
        // + 96 + lfo * 96, from 144 to 336 frames. The 2-frame floor applies to the minimum,
        // before the sweep is added.
        float half = ms_to_frames(rate, depth_ms) / 2.0f;
        return std::max(ms_to_frames(rate, delay_ms), 2.0f) + half + lfo * half;
    }
    // The chorus swings both ways round its centre: 8 ms and 3 ms at 48000 Hz give 384 plus or
    // minus 144 frames. Here the floor applies to the sum.
    return std::max(ms_to_frames(rate, delay_ms) + lfo * ms_to_frames(rate, depth_ms), 2.0f);
}

TEST_F(ModDelay, SweepFollowsThePositionAndChannelOneRunsAQuarterAhead)
{
    // A ramp comes out shifted by each frame's delay, so the output shows the LFO frame by frame. The
    // positions count up, jump back (a loop), and count on from there.
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (bool is_flanger : {false, true})
            {
                SCOPED_TRACE(kind_name(is_flanger));
                float lfo_rate = is_flanger ? 4.0f : 15.0f;
                std::size_t frames = std::max<std::size_t>(2 * block + 7, 6000);
                std::size_t jump = frames / 2;
                std::vector<double> position = counting(frames);
                // Only the position jumps; the audio ramp runs on. The half frame in 123.5 makes
                // the positions after the jump fractional.
                for (std::size_t f = jump; f < frames; ++f)
                    position[f] = static_cast<double>(f - jump) + 123.5;
                HostStream<float> in(2, frames);
                for (std::size_t f = 0; f < frames; ++f)
                {
                    in.values[2 * f] = static_cast<float>(f) / 256.0f;
                    in.values[2 * f + 1] = static_cast<float>(f) / 256.0f;
                }
                Params p = is_flanger ? flanger(3.0f, 4.0f, lfo_rate, 0.0f, 1.0f, position)
                                      : chorus(8.0f, 3.0f, lfo_rate, 1.0f, position);
                ProcessorRun run(effect(is_flanger, true, rate), rate);
                std::vector<float> out = render(run, in, p, block);
                double increment = static_cast<double>(lfo_rate) / static_cast<double>(rate);
                // Skips the start, where the delay still reaches back before the ramp. At 48000 Hz
                // the longest delay here is the chorus's 528 frames.
                for (std::size_t f = 600; f < frames; ++f)
                {
                    // Taken straight from the position, with no running sum. The processor's steps
                    // must add up to the same phase, even across the jump.
                    double phase = increment * position[f] - std::floor(increment * position[f]);
                    for (std::size_t ch = 0; ch < 2; ++ch)
                    {
                        float lfo =
                            static_cast<float>(std::sin(2.0 * std::numbers::pi * (phase + 0.25 * ch)));
                        float late = is_flanger ? effective_delay(true, rate, 3.0f, 4.0f, lfo)
                                                : effective_delay(false, rate, 8.0f, 3.0f, lfo);
                        ASSERT_NEAR(out[2 * f + ch], (static_cast<float>(f) - late) / 256.0f, 5e-4f)
                            << "frame " << f << ", channel " << ch;
                    }
                }
            }
        });
}

TEST_F(ModDelay, PositionZeroStartsChannelZeroAtZeroAndChannelOneAtItsPeak)
{
    ChorusState state(48000.0f);
    // The increment doesn't matter at position 0: the phase is 0, so channel 0 gives sin(0) = 0
    // and channel 1, a quarter turn on, gives 1.
    EXPECT_EQ(state.channels[0].step_lfo(1e-4, 0.0), 0.0f);
    EXPECT_EQ(state.channels[1].step_lfo(1e-4, 0.0), 1.0f);
    // Through the processor: a held position 0 keeps channel 0 at the centre and channel 1 a depth longer.
    std::size_t frames = 1200;
    HostStream<float> in(2, frames);
    in.values[0] = 1.0f;
    in.values[1] = 1.0f;
    ProcessorRun run(effect(false, true, 48000.0f), 48000.0f);
    // The single position value is a uniform, so the LFO stands still and both delays stay whole
    // numbers of frames; that lets the impulses come out as exactly 1.
    std::vector<float> out = render(run, in, chorus(10.0f, 2.0f, 3.0f, 1.0f, {0.0}), 64);
    EXPECT_EQ(out[2 * 480], 1.0f);
    EXPECT_EQ(out[2 * (480 + 96) + 1], 1.0f);
}

TEST_F(ModDelay, FlangerFeedbackIsLimitedAndANegativeOneInverts)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            struct Case
            {
                float feedback, limited;
            };
            for (Case c : {Case{-0.95f, -0.95f}, Case{0.5f, 0.5f}, Case{1.5f, 0.95f}, Case{-3.0f, -0.95f},
                           Case{nan, 0.0f}})
            {
                SCOPED_TRACE(c.feedback);
                auto late = static_cast<std::size_t>(ms_to_frames(rate, 10.0f));
                // Room for four echoes, the last one on the final frame.
                std::size_t frames = 4 * late + 1;
                HostStream<float> in(1, frames);
                in.values[0] = 1.0f;
                ProcessorRun run(effect(true, false, rate), rate);
                std::vector<float> out =
                    render(run, in, flanger(10.0f, 0.0f, 1.0f, c.feedback, 1.0f, counting(frames)), block);
                // The first echo comes out at full level, and each further trip through the line
                // multiplies it by the limited feedback: with 0.5 the echoes are 1, 0.5, 0.25 and
                // 0.125; with -3 they begin 1, -0.95.
                float echo = 1.0f;
                // Starts at 1 because frame 0 would also count as a multiple of the delay.
                for (std::size_t f = 1; f < frames; ++f)
                {
                    bool at_echo = f % late == 0;
                    ASSERT_EQ(out[f], at_echo ? echo : 0.0f) << "frame " << f;
                    if (at_echo)
                        echo *= c.limited;
                }
            }
        });
}

TEST_F(ModDelay, MixZeroPassesTheInputWhileTheLinesRun)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (bool is_flanger : {false, true})
            {
                SCOPED_TRACE(kind_name(is_flanger));
                auto late = static_cast<std::size_t>(ms_to_frames(rate, 10.0f));
                // At least 5 frames longer than the delay, so the tail compared below lies wholly
                // inside the input.
                std::size_t frames = std::max<std::size_t>(2 * block + 7, late + 5);
                HostStream<float> in = noise(2, frames, 17);
                auto params = [&](float mix, std::size_t count)
                {
                    return is_flanger ? flanger(10.0f, 0.0f, 1.0f, 0.0f, mix, counting(count))
                                      : chorus(10.0f, 0.0f, 1.0f, mix, counting(count));
                };
                ProcessorRun run(effect(is_flanger, true, rate), rate);
                EXPECT_EQ(render(run, in, params(0.0f, frames), block), in.values);
                // The same run goes on with silence and full mix, so what comes out can only be
                // noise stored while the mix was 0. After exactly one delay's length that noise is
                // used up.
                HostStream<float> silence(2, late);
                std::vector<float> out = render(run, silence, params(1.0f, late), block);
                for (std::size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], in.values[2 * (frames - late) + i]) << "element " << i;
            }
        });
}

TEST_F(ModDelay, ReplayingPositionsAfterAResetIsBitIdentical)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (bool is_flanger : {false, true})
            {
                SCOPED_TRACE(kind_name(is_flanger));
                std::size_t frames = 2 * block + 900;
                std::vector<double> position = counting(frames);
                // Starts away from 0 and moves 1.5 per frame, so the replay has to restore a phase
                // that is neither zero nor a plain frame count.
                for (double& p : position)
                    p = p * 1.5 + 1000.0;
                HostStream<float> in = noise(2, frames, 23);
                Params p = is_flanger ? flanger(2.0f, 6.0f, 3.0f, -0.7f, 0.5f, position)
                                      : chorus(9.0f, 4.0f, 7.0f, 0.5f, position);
                ProcessorRun run(effect(is_flanger, true, rate), rate);
                std::vector<float> first = render(run, in, p, block);
                // Without this the second render would begin with the first one's tail in the
                // lines, which the flanger's feedback would also carry on.
                run.state()->reset();
                EXPECT_EQ(render(run, in, p, block), first);
            }
        });
}

TEST_F(ModDelay, ParametersAsStreamsOfOneValueMatchUniforms)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (bool is_flanger : {false, true})
            {
                SCOPED_TRACE(kind_name(is_flanger));
                std::size_t frames = 2 * block + 300;
                HostStream<float> in = noise(2, frames, 29);
                Params uniform = is_flanger ? flanger(2.0f, 6.0f, 3.0f, 0.6f, 0.5f, counting(frames))
                                            : chorus(9.0f, 4.0f, 7.0f, 0.5f, counting(frames));
                Params stream = uniform;
                for (std::vector<float>& values : stream.values)
                    values.assign(frames, values[0]);
                // Two separate runs, so both start from empty lines and an unstarted LFO.
                ProcessorRun first(effect(is_flanger, true, rate), rate);
                ProcessorRun second(effect(is_flanger, true, rate), rate);
                EXPECT_EQ(render(first, in, uniform, block), render(second, in, stream, block));
            }
        });
}

} // namespace ops_mod_delay_test
