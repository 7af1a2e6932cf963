// Delay: impulses come out after the conditioned time, fractional delays land on a ramp, feedback echoes
// decay under the limit, mix 0 passes the input while the line fills, a time that moves within a block, a
// mono Delay leaving line 1 alone, and a reset that leaves no echo of before.

#include "corvane/src/ops/delay.h"
#include "corvane/src/ops/frame.h"
#include "corvane/tests/ops/harness.h"
#include "corvane/tests/ops/param_ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ops_delay_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;
using corvane::ops::DelayState;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// `stereo` has to agree with the channel count of the signal rendered: true goes with two channels
// and false with one. Callers pass the same rate to ProcessorRun.
Processor delay(bool stereo, float rate)
{
    return processor_of(ops::Operator(ops::Delay{stereo}), rate);
}

// Each parameter one value (uniform) or one value per frame (stream).
struct Params
{
    std::vector<float> time, feedback, mix;
};

// `in` through the stage in blocks of `block` frames; the output frames, interleaved.
std::vector<float> render(ProcessorRun& run, const HostStream<float>& in, const Params& p, std::size_t block)
{
    // Starts at 99 so that a frame the stage fails to write can't pass for silence.
    HostStream<float> out(in.channels, in.frames, 99.0f);
    // The order is the operator's input order: audio, time, feedback, mix.
    std::vector<DataRef> inputs{in.ref(), param_ref(p.time), param_ref(p.feedback), param_ref(p.mix)};
    std::vector<DataMut> outputs{out.mut()};
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return one. The state lives in `run`, so a second render with the same run
    // carries on from the lines the first one left.
    EXPECT_TRUE(run.run(inputs, outputs, in.frames, block));
    return out.values;
}

// Seeded, so the same arguments give the same signal, with values between -1 and 1.
HostStream<float> noise(std::uint16_t channels, std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    HostStream<float> signal(channels, frames);
    for (float& x : signal.values)
        x = dist(rng);
    return signal;
}

class Delay : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

TEST_F(Delay, ImpulseComesOutAfterTheConditionedTime)
{
    struct Case
    {
        float rate, time;
        std::size_t frames; // the delay the impulse comes out after
    };
    // The table shows the limits on time. At 48000 Hz, 0.5 ms and NaN both become 1 ms, 48 frames.
    // At 8000 Hz, 5000 ms becomes 2000 ms, 16000 frames. At 1000 Hz, 1 ms would be a single frame
    // and is raised to 2, while 3 ms keeps its 3 frames.
    for (Case c : {Case{44100, 10, 441}, Case{44100, 20, 882}, Case{48000, 1, 48}, Case{48000, 0.5f, 48},
                   Case{48000, nan, 48}, Case{48000, 12.5f, 600}, Case{1000, 1, 2}, Case{1000, 0.5f, 2},
                   Case{1000, 2, 2}, Case{1000, 3, 3}, Case{8000, 2000, 16000}, Case{8000, 5000, 16000}})
        for (std::size_t block : block_sizes())
        {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.time << " ms, block " << block);
            // Channel 0's impulse at frame 0, channel 1's at frame 3.
            std::size_t frames = c.frames + 2 * block + 7;
            HostStream<float> in(2, frames);
            in.values[0] = 1.0f;
            // Samples are interleaved, so index 7 is channel 1 at frame 3. With the impulses on
            // different frames, swapped or mixed channels can't pass.
            in.values[2 * 3 + 1] = 1.0f;
            ProcessorRun run(delay(true, c.rate), c.rate);
            // Feedback 0 and mix 1 leave a single delayed copy and no dry signal, so the rest of
            // the output must be exactly 0.
            std::vector<float> out = render(run, in, {{c.time}, {0.0f}, {1.0f}}, block);
            for (std::size_t f = 0; f < frames; ++f)
            {
                ASSERT_EQ(out[2 * f], f == c.frames ? 1.0f : 0.0f) << "frame " << f;
                ASSERT_EQ(out[2 * f + 1], f == c.frames + 3 ? 1.0f : 0.0f) << "frame " << f;
            }
        }
}

TEST_F(Delay, FractionalDelaysLandOnARamp)
{
    // Cubic reads reproduce a straight line, so a ramp comes out shifted by the delay in frames.
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            // Mostly fractional delays: 7.3 ms at 48000 Hz is 350.4 frames, so the read falls
            // between two samples.
            for (float time : {1.0f, 2.5f, 7.3f})
            {
                SCOPED_TRACE(time);
                float frames_late = corvane::ops::ms_to_frames(rate, time);
                std::size_t frames = 2 * block + 400;
                HostStream<float> in(1, frames);
                // Small values keep the cubic's cancellations small against the tolerance.
                for (std::size_t f = 0; f < frames; ++f)
                    in.values[f] = static_cast<float>(f) / 256.0f;
                ProcessorRun run(delay(false, rate), rate);
                std::vector<float> out = render(run, in, {{time}, {0.0f}, {1.0f}}, block);
                // The cubic takes one sample newer and two older than the whole part of the delay.
                // At 350.4 frames the check starts at frame 352, whose taps are frames 0 to 3, and
                // expects (352 - 350.4) / 256. A frame earlier, one tap would lie before the ramp,
                // in silence.
                for (std::size_t f = static_cast<std::size_t>(frames_late) + 2; f < frames; ++f)
                    ASSERT_NEAR(out[f], (static_cast<float>(f) - frames_late) / 256.0f, 2e-4f)
                        << "frame " << f;
            }
        });
}

