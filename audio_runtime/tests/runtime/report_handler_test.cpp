#include "audio_runtime/src/runtime/report_handler.h"

#include "report_handler_support.h"

#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace audio_runtime::runtime
{
namespace runtime_report_handler_test
{

using namespace testing;
using corvane::build::ProbeRecord;
using corvane::run::EventPartKind;

TEST(ReportHandler, CreditsEveryBatchOfTheSlotsRun)
{
    struct Case
    {
        const char* name;
        std::uint64_t batch_run;
        bool registry_open;
        std::uint64_t events;
        std::uint64_t lifecycle;
    };
    const Case cases[] = {
        {"the open run", HandlerFixture::run, true, 8, 1},
        {"a run the registry already closed", HandlerFixture::run, false, 8, 1},
        {"another run", 3, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandlerFixture fixture;
        fixture.shared->registry.running = c.registry_open ? 1 : 0;
        std::vector<RunnerUpdate> records;
        records.emplace_back(timing(1));
        for (int i = 0; i < 3; ++i)
            records.emplace_back(first_part(6));
        records.emplace_back(updates::EventsDropped{2});
        records.emplace_back(updates::RetireOverflow{1});
        records.emplace_back(updates::KeptNoVoice{0});
        records.emplace_back(updates::ProgramSwapped{0, true, 0});
        records.emplace_back(updates::ProgramSwapped{0, false, 0});
        records.emplace_back(started(1, 0));
        records.emplace_back(ended(1));
        records.emplace_back(failed(2));
        fixture.shared->resolvers.send(0, make_resolver());
        fixture.shared->resolvers.send(0, make_resolver());
        fixture.handle(std::move(records), c.batch_run);
        EXPECT_EQ(fixture.link.events_consumed->load(), c.events);
        EXPECT_EQ(fixture.link.lifecycle_consumed->load(), c.lifecycle);
    }
}

TEST(ReportHandler, ABatchOfAStoppedRunOnlyLogs)
{
    HandlerFixture fixture;
    fixture.install(make_resolver());
    fixture.handle(records(started(1, 0), failed(1), RunnerUpdate(updates::EventsDropped{5}),
                           RunnerUpdate(updates::RetireOverflow{2}), ended(1), RunnerUpdate(first_part(0))),
                   3);
    EXPECT_TRUE(fixture.delivered.empty());
    EXPECT_TRUE(fixture.shared->registry.voices.empty());
    EXPECT_EQ(fixture.sink.messages(),
              (std::vector<std::string>{
                  "voice 1 of a stopped run failed: Running pipeline [] failed: Missing input 2",
                  "audio loop event room was full: 5 events and reports dropped",
                  "audio loop retire queue was full: 2 values waited on the audio thread"}));
    for (const LogLine& line : fixture.sink.lines)
        EXPECT_EQ(line.level, base::log::Level::warn);
}

TEST(ReportHandler, RecordsOfTheOpenRunLogTheirCounts)
{
    HandlerFixture fixture;
    fixture.handle(records(RunnerUpdate(updates::EventsDropped{5}), RunnerUpdate(updates::KeptNoVoice{4})));
    ASSERT_EQ(fixture.sink.lines.size(), 2u);
    EXPECT_EQ(fixture.sink.lines[0].message, "audio loop event room was full: 5 events and reports dropped");
    EXPECT_EQ(fixture.sink.lines[1].level, base::log::Level::error);
    EXPECT_EQ(fixture.sink.lines[1].message,
              "the build of generation 4 replaced a program the audio loop didn't hold, so it kept no voice");
}

TEST(ReportHandler, InstallsTheSwappedGenerationsResolverDroppingStaleOnes)
{
    HandlerFixture fixture;
    std::vector<std::shared_ptr<corvane::run::BuildResolver>> sent;
    for (std::uint64_t generation : {3, 4, 5})
    {
        sent.push_back(make_resolver());
        fixture.shared->resolvers.send(generation, sent.back());
    }
    fixture.handle(records(RunnerUpdate(updates::ProgramSwapped{5, true, 0})));
    EXPECT_EQ(fixture.handler.resolver(), sent[2]);
    EXPECT_FALSE(fixture.shared->resolvers.try_receive());
    EXPECT_EQ(sent[0].use_count(), 1);
}

TEST(ReportHandler, VoicesEnterAndLeaveTheRegistryAndFailuresNameTheirClip)
{
    for (bool subscribed : {true, false})
    {
        SCOPED_TRACE(subscribed ? "with a subscriber" : "without subscribers");
        HandlerFixture fixture;
        if (!subscribed)
            fixture.shared->subscribers.callbacks.clear();
        fixture.handle(records(started(1, 0))); // no resolver yet: not registered
        fixture.install(make_resolver());
        fixture.handle(records(started(2, 0, true), started(3, 1), started(4, 0)));
        EXPECT_EQ(fixture.shared->registry.voices,
                  (std::map<VoiceId, ClipId>{{2, voice_clip}, {4, voice_clip}}));
        fixture.handle(records(failed(2), failed(9), ended(2)));
        EXPECT_EQ(fixture.shared->registry.voices, (std::map<VoiceId, ClipId>{{4, voice_clip}}));
        if (!subscribed)
        {
            EXPECT_TRUE(fixture.delivered.empty());
            continue;
        }
        const std::string error = "Running pipeline [] failed: Missing input 2";
        EXPECT_EQ(fixture.updates(),
                  (std::vector<RuntimeUpdate>{VoiceStarted{2, voice_clip, 1}, VoiceStarted{4, voice_clip, 0},
                                              VoiceFailed{error, 2, voice_clip},
                                              VoiceFailed{error, 9, std::nullopt}, VoiceEnded{2}}));
        for (const auto& [batch_run, list] : fixture.delivered)
            EXPECT_EQ(batch_run, HandlerFixture::run);
    }
}

TEST(ReportHandler, TheClockAnchorMovesOnlyForBatchesOnTimeOrEarly)
{
    HandlerFixture fixture;
    const WallInstant start = fixture.now;
    fixture.handle(records(timing(10), timing(20)));
    ASSERT_TRUE(fixture.handler.anchor());
    EXPECT_EQ(*fixture.handler.anchor(), (ClockAnchor{{20, 0}, HandlerFixture::run, start}));

    struct Step
    {
        const char* name;
        std::int64_t stream_seconds;
        std::chrono::nanoseconds wall_after_anchor;
        bool moves;
    };
    // One second of stream time predicts the wall clock 1.001 s on.
    const Step steps[] = {
        {"early", 21, std::chrono::milliseconds(900), true},
        {"within the allowance", 22, std::chrono::microseconds(1'001'000), true},
        {"late", 23, std::chrono::microseconds(1'001'001), false},
        {"a stream instant before the anchor", 21, std::chrono::nanoseconds(0), true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        const ClockAnchor before = *fixture.handler.anchor();
        fixture.now = before.wall + step.wall_after_anchor;
        fixture.handle(records(timing(step.stream_seconds)));
        if (step.moves)
            EXPECT_EQ(*fixture.handler.anchor(),
                      (ClockAnchor{{step.stream_seconds, 0}, HandlerFixture::run, fixture.now}));
        else
            EXPECT_EQ(*fixture.handler.anchor(), before);
    }

    // A new run starts over, however late its first batch is by the old anchor.
    fixture.shared->registry.run_number = 8;
    fixture.now += std::chrono::hours(1);
    fixture.handle(records(timing(22)), 8);
    EXPECT_EQ(*fixture.handler.anchor(), (ClockAnchor{{22, 0}, 8, fixture.now}));
}

// The swap's debug line, for the edit benchmarks, says how long before it the swapped block ran: by that
// block's own time, which comes after the swap in the same batch, or by a later block's when the full event
// room held the report back; a swap whose batch brought no block's time is written without an age.
TEST(ReportHandler, ASwapLineSaysHowLongBeforeItTheBlockRan)
{
    HandlerFixture fixture;
    fixture.sink.lowest = base::log::Level::debug;
    const auto block = [](std::int64_t seconds, std::uint32_t nanoseconds, std::uint64_t frame) {
        return RunnerUpdate(corvane::run::BlockTiming{seconds, nanoseconds, 0, 0, frame, 48'000});
    };
    const auto swap = [&](std::uint64_t generation, std::uint64_t frame)
    {
        fixture.shared->resolvers.send(generation, make_resolver());
        return RunnerUpdate(updates::ProgramSwapped{generation, true, frame});
    };
    // Frame 48,000 ran at stream second 20, on the wall clock at `start`; the later batches come half a
    // second after it.
    const WallInstant start = fixture.now;
    fixture.handle(records(block(20, 0, 48'000)));
    fixture.now = start + std::chrono::milliseconds(500);

    fixture.handle(records(swap(1, 52'800), block(20, 100'000'000, 52'800)));
    fixture.handle(records(block(20, 200'000'000, 57'600), swap(2, 50'400)));
    fixture.handle(records(swap(3, 62'400)));

    const std::vector<std::vector<std::pair<std::string, std::string>>> want = {
        {{"generation", "1"}, {"frame", "52800"}, {"block_age_us", "400000"}},
        {{"generation", "2"}, {"frame", "50400"}, {"block_age_us", "450000"}},
        {{"generation", "3"}, {"frame", "62400"}},
    };
    ASSERT_EQ(fixture.sink.lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(fixture.sink.lines[i].message, "program in use");
        EXPECT_EQ(fixture.sink.lines[i].fields, want[i]);
    }
}

struct StopCase
{
    const char* name;
    std::vector<parvo::host::PlatformError> errors;
    parvo::output::AudioStreamError want;
    std::vector<std::string> lines;
};

TEST(StreamErrors, AStopBatchEndsTheRunsVoicesOnce)
{
    using parvo::host::PlatformError;
    using parvo::host::PlatformErrorKind;
    using parvo::output::AudioStreamError;
    const StopCase cases[] = {
        {"device gone",
         {PlatformError(PlatformErrorKind::device_changed, "rerouted"),
          PlatformError(PlatformErrorKind::device_not_available, "unplugged"),
          PlatformError(PlatformErrorKind::stream_invalidated, "reset")},
         {AudioStreamError::DeviceGone{}},
         {"audio stream errors dropped: 2", "audio stream: rerouted", "audio stream error: unplugged",
          "audio stream error: reset", "audio loop stopped: The audio output device is no longer available"}},
        {"configuration changed",
         {PlatformError(PlatformErrorKind::stream_invalidated, "reset")},
         {AudioStreamError::DeviceConfigChanged{}},
         {"audio stream errors dropped: 2", "audio stream error: reset",
          "audio loop stopped: The audio output device's configuration changed"}},
        {"other",
         {PlatformError(PlatformErrorKind::other, "first"), PlatformError(PlatformErrorKind::other, "last")},
         {AudioStreamError::Other{"last"}},
         {"audio stream errors dropped: 2", "audio stream error: first", "audio stream error: last",
          "audio loop stopped: last"}},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandlerFixture fixture;
        fixture.install(make_resolver());
        fixture.handle(records(started(3, 0), started(1, 0)));
        fixture.delivered.clear();
        const parvo::loop::StreamErrorBatch batch{c.errors, HandlerFixture::run, 2, 1};
        fixture.handler.handle_stream_errors(batch);
        EXPECT_EQ(fixture.sink.messages(), c.lines);
        EXPECT_EQ(fixture.updates(),
                  (std::vector<RuntimeUpdate>{VoiceEnded{1}, VoiceEnded{3}, LoopStopped{c.want}}));
        EXPECT_EQ(fixture.shared->registry.running, 0u);
        EXPECT_TRUE(fixture.shared->registry.voices.empty());

        fixture.delivered.clear();
        fixture.handler.handle_stream_errors(batch);
        EXPECT_TRUE(fixture.delivered.empty());
    }
}

TEST(StreamErrors, ABatchThatDidNotStopTheLoopOnlyLogs)
{
    HandlerFixture fixture;
    fixture.install(make_resolver());
    fixture.handle(records(started(3, 0)));
    fixture.delivered.clear();
    const parvo::host::PlatformError errors[] = {
        parvo::host::PlatformError(parvo::host::PlatformErrorKind::device_not_available, "gone")};
    fixture.handler.handle_stream_errors({errors, HandlerFixture::run, 0, 0});
    EXPECT_EQ(fixture.sink.messages(), std::vector<std::string>{"audio stream error: gone"});
    EXPECT_TRUE(fixture.delivered.empty());
    EXPECT_EQ(fixture.shared->registry.voices.size(), 1u);
}

TEST(ReportHandlerDeathTest, BrokenGuaranteesStop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        std::function<void(HandlerFixture&)> act;
        const char* pattern;
    };
    const Case cases[] = {
        {"a swap without a resolver",
         [](HandlerFixture& f) {
             f.handle(records(RunnerUpdate(updates::ProgramSwapped{0, true, 0})));
         },
         "`set_build` sends a build's resolver before its program"},
        {"a newer resolver first",
         [](HandlerFixture& f)
         {
             f.install(make_resolver(), 6);
             f.shared->resolvers.send(8, make_resolver());
             f.handle(records(RunnerUpdate(updates::ProgramSwapped{7, true, 0})));
         },
         "program swaps arrive in build order"},
        {"an event before any block timing",
         [](HandlerFixture& f)
         {
             f.install(make_resolver());
             f.handle(records(RunnerUpdate(first_part(0))));
         },
         "a block's timing precedes its events"},
        {"a stop batch without errors",
         [](HandlerFixture& f) {
             f.handler.handle_stream_errors({{}, HandlerFixture::run, 0, 1});
         },
         "a batch that stopped the loop carries the error that stopped it"},
        {"a choice probe of a clip without symbols",
         [](HandlerFixture& f)
         {
             f.install(make_resolver({{5, called_clip, 0, {}, {}, {}}}));
             f.handle(records(timing(1), RunnerUpdate(first_part(1024, std::vector<std::uint32_t>{1}, 1))));
         },
         "a probed clip has its core symbols in the build"},
        {"a choice probe of another core",
         [](HandlerFixture& f)
         {
             f.install(make_resolver({{5, voice_clip, 0, {}, {}, {}}}));
             f.handle(records(timing(1), RunnerUpdate(first_part(1024, std::vector<std::uint32_t>{1}, 1))));
         },
         "AnyClipCoreSymbols is not of the correct type"},
        {"an event time past the clock",
         [](HandlerFixture& f)
         {
             f.install(make_resolver());
             f.handle(records(timing(1), timing(1, 0, std::uint64_t{1} << 40), RunnerUpdate(first_part(0))));
         },
         "overflow when adding duration to instant"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                HandlerFixture fixture;
                c.act(fixture);
            },
            vessik_testing::stop_pattern(c.pattern));
    }
}

} // namespace runtime_report_handler_test
} // namespace audio_runtime::runtime
