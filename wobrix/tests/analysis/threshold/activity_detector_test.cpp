/*
 * Exercises a detector that reports a signal as active while at least one channel is loud or still
 * within its hold. Samples reach it in two ways: update takes one Control per channel plus a frame
 * count and returns the verdict, while measure and measure_strided feed a single channel and leave
 * the verdict to is_active. Both routes work on a level and a countdown kept per channel, so the
 * expected values depend on the order of the calls. A loud block sets the countdown back to the
 * full hold and a quiet one takes its length off. The last test covers the calls that must end the
 * process.
 */
#include "wobrix/src/analysis/threshold/activity_detector.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace analysis_threshold_activity_detector_test
{

using wobrix::analysis::threshold::ActivityDetector;
using wobrix::core::Control;

// One row pairs a hold with a block length, both in frames. For a hold of 100 and blocks of 64 the
// countdown goes 100, 36, 0, so one quiet block is still active.
struct HoldCase
{
    std::uint64_t hold;
    std::size_t block;
    int further_active_blocks; // ceil(hold / block) - 1
};

// After its last loud block a channel stays active for ceil(hold / t) - 1 blocks of t frames. The first row:
// counters 352, 224, 96, then 0.
TEST(ActivityDetector, HoldsForTheHoldTimeAfterTheLastLoudBlock)
{
    // The rows cover a hold that is no multiple of the block, an exact fit, single-frame blocks
    // and a block longer than the hold. In that last row 64 - 512 has to end at zero; an unsigned
    // wrap would keep the channel active.
    const HoldCase cases[] = {{480, 128, 3}, {480, 480, 0}, {480, 1, 479}, {100, 64, 1}, {64, 512, 0}};
    for (const HoldCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hold " << c.hold << " block " << c.block);
        ActivityDetector detector(c.hold, c.block, -60.0f, 1);
        std::vector<float> loud(c.block, 0.5f);
        std::vector<float> quiet(c.block, 0.0f);
        const Control loud_channel[] = {Control::per_frame(loud)};
        const Control quiet_channel[] = {Control::per_frame(quiet)};
        EXPECT_TRUE(detector.update(loud_channel, c.block));
        for (int i = 0; i < c.further_active_blocks; ++i)
            ASSERT_TRUE(detector.update(quiet_channel, c.block)) << "quiet block " << i;
        EXPECT_FALSE(detector.update(quiet_channel, c.block));
        // A second quiet block shows that a spent countdown stays at zero.
        EXPECT_FALSE(detector.update(quiet_channel, c.block));
        EXPECT_TRUE(detector.update(loud_channel, c.block)) << "a loud block restarts the hold";
    }
}

TEST(ActivityDetector, StartsActiveUntilTheHoldRunsOut)
{
    // A new detector begins with its countdown full although it has heard nothing: 200 drops to
    // 100 after the first silent block, which is still active, and to 0 after the second.
    ActivityDetector detector(200, 100, -40.0f, 1);
    const Control silence[] = {Control::constant(0.0f)};
    EXPECT_TRUE(detector.update(silence, 100));
    EXPECT_FALSE(detector.update(silence, 100));
}

// The level is the block's RMS; it is compared against the threshold as an amplitude, 10^(dB / 20). Checked
// with sines (RMS = amplitude / sqrt 2) at two rates and a constant channel.
TEST(ActivityDetector, ComparesBlockRmsWithTheThreshold)
{
    constexpr float threshold_db = -20.0f; // amplitude 0.1
    for (double rate : {44100.0, 96000.0})
    {
        for (std::size_t block : {64u, 441u, 512u})
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << " block " << block);
            for (float rms : {0.09f, 0.11f})
            {
                // A hold of one frame is shorter than any block here, so a quiet block uses it up
                // at once and the verdict reflects this block alone.
                ActivityDetector detector(1, block, threshold_db, 1);
                std::vector<float> sine(block);
                // A whole number of cycles in the block, so the RMS is exact up to rounding.
                double cycles = 4.0;
                // Scaling by sqrt 2 gives the sine the wanted RMS. For 0.09 the peak is about
                // 0.127, above the threshold amplitude of 0.1, so a detector that compared peaks
                // would fail the quiet case.
                for (std::size_t n = 0; n < block; ++n)
                    sine[n] = static_cast<float>(rms * M_SQRT2 * std::sin(2.0 * M_PI * cycles * n / block));
                const Control channel[] = {Control::per_frame(sine)};
                bool active = detector.update(channel, block);
                EXPECT_NEAR(detector.level(0), rms, 1e-4f);
                // Reading the threshold as a power, 10^(-20 / 10) = 0.01, would make the 0.09 case
                // active as well.
                EXPECT_EQ(active, rms > 0.1f) << "rms " << rms;
            }
        }
    }
    ActivityDetector detector(1, 16, threshold_db, 1);
    // The negative value shows that the level is a magnitude: -0.5 measures as 0.5.
    const Control constant[] = {Control::constant(-0.5f)};
    EXPECT_TRUE(detector.update(constant, 16));
    EXPECT_NEAR(detector.level(0), 0.5f, 1e-6f);
}

TEST(ActivityDetector, AnyActiveChannelKeepsTheSignalActive)
{
    // The hold of 10 is shorter than the 32-frame block, so one quiet block clears the left
    // channel before the right one is tried.
    ActivityDetector detector(10, 32, -30.0f, 2);
    std::vector<float> loud(32, 1.0f);
    const Control left_loud[] = {Control::per_frame(loud), Control::constant(0.0f)};
    const Control both_quiet[] = {Control::constant(0.0f), Control::constant(0.0f)};
    const Control right_loud[] = {Control::constant(0.0f), Control::per_frame(loud)};
    EXPECT_TRUE(detector.update(left_loud, 32));
    EXPECT_FALSE(detector.update(both_quiet, 32));
    EXPECT_TRUE(detector.update(right_loud, 32));
    // Levels belong to the channel and to its latest block: the left one reads 0 although it was
    // loud two updates ago.
    EXPECT_FLOAT_EQ(detector.level(0), 0.0f);
    EXPECT_FLOAT_EQ(detector.level(1), 1.0f);
}

