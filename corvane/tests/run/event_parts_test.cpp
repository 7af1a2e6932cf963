// Cutting emitted events into update records, and the room rule of sending them.

#include "corvane/src/run/event_parts.h"

#include "corvane/tests/run/runner_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace corvane::run
{
namespace run_event_parts_test
{

using tarnel::run::EmittedEvent;
using tarnel::run::io::DataRef;
using tarnel::run::io::ElementSlice;
using tarnel::run::io::StreamDataShape;

// Checks how an emitted event is cut into fixed-size update records and how those records share
// limited room. EventParts::create plans the cut for an event built by chain_of and event_of, and
// plan.part then yields record k, so the tests can compare chain and payload with their source
// piece by piece. A note-activity event takes another path, where its integers become lanes inside
// a single record. The last test sends through a RunnerFixture's loop and reads the records back,
// with a pending block timing drawing on the same room.
std::vector<tarnel::program::CallSite> chain_of(std::size_t length)
{
    std::vector<tarnel::program::CallSite> chain;
    // Pipelines count from 1 and stages from 100, so a real frame can't be mistaken for the zeros
    // that fill an unused one.
    for (std::size_t i = 0; i < length; ++i)
        chain.push_back({tarnel::program::PipelineIndex{i + 1}, i + 100});
    return chain;
}

EmittedEvent event_of(const std::vector<tarnel::program::CallSite>& chain, std::optional<DataRef> payload,
                      std::int32_t code = 1024)
{
    EmittedEvent event;
    event.payload = payload;
    event.call_sites = chain;
    event.pipeline = tarnel::program::PipelineIndex{3};
    event.stage = 4;
    event.segment = {16, 80};
    event.code = code;
    return event;
}

// A record holds 8 call sites and 32 payload words, filled side by side, so the part count is the
// larger of the two needs and at least 1. A chain of 17 with 64 words needs 3 and 2, giving 3; a
// chain of 16 with 65 words needs 2 and 3, giving 3 as well.
TEST(EventParts, PartCountsFromChainAndWordsAcrossTheBoundaries)
{
    struct Case
    {
        std::size_t chain;
        std::size_t words;
        std::uint64_t parts;
    };
    for (const Case& c :
         {Case{0, 0, 1}, Case{3, 0, 1}, Case{8, 0, 1}, Case{9, 0, 2}, Case{17, 0, 3}, Case{0, 1, 1},
          Case{0, 32, 1}, Case{0, 33, 2}, Case{2, 40, 2}, Case{17, 64, 3}, Case{16, 65, 3}})
    {
        SCOPED_TRACE("chain " + std::to_string(c.chain) + ", words " + std::to_string(c.words));
        const auto chain = chain_of(c.chain);
        std::vector<float> values(c.words);
        // The added half keeps word 0 from being all zero bits, which would look like fill.
        for (std::size_t i = 0; i < c.words; ++i)
            values[i] = static_cast<float>(i) + 0.5f;
        std::optional<DataRef> payload;
        if (c.words != 0)
            payload = DataRef::stream(ElementSlice::of(std::span<const float>(values)),
                                      StreamDataShape::interleaved(1, c.words));
        const EventParts plan = EventParts::create(event_of(chain, payload));
        EXPECT_EQ(plan.parts, c.parts);
        EXPECT_EQ(plan.first_kind,
                  c.words == 0 ? EventPartKind::first_without_payload : EventPartKind::first_with_atoms);
        // Every call site and word lands in exactly one part, in order; the rest stays zero.
        for (std::uint64_t k = 0; k < plan.parts; ++k)
        {
            const updates::EventPart part = plan.part(k, 6, 1024);
            EXPECT_EQ(part.kind, k == 0 ? plan.first_kind : EventPartKind::continuation);
            EXPECT_EQ(part.voice_serial, 6u);
            for (std::size_t i = 0; i < call_frames_per_part; ++i)
            {
                // Position in the whole chain. With 9 call sites, part 1 starts at 8, so its frame
                // 0 holds pipeline 9 and stage 108 and its other frames are zero.
                const std::size_t at = k * call_frames_per_part + i;
                EXPECT_EQ(part.frames.call_frames[i].pipeline, at < c.chain ? at + 1 : 0);
                EXPECT_EQ(part.frames.call_frames[i].stage, at < c.chain ? at + 100 : 0);
            }
            for (std::size_t i = 0; i < payload_words_per_part; ++i)
            {
                const std::size_t at = k * payload_words_per_part + i;
                EXPECT_EQ(part.frames.payload_words[i],
                          at < c.words ? std::bit_cast<std::uint32_t>(values[at]) : 0u);
            }
        }
        const updates::EventPart first = plan.part(0, 6, 1024);
        // The first record states the totals of the whole event, not its own share: a chain of 17
        // gives 17 here though only 8 frames fit.
        EXPECT_EQ(first.chain_length, c.chain);
        EXPECT_EQ(first.payload_word_count, c.words);
        EXPECT_EQ(first.place, (std::array<std::uint64_t, 4>{3, 4, 16, 80}));
    }
}

TEST(EventParts, WordsOfEachElementType)
{
    const std::vector<std::int32_t> ints{-1, 7};
    // A plain array, because std::vector<bool> packs its bits and can't give a span of bool.
    const bool flags[] = {true, false, true};
    const EventParts from_ints = EventParts::create(
        event_of({}, DataRef::uniform(ElementSlice::of(std::span<const std::int32_t>(ints)))));
    EXPECT_EQ(from_ints.element_type, 1);
    const updates::EventPart part = from_ints.part(0, 1, 1024);
    // Integers travel by bit pattern, so -1 arrives with all 32 bits set.
    EXPECT_EQ(part.frames.payload_words[0], 0xffffffffu);
    EXPECT_EQ(part.frames.payload_words[1], 7u);
    const EventParts from_flags =
        EventParts::create(event_of({}, DataRef::uniform(ElementSlice::of(std::span<const bool>(flags)))));
    EXPECT_EQ(from_flags.element_type, 0);
    const updates::EventPart flag_part = from_flags.part(0, 1, 1024);
    // Each bool takes a whole word as 1 or 0; the fourth word lies past the three flags and is
    // fill.
    EXPECT_EQ((std::vector<std::uint32_t>(flag_part.frames.payload_words.begin(),
                                          flag_part.frames.payload_words.begin() + 4)),
              (std::vector<std::uint32_t>{1, 0, 1, 0}));
}

// The values are 130 velocities followed, when present, by 130 flags. A velocity from 1 to 127
// with flags gives the flag as 0 or 1, then the velocity, so velocity 1 with flag 5 becomes {1,
// 1}. Velocities 0, 128 and -3, or a payload without flags, give {2, 0}.
TEST(EventParts, NoteActivityLanes)
{
    struct Case
    {
        std::int32_t velocity;
        std::int32_t flag;
        bool with_flags;
        std::array<std::uint8_t, 2> lane;
    };
    for (const Case& c : {Case{100, 1, true, {1, 100}}, Case{100, 0, true, {0, 100}},
                          Case{1, 5, true, {1, 1}}, Case{127, 0, true, {0, 127}}, Case{0, 1, true, {2, 0}},
                          Case{128, 1, true, {2, 0}}, Case{-3, 1, true, {2, 0}}, Case{100, 1, false, {2, 0}}})
    {
        SCOPED_TRACE(std::to_string(c.velocity) + " " + std::to_string(c.flag) +
                     (c.with_flags ? "" : " no flags"));
        std::vector<std::int32_t> values(c.with_flags ? 260 : 130, 0);
        values[60] = c.velocity;
        if (c.with_flags)
            values[130 + 60] = c.flag;
        // The code 1 << 24 selects the structured form; as plain words, 260 integers would need 9
        // records.
        const EmittedEvent event =
            event_of({}, DataRef::uniform(ElementSlice::of(std::span<const std::int32_t>(values))), 1 << 24);
        const EventParts plan = EventParts::create(event);
        EXPECT_EQ(plan.first_kind, EventPartKind::first_with_structure);
        EXPECT_EQ(plan.parts, 1u);
        ASSERT_TRUE(plan.structured);
        EXPECT_EQ((*plan.structured)[60], c.lane);
        EXPECT_EQ((*plan.structured)[59], (std::array<std::uint8_t, 2>{2, 0}));
        EXPECT_EQ(plan.structured_part(2, 1 << 24).lanes[60], c.lane);
    }
    // A note-activity probe without payload is sent as any event without one.
    EXPECT_EQ(EventParts::create(event_of({}, std::nullopt, 1 << 24)).first_kind,
              EventPartKind::first_without_payload);
}

TEST(EventParts, AnEventGoesWholeBehindThePendingTimingOrIsDroppedWhole)
{
    // Event room 4: the timing plus a 2-part event fit once (3 records); then 1 is left.
    testing::RunnerFixture fixture(testing::small_config(), 4);
    LoopReports& reports = fixture.reports();
    const BlockTiming timing{1, 2, 3, 4, 5, 48'000};
    reports.block_timing = timing;
    const auto chain = chain_of(9);
    const EmittedEvent event = event_of(chain, std::nullopt);
    fixture.loop().report_event(fixture.link(), event, 7, fixture.retire());
    std::vector<RunnerUpdate> updates = fixture.take_updates();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(*updates[0].get_if<BlockTiming>(), timing);
    EXPECT_EQ(updates[1].get_if<updates::EventPart>()->kind, EventPartKind::first_without_payload);
    EXPECT_EQ(updates[2].get_if<updates::EventPart>()->kind, EventPartKind::continuation);
    EXPECT_FALSE(reports.block_timing);
    // Counts records, the timing included, whereas events_dropped below counts a 2-part event
    // once.
    EXPECT_EQ(reports.events_sent, 3u);

    // One record of room left, a timing pending: a 2-part event is dropped whole, the timing stays pending.
    reports.block_timing = timing;
    // Taking the updates gave no credit back, so 3 of the 4 records still count as used. Timing
    // and event together need 3 and find 1; the timing alone would fit, yet it waits too.
    fixture.loop().report_event(fixture.link(), event, 7, fixture.retire());
    EXPECT_TRUE(fixture.take_updates().empty());
    EXPECT_EQ(reports.events_dropped, 1u);
    EXPECT_TRUE(reports.block_timing);
    EXPECT_EQ(reports.events_sent, 3u);
}

} // namespace run_event_parts_test
} // namespace corvane::run