TEST_F(Delay, FeedbackEchoesDecayUnderTheLimit)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            struct Case
            {
                float feedback, limited;
            };
            // Feedback is held to 0 to 0.95, and NaN counts as 0. At 0.5 the echoes are 1, 0.5,
            // 0.25, 0.125 and 0.0625; at 0 only the first one sounds.
            for (Case c :
                 {Case{0.5f, 0.5f}, Case{1.0f, 0.95f}, Case{7.0f, 0.95f}, Case{-0.3f, 0.0f}, Case{nan, 0.0f}})
            {
                SCOPED_TRACE(c.feedback);
                // The cast is exact only where 10 ms is a whole number of frames, such as 441 at
                // 44100 Hz. A fractional delay would spread the impulse over several frames and
                // break the exact comparison.
                std::size_t late = static_cast<std::size_t>(corvane::ops::ms_to_frames(rate, 10.0f));
                // The last frame, 5 * late, holds the fifth echo.
                std::size_t frames = 5 * late + 1;
                HostStream<float> in(1, frames);
                in.values[0] = 1.0f;
                ProcessorRun run(delay(false, rate), rate);
                std::vector<float> out = render(run, in, {{10.0f}, {c.feedback}, {1.0f}}, block);
                float echo = 1.0f;
                // Starts at 1 because frame 0 is also a multiple of `late`, yet at mix 1 it holds
                // no echo. `echo` is scaled only after its check, by the same float product the
                // line applies on each pass, so equality can be exact.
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

TEST_F(Delay, MixWeighsDryAgainstDelayed)
{
    HostStream<float> in(1, 100);
    in.values[0] = 1.0f;
    ProcessorRun run(delay(false, 1000.0f), 1000.0f);
    // 10 ms at 1000 Hz is 10 frames. The impulse comes out at frame 0 with weight 1 - 0.25 and
    // again at frame 10 with weight 0.25.
    std::vector<float> out = render(run, in, {{10.0f}, {0.0f}, {0.25f}}, 64);
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[10], 0.25f);
    EXPECT_EQ(out[5], 0.0f);
}

TEST_F(Delay, MixZeroPassesTheInputWhileTheLineFills)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t late = static_cast<std::size_t>(corvane::ops::ms_to_frames(rate, 10.0f));
            // At least late + 5 frames, so that the index 2 * (frames - late) used below can't
            // wrap below zero.
            std::size_t frames = std::max<std::size_t>(2 * block + 7, late + 5);
            HostStream<float> in = noise(2, frames, 11);
            // One run serves both renders: the second reads what the first wrote to the lines,
            // although at mix 0 none of it was heard.
            ProcessorRun run(delay(true, rate), rate);
            EXPECT_EQ(render(run, in, {{10.0f}, {0.0f}, {0.0f}}, block), in.values);
            // Silence in at mix 1: the line gives back the last input, one delay late.
            HostStream<float> silence(2, late);
            std::vector<float> out = render(run, silence, {{10.0f}, {0.0f}, {1.0f}}, block);
            // At 48000 Hz with blocks of 64 frames, `late` is 480 and `frames` 485, so the first
            // silent frame must give back input frame 5.
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], in.values[2 * (frames - late) + i]) << "element " << i;
        });
}

TEST_F(Delay, TimeThatJumpsWithinABlockReadsAtTheNewDelay)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = std::max<std::size_t>(2 * block + 7, 3000);
            // With blocks of 4096 frames the run has 8199 and the jump comes at 4100, four frames
            // into the second block, so a time read once per block would fail.
            std::size_t jump = frames / 2 + 1;
            std::vector<float> time(frames, 10.0f);
            std::fill(time.begin() + static_cast<std::ptrdiff_t>(jump), time.end(), 20.0f);
            HostStream<float> in(1, frames);
            // Each frame holds its own number plus one, so an output value tells which frame was
            // read, and 0 can only mean the silence before the start.
            for (std::size_t f = 0; f < frames; ++f)
                in.values[f] = static_cast<float>(f + 1);
            ProcessorRun run(delay(false, rate), rate);
            std::vector<float> out = render(run, in, {time, {0.0f}, {1.0f}}, block);
            for (std::size_t f = 0; f < frames; ++f)
            {
                // The delay changes at once, with no glide. At 48000 Hz and 3000 frames, frame
                // 1500 reads frame 1020 and frame 1501 reads frame 541.
                std::size_t late = static_cast<std::size_t>(corvane::ops::ms_to_frames(rate, time[f]));
                ASSERT_EQ(out[f], f < late ? 0.0f : in.values[f - late]) << "frame " << f;
            }
        });
}

