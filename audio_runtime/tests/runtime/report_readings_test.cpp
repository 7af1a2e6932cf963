/*
 * Feeds hand-made event records to the report handler and checks which readings come out, with
 * which kind, clip, scope, time and values. A test installs a resolver built from a list of
 * probes, passes a timing record and then the event to handle(), and reads the result back through
 * readings(). The table tests make a new fixture for each row, so that no reading or log line
 * carries over from the row before. The last tests cover events that must vanish: a call chain
 * that does not fit, an unknown voice, no resolver and no subscriber.
 */
#include "audio_runtime/src/runtime/report_handler.h"

#include "report_handler_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace audio_runtime::runtime
{
namespace runtime_report_readings_test
{

using namespace testing;
using corvane::build::ProbeRecord;
using corvane::run::EventPartKind;

ReadingValues floats_of(std::vector<float> floats)
{
    ReadingValues values;
    values.floats = std::move(floats);
    return values;
}

ReadingValues integer_of(std::int32_t integer, bool flag)
{
    ReadingValues values;
    values.integer = integer;
    values.flag = flag;
    return values;
}

// Payload words carry floats as their bit patterns, not as converted numbers: 1.5f becomes
// 0x3FC00000, not 1.
std::vector<std::uint32_t> float_words(std::initializer_list<float> values)
{
    std::vector<std::uint32_t> words;
    for (float value : values)
        words.push_back(std::bit_cast<std::uint32_t>(value));
    return words;
}

TEST(ReportHandler, EventsReadAsTheirIdAndProbeSay)
{
    // The position in this list, not the kind in the first field, is what an event id selects:
    // positions 0, 1 and 2 hold kinds 0, 3 and 9.
    const std::vector<ProbeRecord> probes = {
        {0, voice_clip, 0, {}, {}, {}},
        {3, voice_clip, 0, {}, {}, {}},
        {9, voice_clip, 0, {}, {}, {}},
    };
    struct Case
    {
        const char* name;
        std::uint32_t event_id;
        // Without a value the event has no payload at all, which differs from an empty list: a
        // probe of kind 9 accepts the empty list.
        std::optional<std::vector<std::uint32_t>> words;
        std::uint8_t element_type;
        // Without a value the row expects no reading.
        std::optional<std::uint8_t> reading_kind;
    };
    const auto two = float_words({1.5f, 2.5f});
    // From 1024 on, an id selects the probe at id - 1024, and from 2^24 on the one at id - 2^24.
    // So 1025 selects position 1, of kind 3, and its word 7 gives reading kind 7, while 1027
    // selects position 3 of a list of three and gives nothing. The rows at 1023, 1024, 2^24 - 1
    // and 2^24 pin both edges.
    const Case cases[] = {
        {"built-in 0", 0, std::nullopt, 0, 19},
        {"built-in 4", 4, std::nullopt, 0, 24},
        {"built-in 5", 5, std::nullopt, 0, 21},
        {"6 is ignored", 6, two, 2, std::nullopt},
        {"1023 is ignored", 1023, two, 2, std::nullopt},
        {"1024 reads probe 0", 1024, two, 2, 4},
        {"1025 reads probe 1", 1025, std::vector<std::uint32_t>{7}, 1, 7},
        {"a probe past the list", 1027, two, 2, std::nullopt},
        {"a probe event without payload", 1024, std::nullopt, 0, std::nullopt},
        {"2^24 - 1 is past the list", (1u << 24) - 1, two, 2, std::nullopt},
        {"2^24 reads probe 0", 1u << 24, two, 2, 4},
        {"2^24 + 2 reads probe 2", (1u << 24) + 2, std::vector<std::uint32_t>{}, 1, 0},
        {"a payload of the wrong form", 1024, float_words({1, 2, 3}), 2, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandlerFixture fixture;
        fixture.install(make_resolver(probes));
        fixture.handle(
            records(timing(5, 0, 5), RunnerUpdate(first_part(c.event_id, c.words, c.element_type))));
        const std::vector<Reading> readings = fixture.readings();
        if (!c.reading_kind)
        {
            EXPECT_TRUE(readings.empty());
            continue;
        }
        // An assertion rather than an expectation, as readings[0] must exist below; a failure here
        // ends the whole test, so later rows do not run.
        ASSERT_EQ(readings.size(), 1u);
        const Reading& reading = readings[0];
        EXPECT_EQ(reading.kind, *c.reading_kind);
        EXPECT_EQ(reading.frames, 20u);
        EXPECT_EQ(reading.voice, 1u);
        ASSERT_EQ(reading.scope.size(), 1u);
        EXPECT_EQ(reading.scope[0].kind, 1u);
        // The call stage's instance plays the called clip; a probe belongs to its record's clip.
        EXPECT_EQ(reading.clip, c.event_id < 6 ? called_clip : voice_clip);
        // Built-in events resolve to no probe record, so the field must stay empty for them.
        EXPECT_EQ(reading.probe.has_value(), c.event_id >= 1024);
        // Frame 29 of a block heard at 5 s, 48 kHz, with the anchor at stream 5 s.
        EXPECT_EQ(reading.time - fixture.now, std::chrono::nanoseconds(29'000'000'000 / 48000));
    }
}

// Installs a single probe per row, so that 1024 and 2^24 both select it and only its kind and the
// payload vary. Kinds with a second row get a payload they refuse, or one that shows the other
// value of the flag.
TEST(ReportHandler, ProbeKindsCarryTheirValues)
{
    struct Case
    {
        std::uint8_t probe_kind;
        std::optional<std::vector<std::uint32_t>> words; // none: a structured event
        std::uint8_t element_type;
        std::optional<std::uint8_t> reading_kind;
        ReadingValues values;
    };
    const auto two = float_words({1.5f, 2.5f});
    const std::vector<std::uint32_t> minus_one = {0xFFFFFFFFu};
    const std::vector<std::uint32_t> int_min = {0x80000000u};
    const std::vector<std::uint32_t> nine = {9};
    const std::vector<std::uint32_t> none;
    // Words are read as signed integers: 0xFFFFFFFF comes back as -1 and 0x80000000 as the
    // smallest int32. In the kind 5 rows the word 9 comes back as 3 but -1 stays -1, and kind 15
    // keeps only the first of its two floats.
    const Case cases[] = {
        {0, two, 2, 4, floats_of({1.5f, 2.5f})},
        {1, two, 2, 5, floats_of({1.5f, 2.5f})},
        {2, two, 2, 6, floats_of({1.5f, 2.5f})},
        {2, float_words({1.5f}), 2, std::nullopt, {}},
        {3, minus_one, 1, 7, integer_of(-1, false)},
        {3, none, 1, std::nullopt, {}},
        {4, std::vector<std::uint32_t>{5, 0}, 0, 8, integer_of(0, true)},
        {4, nine, 1, std::nullopt, {}},
        {5, nine, 1, 9, integer_of(3, true)},
        {5, minus_one, 1, 9, integer_of(-1, false)},
        {6, nine, 1, 10, integer_of(9, true)},
        {7, minus_one, 1, 11, integer_of(-1, false)},
        {8, int_min, 1, 12, integer_of(std::numeric_limits<std::int32_t>::min(), false)},
        {8, nine, 1, 12, integer_of(9, true)},
        {9, float_words({1, 2, 3}), 2, 0, floats_of({1, 2, 3})},
        {10, none, 0, 1, {}},
        {11, nine, 1, std::nullopt, {}},
        {12, none, 1, 3, {}},
        {13, two, 2, 13, floats_of({1.5f, 2.5f})},
        {14, two, 2, 14, floats_of({1.5f, 2.5f})},
        {15, two, 2, 15, floats_of({1.5f})},
        {15, none, 2, std::nullopt, {}},
        {16, std::nullopt, 0, 16, {}},
        {17, std::nullopt, 0, 17, {}},
        {18, std::nullopt, 0, 18, {}},
        {18, two, 2, std::nullopt, {}},
        {19, two, 2, std::nullopt, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "probe kind " << int(c.probe_kind));
        HandlerFixture fixture;
        // The kind 5 rows need a probe that belongs to choice_clip; the clip check at the end
        // follows the same choice.
        const ClipId clip = c.probe_kind == 5 ? choice_clip : voice_clip;
        fixture.install(make_resolver({{c.probe_kind, clip, 11, {}, {}, "meter"}}));
        std::vector<RunnerUpdate> records;
        records.emplace_back(timing(1));
        if (c.words)
            records.emplace_back(first_part(1024, c.words, c.element_type));
        else
        {
            // A structured event takes two records: a first part that announces the structure,
            // then a copy of it with the kind changed and the lanes filled in. Being a copy, the
            // second part agrees with the first in whatever else identifies the event.
            updates::EventPart part = first_part(1u << 24);
            part.kind = EventPartKind::first_with_structure;
            records.emplace_back(part);
            updates::EventPart lanes = part;
            lanes.kind = EventPartKind::structured;
            lanes.use_lanes();
            lanes.lanes[3] = {1, 100};
            records.emplace_back(lanes);
        }
        fixture.handle(std::move(records));
        const std::vector<Reading> readings = fixture.readings();
        if (!c.reading_kind)
        {
            EXPECT_TRUE(readings.empty());
            continue;
        }
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings[0].kind, *c.reading_kind);
        ReadingValues want = c.values;
        // Only structured events carry lanes, and just lane 3 was filled. For the other rows
        // want.lanes stays empty, so a reading that grew lanes by mistake would fail the
        // comparison.
        if (!c.words)
        {
            want.lanes.emplace();
            (*want.lanes)[3] = {1, 100};
        }
        EXPECT_EQ(readings[0].values, want);
        EXPECT_EQ(readings[0].clip, clip);
        EXPECT_EQ(readings[0].probe, (ProbeRecord{c.probe_kind, clip, 11, {}, {}, "meter"}));
    }
}

// Lays out call frames and an emitting place by hand. The rows show pipeline 0 as a call at stage
// 0, an event stage at 1, an operator at 2 and a copy at 3, so stage 4 is past its end, and the
// call at {0, 0} leads to pipeline 1.
TEST(ReportHandler, CallChainsThatDoNotFitAreDroppedWithOneWarning)
{
    struct Case
    {
        const char* name;
        std::vector<updates::CallSiteWords> chain;
        // The pipeline first, then the stage in it.
        std::array<std::uint64_t, 2> emitter;
        bool fits;
        // The expected number of scope entries; read only when the chain fits.
        std::size_t scope;
    };
    const Case cases[] = {
        {"a call into the emitting pipeline", {{0, 0}}, {1, 0}, true, 1},
        {"an event stage of the voice", {}, {0, 1}, true, 1},
        {"an operator stage", {}, {0, 2}, true, 0},
        {"a copy stage emits nothing", {}, {0, 3}, false, 0},
        {"a stage past the pipeline", {}, {0, 4}, false, 0},
        {"a call into another pipeline", {{0, 0}}, {0, 1}, false, 0},
        {"a frame that is no call", {{0, 1}}, {1, 0}, false, 0},
        {"a tombstone", {{2, 0}}, {1, 0}, false, 0},
        {"a pipeline past the program", {}, {9, 0}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandlerFixture fixture;
        // A probe of kind 9 accepts the empty payload used below, so a missing reading can only
        // come from the chain.
        fixture.install(make_resolver({{9, voice_clip, 0, {}, {}, {}}}));
        updates::EventPart part = first_part(1024, std::vector<std::uint32_t>{});
        part.chain_length = c.chain.size();
        for (std::size_t i = 0; i < c.chain.size(); ++i)
            part.frames.call_frames[i] = c.chain[i];
        part.place[0] = c.emitter[0];
        part.place[1] = c.emitter[1];
        fixture.handle(records(timing(1), RunnerUpdate(part)));
        const std::vector<Reading> readings = fixture.readings();
        if (c.fits)
        {
            ASSERT_EQ(readings.size(), 1u);
            EXPECT_EQ(readings[0].scope.size(), c.scope);
            EXPECT_TRUE(fixture.sink.lines.empty());
            continue;
        }
        EXPECT_TRUE(readings.empty());
        ASSERT_EQ(fixture.sink.lines.size(), 1u);
        EXPECT_EQ(fixture.sink.lines[0].level, base::log::Level::warn);
        EXPECT_EQ(fixture.sink.lines[0].message,
                  "dropped an event whose call chain doesn't fit the program it resolves against");
        // The field named kind holds the event id, not the probe's kind 9.
        EXPECT_EQ(fixture.sink.lines[0].fields,
                  (std::vector<std::pair<std::string, std::string>>{{"kind", "1024"}}));
    }
}

// The operator stage at {0, 2} with an empty chain gives an empty scope, so the clip has to come
// from the voice, which the started record makes known before the event is handled.
TEST(ReportHandler, ABuiltInEventWithoutScopeTakesItsVoicesClip)
{
    HandlerFixture fixture;
    fixture.install(make_resolver());
    updates::EventPart part = first_part(3);
    part.chain_length = 0;
    part.place = {0, 2, 0, 0};
    fixture.handle(records(timing(1), started(1, 0), RunnerUpdate(part)));
    part.voice_serial = 5; // unknown to the registry: dropped
    fixture.handle(records(RunnerUpdate(part)));
    const std::vector<Reading> readings = fixture.readings();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].clip, voice_clip);
    EXPECT_EQ(readings[0].kind, 24);
    EXPECT_EQ(readings[0].frames, 0u);
}

TEST(ReportHandler, EventsAreDroppedWithoutSubscriberOrAResolverOfTheRun)
{
    HandlerFixture fixture;
    fixture.handle(records(timing(1), RunnerUpdate(first_part(0)))); // no resolver
    // With a resolver in place, the second event lacks nothing but a subscriber.
    fixture.install(make_resolver());
    fixture.shared->subscribers.callbacks.clear();
    fixture.handle(records(RunnerUpdate(first_part(0))));
    EXPECT_TRUE(fixture.delivered.empty());
}

} // namespace runtime_report_readings_test
} // namespace audio_runtime::runtime
