#include "audio_runtime/src/runtime/event_assembly.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace audio_runtime::runtime
{
namespace runtime_event_assembly_test
{

using corvane::run::EventPartKind;

EventPart part(EventPartKind kind, std::uint64_t chain_length = 0, std::uint64_t words = 0,
               std::uint8_t element_type = 2)
{
    EventPart p;
    p.kind = kind;
    p.element_type = element_type;
    p.voice_serial = 4;
    p.event_id = 1030;
    p.place = {1, 2, 3, 4};
    p.chain_length = chain_length;
    p.payload_word_count = words;
    return p;
}

// Word i of the payload is i + 1; call frame i is (i, i + 100). Parts after the first continue both.
std::vector<EventPart> cut(EventPartKind first, std::uint64_t chain_length, std::uint64_t words,
                           std::uint8_t element_type)
{
    std::vector<EventPart> parts;
    const std::uint64_t count = std::max<std::uint64_t>(
        {1, (chain_length + 7) / 8, first == EventPartKind::first_with_atoms ? (words + 31) / 32 : 0});
    for (std::uint64_t i = 0; i < count; ++i)
    {
        EventPart p = part(i == 0 ? first : EventPartKind::continuation, chain_length, words, element_type);
        for (std::uint64_t f = 0; f < 8; ++f)
            p.frames.call_frames[f] = {i * 8 + f, i * 8 + f + 100};
        for (std::uint64_t w = 0; w < 32; ++w)
            p.frames.payload_words[w] = static_cast<std::uint32_t>(i * 32 + w + 1);
        parts.push_back(p);
    }
    return parts;
}

std::vector<AssembledEvent> feed(EventAssembly& assembly, const std::vector<EventPart>& parts)
{
    std::vector<AssembledEvent> events;
    for (const EventPart& p : parts)
        if (std::optional<AssembledEvent> event = assembly.push_part(p))
            events.push_back(std::move(*event));
    return events;
}

TEST(EventAssembly, CompleteEventsOfEachFirstKind)
{
    struct Case
    {
        const char* name;
        EventPartKind first;
        std::uint64_t chain_length;
        std::uint64_t words;
        std::uint8_t element_type;
    };
    const Case cases[] = {
        {"no payload, no chain", EventPartKind::first_without_payload, 0, 0, 0},
        {"no payload, a chain of 9", EventPartKind::first_without_payload, 9, 0, 0},
        {"40 floats over two parts", EventPartKind::first_with_atoms, 3, 40, 2},
        {"integers, a chain of 17 over three parts", EventPartKind::first_with_atoms, 17, 5, 1},
        {"bools", EventPartKind::first_with_atoms, 0, 3, 0},
        {"an empty atom list", EventPartKind::first_with_atoms, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EventAssembly assembly;
        const std::vector<EventPart> parts = cut(c.first, c.chain_length, c.words, c.element_type);
        const std::vector<AssembledEvent> events = feed(assembly, parts);
        ASSERT_EQ(events.size(), 1u);
        const AssembledEvent& event = events[0];
        EXPECT_EQ(event.place, (std::array<std::uint64_t, 4>{1, 2, 3, 4}));
        EXPECT_EQ(event.voice, 4u);
        EXPECT_EQ(event.event_id, 1030u);
        ASSERT_EQ(event.chain.size(), c.chain_length);
        for (std::uint64_t f = 0; f < c.chain_length; ++f)
            EXPECT_EQ(event.chain[f].stage, f + 100);
        std::vector<std::uint32_t> words;
        for (std::uint64_t w = 0; w < c.words; ++w)
            words.push_back(static_cast<std::uint32_t>(w + 1));
        if (c.first == EventPartKind::first_without_payload)
            EXPECT_TRUE(std::holds_alternative<EventPayload::None>(event.payload));
        else
            EXPECT_EQ(event.payload, AssembledEvent::finish(c.element_type, words));
    }
}

TEST(EventAssembly, FinishTypesTheWords)
{
    const std::vector<std::uint32_t> words = {0, 2, std::bit_cast<std::uint32_t>(-1.5f)};
    EXPECT_EQ(AssembledEvent::finish(0, words), EventPayload::Value(EventPayload::Bools{0, 1, 1}));
    EXPECT_EQ(AssembledEvent::finish(1, words),
              EventPayload::Value(EventPayload::Integers{0, 2, std::bit_cast<std::int32_t>(-1.5f)}));
    EXPECT_EQ(AssembledEvent::finish(2, words),
              EventPayload::Value(EventPayload::Floats{0.0f, 2.8e-45f, -1.5f}));
}

TEST(EventAssembly, AStructuredEventCompletesOnItsLanes)
{
    EventAssembly assembly;
    std::vector<EventPart> parts = cut(EventPartKind::first_with_structure, 9, 0, 0);
    EventPart lanes = part(EventPartKind::structured);
    lanes.use_lanes();
    lanes.lanes[129] = {1, 7};
    parts.push_back(lanes);
    const std::vector<AssembledEvent> events = feed(assembly, parts);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].chain.size(), 9u);
    const auto* got = std::get_if<NoteActivityLanes>(&events[0].payload);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, lanes.lanes);
}

TEST(EventAssembly, PartsOutOfOrderYieldNothingAndDiscard)
{
    const std::vector<EventPart> two_parts = cut(EventPartKind::first_with_atoms, 0, 40, 2);
    EventPart lanes = part(EventPartKind::structured);
    lanes.use_lanes();
    struct Case
    {
        const char* name;
        std::vector<EventPart> parts;
        std::size_t events;
    };
    const Case cases[] = {
        {"a continuation without a start", {part(EventPartKind::continuation)}, 0},
        {"continuations after a complete event are ignored",
         {part(EventPartKind::first_without_payload), part(EventPartKind::continuation),
          part(EventPartKind::continuation)},
         1},
        {"an extra continuation after all parts", {two_parts[0], two_parts[1], two_parts[1]}, 1},
        {"an extra continuation discards a structured event waiting for its lanes",
         {part(EventPartKind::first_with_structure), part(EventPartKind::continuation), lanes},
         0},
        {"a stray structured part discards the event in progress", {two_parts[0], lanes, two_parts[1]}, 0},
        {"a structured part before the structured event's parts are in",
         {cut(EventPartKind::first_with_structure, 9, 0, 0)[0], lanes},
         0},
        {"a first part discards the event in progress",
         {two_parts[0], part(EventPartKind::first_without_payload)},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EventAssembly assembly;
        const std::vector<AssembledEvent> events = feed(assembly, c.parts);
        EXPECT_EQ(events.size(), c.events);
        // The assembly is idle afterwards: a lone continuation yields nothing.
        EXPECT_FALSE(assembly.push_part(part(EventPartKind::continuation)));
    }
}

TEST(EventAssembly, CopyReportPayloadGivesFloatsOrAnEmptyList)
{
    AssembledEvent event;
    EXPECT_FALSE(copy_report_payload(event));
    event.payload = EventPayload::Floats{1.0f, 2.0f};
    EXPECT_EQ(copy_report_payload(event), (std::vector<float>{1.0f, 2.0f}));
    event.payload = EventPayload::Bools{};
    EXPECT_EQ(copy_report_payload(event), std::vector<float>{});
    event.payload = EventPayload::Integers{};
    EXPECT_EQ(copy_report_payload(event), std::vector<float>{});
    event.payload = EventPayload::Integers{3};
    EXPECT_FALSE(copy_report_payload(event));
    event.payload = NoteActivityLanes{};
    EXPECT_FALSE(copy_report_payload(event));
}

} // namespace runtime_event_assembly_test
} // namespace audio_runtime::runtime
