// Building the runner and its audio side: sizes, initial values, the shared counters, the stand-in voice's
// envelope and instants a block ahead.

#include "corvane/tests/run/runner_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane::run::testing
{
namespace run_runner_test
{

// The expected capacity is the event room plus six per voice slot: 16 slots with room 512 give 512
// + 96 = 608, and 2 slots with room 1 give 1 + 12 = 13. Without slots the event room alone
// remains.
TEST(RunnerAudioLoop, SizesTheUpdateRingForEventsAndSixRecordsPerSlot)
{
    struct Case
    {
        std::uint64_t slots;
        std::uint64_t event_room;
        std::uint64_t capacity;
    };
    for (const Case& row : {Case{16, 512, 608}, Case{0, 512, 512}, Case{2, 1, 13}})
    {
        SCOPED_TRACE(row.slots);
        RunnerFixture fixture(small_config(row.slots), row.event_room);
        EXPECT_EQ(fixture.loop().update_ring_capacity(), row.capacity);
        EXPECT_EQ(fixture.runner().slots().size(), row.slots);
        EXPECT_EQ(fixture.service().voice_slots, row.slots);
    }
}

TEST(RunnerAudioLoop, StartsEmptyWithSharedCountersAtZero)
{
    RunnerFixture fixture(small_config(16));
    const Runner& runner = fixture.runner();
    for (const VoiceSlot& slot : runner.slots())
    {
        EXPECT_FALSE(slot.voice.has_value());
        EXPECT_EQ(slot.voice_params, std::vector<AtomValue>(3, AtomValue::f32(0.0f)));
        EXPECT_TRUE(slot.events.empty());
    }
    EXPECT_EQ(runner.next_serial(), 1u);
    EXPECT_EQ(runner.output_gain(), 1.0f);
    // Compared exactly, so the runner's value has to equal a single-precision division; the
    // default rate of the fixture is thereby 48 kHz.
    EXPECT_EQ(runner.seconds_per_frame(), 1.0f / 48'000.0f);
    EXPECT_EQ(runner.program().program, nullptr);
    EXPECT_EQ(runner.voice_tables().tempo, 0.0f);
    EXPECT_GE(runner.arena_size_after_reset(), 64u * 1024);
    EXPECT_EQ(fixture.reports().held_program, std::nullopt);
    EXPECT_EQ(fixture.reports().event_room, 512u);
    ASSERT_TRUE(runner.link().has_value());
    EXPECT_EQ(runner.link()->lifecycle_consumed, fixture.service().lifecycle_consumed)
        << "one shared counter";
    EXPECT_EQ(runner.link()->lifecycle_room, 16u);
    // Both sides are pointers, as the load below shows, so equality means one counter seen from
    // two places and not merely two equal counts.
    EXPECT_EQ(fixture.reports().events_consumed, fixture.service().events_consumed);
    EXPECT_EQ(fixture.service().events_consumed->load(), 0u);
    StandIn& stand_in = fixture.loop().runner().stand_in();
    EXPECT_EQ(stand_in.voice_count(), 16u);
    EXPECT_EQ(stand_in.max_block_len(), 512u);
    for (std::size_t i = 0; i < stand_in.voice_count(); ++i)
        EXPECT_FALSE(stand_in.key(i).has_value());
}

TEST(StandInVoice, AttackReachesFullLevelAfterTenMillisecondsThenDecaysToSustain)
{
    // Raised to the 480th power the attack coefficient is 1/2: a level on its way from 0 toward 2
    // has covered half the distance, and so stands at 1, after 480 samples, which is 10 ms at 48
    // kHz. The decay and release coefficients shrink to 1/1001 over 12,000 and 14,400 samples, 250
    // and 300 ms.
    StandInVoice voice(0, 48'000.0f);
    EXPECT_NEAR(voice.attack_coefficient(), std::exp(-std::log(2.0) / 480.0), 1e-7);
    EXPECT_NEAR(voice.decay_coefficient(), std::exp(-std::log(1001.0) / 12'000.0), 1e-7);
    EXPECT_NEAR(voice.release_coefficient(), std::exp(-std::log(1001.0) / 14'400.0), 1e-7);

    voice.start(stand_in_note(69.0f, 1.0f, 48'000.0f));
    // One-sample blocks make the step count a sample count. The bound of 1,000 ends the loop
    // should the attack never finish, and the check on the steps then fails instead of the test
    // hanging.
    std::vector<float> sample(1);
    int steps = 0;
    while (voice.amplitude_stage() == EnvelopeStage::attack && steps < 1'000)
    {
        voice.render(sample, 0, {});
        ++steps;
    }
    EXPECT_NEAR(steps, 480, 2);
    EXPECT_EQ(voice.level(), 1.0f);
    // One second outlasts the 12,000 samples of the decay and, when the buffer is used again
    // below, the 14,400 of the release.
    std::vector<float> decay(48'000);
    voice.render(decay, 0, {});
    EXPECT_EQ(voice.amplitude_stage(), EnvelopeStage::sustain);
    // Exact equality: the stage has to settle on the sustain level itself, not on a value close to
    // it.
    EXPECT_EQ(voice.level(), 0.6f);
    voice.release();
    voice.render(decay, 0, {});
    EXPECT_EQ(voice.amplitude_stage(), EnvelopeStage::idle);
    EXPECT_EQ(voice.level(), 0.0f);
}

// A second of sustained A4 at 48 kHz: 440 periods (880 zero crossings), and peaks at the gain times the
// sustain level, the corner corrections keeping the wave within it.
TEST(StandInVoice, RendersATriangleAtItsPitch)
{
    StandInVoice voice(0, 48'000.0f);
    voice.start(stand_in_note(69.0f, 1.0f, 48'000.0f));
    // This first second is thrown away, so that attack and decay do not disturb the peak measured
    // in the next one.
    std::vector<float> settle(48'000);
    voice.render(settle, 0, {});
    ASSERT_EQ(voice.amplitude_stage(), EnvelopeStage::sustain);
    std::vector<float> second(48'000);
    voice.render(second, 0, {});
    int crossings = 0;
    float peak = 0.0f;
    for (std::size_t i = 1; i < second.size(); ++i)
    {
        // Zero counts as not negative, so a sample of exactly 0 is never counted twice: -0.1, 0,
        // 0.1 makes one crossing, and 0.1, 0, 0.1 makes none.
        crossings += (second[i - 1] < 0.0f) != (second[i] < 0.0f);
        peak = std::max(peak, std::fabs(second[i]));
    }
    EXPECT_NEAR(crossings, 880, 2);
    // With the check below, the peak has to lie between 0.148 and 0.15; the tolerance applies
    // downward only.
    EXPECT_NEAR(peak, 0.25f * 0.6f, 0.002f);
    EXPECT_LE(peak, 0.25f * 0.6f);
}

// A rate of 0 leaves every stage without samples. With a coefficient of 0 the base is the stage's
// whole target: 2 for the attack, 0.599 for the decay and -0.001 for the release. Each lies past
// the level where the stage ends (1, 0.6 and 0), so that level is crossed and not just approached.
TEST(StandInVoice, StagesWithoutLengthJumpToTheirTargets)
{
    const StandInVoice voice(0, 0.0f);
    EXPECT_EQ(voice.attack_coefficient(), 0.0f);
    EXPECT_EQ(voice.attack_base(), 2.0f);
    EXPECT_EQ(voice.decay_base(), 0.599f);
    EXPECT_EQ(voice.release_base(), -0.001f);
}

TEST(RunnerAudioLoop, SpawnsAndJoinsItsStreamPoolWorker)
{
    // Two slots and three streams with an event room of 16, hence a ring of 16 + 6 * 2 = 28. The
    // returned pair is destroyed when the body ends, so a worker that does not stop would show as
    // a hang and not as a failed check.
    auto [loop, service] = RunnerAudioLoop::create(44'100, small_config(2, 3), 16);
    EXPECT_EQ(loop.runner().streams().size(), 3u);
    EXPECT_EQ(loop.update_ring_capacity(), 28u);
    EXPECT_EQ(loop.rate(), 44'100u);
}

TEST(RunnerAudioLoop, InstantAheadCarriesNanosecondsIntoSeconds)
{
    struct Case
    {
        std::uint64_t seconds;
        std::uint32_t nanoseconds;
        std::uint64_t frames;
        std::uint32_t rate;
        PlaybackInstant ahead;
    };
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Fractions of a nanosecond are cut off. In the first row 48 frames at 48 kHz are 1,000,000
    // ns, and 999,999,999 + 1,000,000 carries one second and leaves 999,999. In the last, 47
    // frames are 979,166.67 ns, which fit beside the largest second count without a carry.
    const Case cases[] = {
        {5, 999'999'999, 48, 48'000, {6, 999'999}},
        {0, 0, 0, 44'100, {0, 0}},
        {1, 0, 1, 3, {1, 333'333'333}},
        {0, 0, most, 1, {most, 0}}, // a product past 64 bits
        {most, 0, 47, 48'000, {most, 979'166}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.frames);
        BlockTiming timing;
        timing.playback_seconds = row.seconds;
        timing.playback_nanoseconds = row.nanoseconds;
        timing.rate = row.rate;
        EXPECT_EQ(RunnerAudioLoop::instant_ahead(timing, row.frames), row.ahead);
    }
}

} // namespace run_runner_test
} // namespace corvane::run::testing