TEST_F(Delay, ParametersAsStreamsOfOneValueMatchUniforms)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 600;
            HostStream<float> in = noise(2, frames, 5);
            // Two runs, since each keeps its own lines. Their outputs must agree to the last bit,
            // so a shortcut for uniform parameters has to round exactly as the per-frame path
            // does.
            ProcessorRun uniform(delay(true, rate), rate);
            ProcessorRun stream(delay(true, rate), rate);
            EXPECT_EQ(render(uniform, in, {{3.3f}, {0.7f}, {0.6f}}, block),
                      render(stream, in,
                             {std::vector<float>(frames, 3.3f), std::vector<float>(frames, 0.7f),
                              std::vector<float>(frames, 0.6f)},
                             block));
        });
}

TEST_F(Delay, MonoLeavesTheSecondLineUntouched)
{
    HostStream<float> in = noise(1, 2000, 3);
    ProcessorRun run(delay(false, 48000.0f), 48000.0f);
    (void)render(run, in, {{10.0f}, {0.5f}, {0.5f}}, 512);
    // The cast is unchecked and holds because this run was made from a Delay.
    const auto& state = static_cast<const DelayState&>(*run.state());
    // Shows that the first line was really written; without that, zeros in the second would prove
    // nothing.
    EXPECT_NE(corvane::ops::read_delay(state.lines[0], 47.0f), 0.0f);
    // Whole delays 0 to 1999 cover all 2000 frames rendered.
    for (float d = 0.0f; d < 2000.0f; d += 1.0f)
        ASSERT_EQ(corvane::ops::read_delay(state.lines[1], d), 0.0f) << "delay " << d;
}

TEST_F(Delay, ResetLeavesNoEchoOfBefore)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 1500;
            HostStream<float> loud = noise(2, frames, 9);
            HostStream<float> impulse(2, frames);
            impulse.values[0] = 1.0f;
            impulse.values[1] = -1.0f;
            // Feedback 0.9 keeps the loud signal echoing, so anything the reset left in the lines
            // would be heard under the impulse.
            Params p{{10.0f}, {0.9f}, {0.5f}};
            ProcessorRun used(delay(true, rate), rate);
            (void)render(used, loud, p, block);
            // The reset has to empty the lines without shortening them, as the length sets the
            // longest delay that can be read.
            const std::size_t len = static_cast<const DelayState&>(*used.state()).lines[0].len();
            used.state()->reset();
            EXPECT_EQ(static_cast<const DelayState&>(*used.state()).lines[0].len(), len);
            ProcessorRun fresh(delay(true, rate), rate);
            EXPECT_EQ(render(used, impulse, p, block), render(fresh, impulse, p, block));
        });
}

TEST_F(Delay, LinesHoldTwoSecondsAndTheReadMargin)
{
    struct Case
    {
        float rate;
        std::size_t len;
    };
    // Two seconds rounded up, plus 2: at 22050.25 Hz that is 44100.5, then 44101, then 44103.
    for (Case c : {Case{44100, 88202}, Case{48000, 96002}, Case{1000, 2002}, Case{22050.25f, 44103}})
    {
        SCOPED_TRACE(c.rate);
        // Checks the table against the formula; the loop below then checks the state against the
        // table. The Delay is mono, but its second line must have the full length too.
        EXPECT_EQ(std::ceil(corvane::ops::ms_to_frames(c.rate, 2000.0f)) + 2.0f, static_cast<float>(c.len));
        std::unique_ptr<ProcessorState> state = ProcessorState::new_state(delay(false, c.rate));
        for (const wobrix::core::DelayLine& line : static_cast<const DelayState&>(*state).lines)
            EXPECT_EQ(line.len(), c.len);
    }
}

TEST_F(Delay, ReadStopsThreeSamplesShortOfTheLineEnd)
{
    // Holds 1 to 8 with 8 the newest at delay 0, so delay 5 reads 3. Longer delays are held at 5,
    // even 1e30, which would not fit an integer index.
    wobrix::core::DelayLine line(8);
    for (int n = 1; n <= 8; ++n)
        line.write(static_cast<float>(n));
    // Delay 5 is the oldest whose four taps all lie inside: 8 − 3.
    EXPECT_EQ(corvane::ops::read_delay(line, 5.0f), 3.0f);
    EXPECT_EQ(corvane::ops::read_delay(line, 6.5f), 3.0f);
    EXPECT_EQ(corvane::ops::read_delay(line, 1e30f), 3.0f);
    // With two samples the limit 2 − 3 would be negative, so the read falls back to delay 0 and
    // gives the value just written.
    wobrix::core::DelayLine short_line(2);
    short_line.write(4.0f);
    EXPECT_EQ(corvane::ops::read_delay(short_line, 1.0f), 4.0f);
}

} // namespace ops_delay_test
