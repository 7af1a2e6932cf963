// ActivityDetector: a fresh detector holds on silence, loud blocks restart the hold, quiet blocks count it
// down by their frames, either channel keeps a stereo detector active, a uniform input counts as its value on
// every frame, and a reset restarts the hold while keeping the level.

#include "corvane/src/ops/activity_detector.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ops_activity_detector_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

// The tail gates' settings: -60 dB (an amplitude of 0.001) held for 0.15 s.
constexpr float threshold_db = -60.0f;
constexpr float hold_seconds = 0.15f;

Processor detector(float rate, std::uint16_t channels)
{
    return processor_of(ops::Operator(ops::ActivityDetector{threshold_db, hold_seconds, channels}), rate);
}

std::size_t hold_frames(float rate)
{
    return static_cast<std::size_t>(std::ceil(rate * hold_seconds));
}

// The detector's answer after one block.
bool run_block(ProcessorRun& run, const DataRef& input, std::size_t start, std::size_t end)
{
    bool active = false;
    std::vector<DataRef> inputs{input};
    std::vector<DataMut> outputs{
        DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<bool>(&active, 1)))};
    EXPECT_TRUE(run.block(inputs, outputs, start, end));
    return active;
}

wobrix::analysis::threshold::ActivityDetector& state_of(ProcessorRun& run)
{
    return static_cast<corvane::ops::ActivityDetectorState*>(run.state())->detector;
}

class ActivityDetector : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

// Silence, one short burst on `loud_channel`, silence. Every block that holds a loud frame is loud (even one
// frame of 0.5 in 4096 has an RMS of 0.0078); after the last loud block, ending at frame a (0 for a fresh
// detector), a block ending at e is active exactly while e - a < hold.
void check_burst(float rate, std::size_t block, std::uint16_t channels, std::uint16_t loud_channel)
{
    const std::size_t hold = hold_frames(rate);
    const std::size_t burst_start = 2 * hold + 333, burst_end = burst_start + 100;
    const std::size_t frames = burst_end + 2 * hold + 700;
    HostStream<float> in(channels, frames);
    for (std::size_t f = burst_start; f < burst_end; ++f)
        in.values[f * channels + loud_channel] = f % 2 == 0 ? 0.5f : -0.5f;
    ProcessorRun run(detector(rate, channels), rate);
    std::size_t anchor = 0;
    int changes = 0;
    bool previous = true;
    for (std::size_t start = 0; start < frames; start += block)
    {
        std::size_t end = std::min(frames, start + block);
        if (start < burst_end && end > burst_start)
            anchor = end;
        bool active = run_block(run, in.ref(), start, end);
        ASSERT_EQ(active, end - anchor < hold) << "block " << start << ".." << end;
        changes += active != previous;
        previous = active;
    }
    EXPECT_EQ(changes, 3) << "off after the first hold, on with the burst, off after the second hold";
}

TEST_F(ActivityDetector, HoldsOnSilenceRestartsOnALoudBlockAndCountsDownByFrames)
{
    for_each_rate_and_block([](float rate, std::size_t block) { check_burst(rate, block, 1, 0); });
}

TEST_F(ActivityDetector, StereoIsActiveWhileEitherChannelIs)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (std::uint16_t loud : {0, 1})
            {
                SCOPED_TRACE(testing::Message() << "loud channel " << loud);
                check_burst(rate, block, 2, loud);
            }
        });
}

// A uniform input counts as its value on every frame of the block: 0.5 has an RMS of 0.5; values just below
// and above the threshold amplitude count down or restart the hold.
TEST_F(ActivityDetector, UniformInputCountsAsItsValueOnEveryFrame)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            const std::size_t hold = hold_frames(rate);
            for (float value : {0.5f, -0.0011f, 0.0009f, 0.0f})
            {
                SCOPED_TRACE(testing::Message() << "value " << value);
                const std::vector<float> level{value};
                ProcessorRun run(detector(rate, 1), rate);
                bool loud = std::fabs(value) >= 0.001f;
                for (std::size_t start = 0; start < 2 * hold; start += block)
                {
                    std::size_t end = std::min(2 * hold, start + block);
                    ASSERT_EQ(run_block(run, uniform_ref(level), start, end), loud || end < hold)
                        << "block " << start << ".." << end;
                }
                // Summed in f32 over up to 4096 frames.
                EXPECT_NEAR(state_of(run).level(0), std::fabs(value), 1e-3f * std::fabs(value));
            }
        });
}

TEST_F(ActivityDetector, ResetRestartsTheHoldAndKeepsTheLevel)
{
    const float rate = 48000.0f;
    const std::size_t hold = hold_frames(rate);
    HostStream<float> quiet(1, hold, 0.0004f);
    ProcessorRun run(detector(rate, 1), rate);
    EXPECT_FALSE(run_block(run, quiet.ref(), 0, hold));
    const float level = state_of(run).level(0);
    EXPECT_NEAR(level, 0.0004f, 1e-8f);
    run.state()->reset();
    EXPECT_EQ(state_of(run).level(0), level);
    EXPECT_TRUE(run_block(run, quiet.ref(), 0, hold - 1));
    EXPECT_FALSE(run_block(run, quiet.ref(), hold - 1, hold));
}

// A block whose RMS is NaN restarts the hold (it is not below the threshold); a block of no frames leaves the
// countdown where it was.
TEST_F(ActivityDetector, NotANumberRestartsTheHoldAndAnEmptyBlockChangesNothing)
{
    const float rate = 44100.0f;
    const std::size_t hold = hold_frames(rate);
    HostStream<float> in(1, hold);
    ProcessorRun run(detector(rate, 1), rate);
    EXPECT_TRUE(run_block(run, in.ref(), 0, hold - 10));
    EXPECT_EQ(state_of(run).countdown(0), 10u);
    EXPECT_TRUE(run_block(run, in.ref(), hold - 10, hold - 10));
    EXPECT_EQ(state_of(run).countdown(0), 10u);
    in.values[hold - 5] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(run_block(run, in.ref(), hold - 10, hold));
    EXPECT_EQ(state_of(run).countdown(0), hold);
}

TEST_F(ActivityDetector, HoldComesFromTheRateAndHoldTime)
{
    // ceil(rate × 0.15) in f32, where 0.15f lies just above 0.15 and the products just above 6615 and 7200; a
    // NaN hold time gives one frame.
    ProcessorRun at_44k(detector(44100.0f, 1), 44100.0f);
    EXPECT_EQ(state_of(at_44k).countdown(0), 6616u);
    ProcessorRun at_48k(detector(48000.0f, 2), 48000.0f);
    EXPECT_EQ(state_of(at_48k).countdown(1), 7201u);
    ProcessorRun nan_hold(processor_of(ops::Operator(ops::ActivityDetector{threshold_db, NAN, 1}), 48000.0f));
    EXPECT_EQ(state_of(nan_hold).countdown(0), 1u);
}

} // namespace ops_activity_detector_test