TEST(ActivityDetector, UpdateDoesNotAllocate)
{
    ActivityDetector detector(480, 256, -60.0f, 2);
    std::vector<float> samples(256, 0.25f);
    // One sampled and one constant channel, so both kinds of Control run under the allocation
    // guard.
    const Control channels[] = {Control::per_frame(samples), Control::constant(0.1f)};
    // The guard comes after the detector and the vectors, whose construction may allocate.
    vessik_testing::ScopedForbidAllocation forbid;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(detector.update(channels, 256));
}

// Measuring a channel from its samples: an empty block leaves level and hold alone, a NaN block restarts the
// hold, and a reset restarts every hold while keeping the levels.
TEST(ActivityDetector, MeasuresChannelsAndResetsTheirHolds)
{
    ActivityDetector detector(100, 64, -60.0f, 2);
    const std::vector<float> loud(8, 0.5f), quiet(60, 0.0f), not_a_number(4, NAN);
    detector.measure(0, quiet);
    detector.measure(1, loud);
    // 60 quiet frames off the hold of 100 leave 40, while the loud channel stays at the full 100.
    EXPECT_EQ(detector.countdown(0), 40u);
    EXPECT_EQ(detector.countdown(1), 100u);
    detector.measure(0, {});
    EXPECT_EQ(detector.countdown(0), 40u);
    EXPECT_FLOAT_EQ(detector.level(0), 0.0f);
    detector.measure(0, not_a_number);
    EXPECT_EQ(detector.countdown(0), 100u);
    // Two quiet blocks of 60 take each channel from 100 to 40 and then to 0, not below it.
    detector.measure(0, quiet);
    detector.measure(0, quiet);
    detector.measure(1, quiet);
    detector.measure(1, quiet);
    EXPECT_EQ(detector.countdown(0), 0u);
    EXPECT_EQ(detector.countdown(1), 0u);
    EXPECT_FALSE(detector.is_active());
    detector.reset();
    EXPECT_TRUE(detector.is_active());
    EXPECT_EQ(detector.countdown(0), 100u);
    EXPECT_EQ(detector.countdown(1), 100u);
    EXPECT_FLOAT_EQ(detector.level(1), 0.0f);
    detector.measure(1, loud);
    detector.reset();
    EXPECT_FLOAT_EQ(detector.level(1), 0.5f) << "a reset keeps the last level";
    // The scratch buffer has the block length given at construction, not that of the last measured
    // block.
    EXPECT_EQ(detector.scratch().size(), 64u);
    // Every other sample of interleaved frames: the loud channel alone.
    const std::vector<float> interleaved{0.25f, 0.0f, -0.25f, 0.0f, 0.25f, 0.0f};
    // Three frames at a stride of 2 read elements 0, 2 and 4. Their signs alternate, yet the RMS
    // is 0.25.
    detector.measure_strided(0, interleaved.data(), 3, 2);
    // Starting one element later reads 1, 3 and 5, all silent. The countdown was refilled by the
    // reset above, so it ends at 100 - 3 = 97.
    detector.measure_strided(1, interleaved.data() + 1, 3, 2);
    EXPECT_FLOAT_EQ(detector.level(0), 0.25f);
    EXPECT_EQ(detector.countdown(0), 100u);
    EXPECT_FLOAT_EQ(detector.level(1), 0.0f);
    EXPECT_EQ(detector.countdown(1), 97u);
}

TEST(ActivityDetector, NoChannelsNeedNoHold)
{
    // A hold of zero is accepted here because there is no channel to hold; with one channel the
    // same value stops the constructor.
    ActivityDetector detector(0, 64, -60.0f, 0);
    EXPECT_FALSE(detector.update({}, 64));
}

// Each row breaks one precondition and keeps the others, so the message identifies the check that
// fired. The ^ and the newline in the patterns tie the match to the message's start and end.
TEST(ActivityDetectorDeathTest, StopsOnBrokenInvariant)
{
    struct Case
    {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing; each builds its
        // own detector inside the process that dies.
        void (*run)();
        const char* expected;
    };
    const Case cases[] = {
        {"ZeroHold", [] { ActivityDetector detector(0, 64, -60.0f, 1); }, "^hold must be > 0 samples\n"},
        {"WrongChannelCount",
         []
         {
             ActivityDetector detector(10, 64, -60.0f, 2);
             const Control one[] = {Control::constant(0.0f)};
             (void)detector.update(one, 64);
         },
         "^an activity detector is updated with the channel count it was made for\n"},
        {"ConstantBlockBeyondWorkBuffer",
         []
         {
             ActivityDetector detector(10, 64, -60.0f, 1);
             // A constant carries no length of its own, so 65 frames break only the limit of the
             // 64-frame work buffer.
             const Control constant[] = {Control::constant(0.5f)};
             (void)detector.update(constant, 65);
         },
         "^an activity detector's block fits its work buffer\n"},
        {"ShortChannel",
         []
         {
             ActivityDetector detector(10, 64, -60.0f, 1);
             // 64 frames fit the work buffer, but the channel supplies just 32.
             static const std::vector<float> samples(32, 0.5f);
             const Control channel[] = {Control::per_frame(samples)};
             (void)detector.update(channel, 64);
         },
         "^each channel holds the block's frames\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.expected);
    }
}

} // namespace analysis_threshold_activity_detector_test
