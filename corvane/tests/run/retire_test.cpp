// The retire sink when the worker falls behind: values wait in the backlog instead of being freed on the
// audio thread, the drain pauses while any wait, and the count of waiting values is kept for the overflow
// report.

#include "corvane/tests/run/runner_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::run::testing
{
namespace run_retire_test
{

using Texts = std::vector<std::string>;

TEST(RetireSink, StalledWorkerMakesTheDrainWaitAndNothingIsFreedHere)
{
    RunnerFixture fixture(small_config(), 512, 2);
    fixture.send_and_drain(swap_command(std::nullopt, 1, 1)); // retires the empty first program
    fixture.send(start_command(0, 1, 0, {{0, AtomValue::f32(1.0f)}}));
    fixture.send(start_command(1, 1, 0, {{0, AtomValue::f32(1.0f)}}));
    fixture.send(start_command(2, 1));
    fixture.drain(); // forbids every free: the values that find the ring full wait

    EXPECT_EQ(fixture.retire().backlog_size(), 1u);
    EXPECT_EQ(fixture.runner().playing_voices(), 2u) << "the drain stops while values wait";
    EXPECT_EQ(fixture.control().available(), 1u);
    EXPECT_EQ(fixture.reports().freed_on_audio_thread, 1u);

    fixture.drain();
    EXPECT_EQ(fixture.runner().playing_voices(), 2u) << "still no room: nothing applied";
    EXPECT_EQ(retired_kinds(fixture.take_retired()), (Texts{"program", "overrides"}));

    fixture.drain();
    EXPECT_EQ(fixture.retire().backlog_size(), 0u);
    EXPECT_EQ(fixture.runner().playing_voices(), 3u) << "resumed once the backlog went into the ring";
    EXPECT_EQ(retired_kinds(fixture.take_retired()), Texts{"overrides"});
    EXPECT_EQ(fixture.reports().freed_on_audio_thread, 1u);
}

TEST(RetireSink, FailedReportThatFindsTheUpdateRingFullIsRetired)
{
    auto [link, updates] = wobrix::core::make_spsc_ring<RunnerUpdate>(1);
    auto [retire_ring, retired] = wobrix::core::make_spsc_ring<RetiredValue>(4);
    RetireSink sink(std::move(retire_ring));
    ASSERT_TRUE(link.push(RunnerUpdate(updates::KeptNoVoice{1})));
    auto error = std::make_unique<tarnel::run::RunError>(tarnel::run::errors::MissingInput{2});
    const tarnel::run::RunError* sent = error.get();
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        push_update(link, updates::VoiceEvent{VoiceEventKind::failed, false, 3, 0, 0, std::move(error)},
                    sink);
        push_update(link, updates::EventsDropped{1}, sink); // dropped: owns nothing
    }
    RetiredValue value;
    ASSERT_TRUE(retired.pop(value));
    ASSERT_NE(value.get_if<retired::UnsentError>(), nullptr);
    EXPECT_EQ(value.get_if<retired::UnsentError>()->error.get(), sent);
    EXPECT_FALSE(retired.pop(value));
}

} // namespace run_retire_test
} // namespace corvane::run::testing
