/*
 * Turns JSON texts of version-12 clip cores into live cores and compares them with cores built by
 * hand. The convert helper does both halves, reading the text into AnyClipCoreV12 and passing the
 * record to core_from_stored, while id and id_of make the same small number available as JSON text
 * and as a typed identifier. One test goes through the core kinds field by field; the other looks
 * closely at a timeline, including the log events that tidying its lane names leaves behind.
 */
#include "base/src/json/io.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/tidy.h"
#include "corvane/tests/document/recording_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace document_storage_tidy_core_test
{

using namespace corvane::document;
using namespace corvane::document::clip::core;
using storage::records::AnyClipCoreV12;
using timeline::Beats;

// A quoted JSON string ready to be pasted into a text. The number is written in hex, so id(10)
// ends in 00000000000a.
std::string id(int n)
{
    // 36 characters of identifier, two quotes and the terminating zero make 39.
    char text[39];
    std::snprintf(text, sizeof text, "\"00000000-0000-4000-8000-%012x\"", n);
    return text;
}

template <class Id> Id id_of(int n)
{
    // Built from the same text the JSON holds, so the two helpers can't drift apart; substr takes
    // off the two quotes that parse_uuid is not given.
    std::string text = id(n);
    return Id{*base::json::parse_uuid(text.substr(1, text.size() - 2))};
}

AnyClipCore convert(const std::string& text)
{
    // A text that fails to read is reported here and then replaced by a default core, because an
    // ASSERT can't leave a function that returns a value. The caller's comparison still runs
    // afterwards.
    auto stored = base::json::read_text<AnyClipCoreV12>(text);
    EXPECT_TRUE(stored.ok()) << text << ": " << stored.error().message;
    return storage::core_from_stored(stored.ok() ? std::move(*stored) : AnyClipCoreV12{});
}

// The first two field values of each logged event, joined by "|".
std::vector<std::string> first_two_fields(const corvane_test::RecordingLog& log)
{
    // Each event needs at least two fields: at() throws on a shorter one.
    std::vector<std::string> fields;
    for (const corvane_test::LogEvent& event : log.events)
        fields.push_back(event.fields.at(0).second + "|" + event.fields.at(1).second);
    return fields;
}

TEST(CoreFromStored, EveryKindFieldForField)
{
    audio::AudioCore audio;
    audio.asset_id = id_of<AssetId>(1);
    audio.range = {0, 10, 20, 30};
    // The first text spells the audio core and its load mode as objects with named keys. The
    // second gives the core as a bare array in field order and the mode as a plain string, so both
    // spellings have to read alike.
    audio.load.value = audio::LoadMode::Stream{250};
    EXPECT_EQ(convert(R"({"audio":{"asset_id":)" + id(1) +
                      R"(,"range":[0,10,20,30],"load":{"stream":{"prefetch_ms":250}}}})"),
              AnyClipCore(audio));
    audio.load.value = audio::LoadMode::InMemory{};
    EXPECT_EQ(convert(R"({"audio":[)" + id(1) + R"(,[0,10,20,30],"in_memory"]})"), AnyClipCore(audio));

    // Layer 3 comes before layer 2, so a conversion that sorted the ids would fail.
    EXPECT_EQ(convert(R"({"stack":{"layers":[)" + id(3) + "," + id(2) + "]}}"),
              AnyClipCore(stack::StackCore{{id_of<InstanceId>(3), id_of<InstanceId>(2)}}));
    // Listing one instance twice is valid in a sequence, and both stages have to survive.
    EXPECT_EQ(convert(R"({"sequence":{"stages":[)" + id(2) + "," + id(2) + "]}}"),
              AnyClipCore(sequence::SequenceCore{{id_of<InstanceId>(2), id_of<InstanceId>(2)}}));

    choice::ChoiceCore choice;
    choice.options = {id_of<InstanceId>(4)};
    choice.mode.value = choice::ChoiceMode::Random{7};
    EXPECT_EQ(convert(R"({"choice":{"options":[)" + id(4) + R"(],"mode":{"random":{"seed":7}}}})"),
              AnyClipCore(choice));
    choice.mode.value = choice::ChoiceMode::Selection{};
    EXPECT_EQ(convert(R"({"choice":{"options":[)" + id(4) + R"(],"mode":"selection"}})"),
              AnyClipCore(choice));

    EXPECT_EQ(convert(R"({"loop":{"child":)" + id(5) + R"(,"mode":"count"}})"),
              AnyClipCore(loop::LoopCore{id_of<InstanceId>(5), loop::LoopMode::count}));
    EXPECT_EQ(convert(R"({"loop":{"child":null,"mode":"forever"}})"),
              AnyClipCore(loop::LoopCore{std::nullopt, loop::LoopMode::forever}));

    // A start of -5 lies before the body and is kept as it is. The pitch 60.5 and velocity 0.75
    // are exact in binary, so the float comparison needs no tolerance.
    std::unordered_map<notes::NoteId, notes::Note> notes;
    notes.emplace(id_of<notes::NoteId>(6), notes::Note{Beats{-5}, Beats{10}, 60.5f, 0.75f});
    EXPECT_EQ(
        convert(R"({"notes":{"notes":{)" + id(6) +
                R"(:{"start_beats":-5,"length_beats":10,"pitch":60.5,"velocity":0.75}},"body_length":0}})"),
        AnyClipCore(*notes::NotesCore::create(Beats{0}, notes)));

    EXPECT_EQ(convert(R"({"timeline":{"lanes":[],"body_length":0}})"),
              AnyClipCore(*timeline::Timeline::create(Beats{0})));
}

TEST(CoreFromStored, TimelinePlacesLanesInStoredOrderAndItemsAtTheirPositions)
{
    // Lane 9 before lane 8; items written out of id order.
    const std::string text = R"({"timeline":{"body_length":100,"lanes":[)"
                             R"({"id":)" +
                             id(9) + R"(,"name":"  ","items":{)" + id(3) + ":30," + id(1) + ":10," + id(2) +
                             R"(:10}},)"
                             R"({"id":)" +
                             id(8) +
                             R"(,"name":" lead ","items":{}},)"
                             R"({"id":)" +
                             id(7) + R"(,"name":null,"items":{)" + id(4) + ":-4}}]}}";
    // Has to exist before convert runs, or the events of tidying the lane names would be missed.
    corvane_test::RecordingLog sink;
    AnyClipCore core = convert(text);
    const auto& timeline = std::get<timeline::Timeline>(core.value());
    EXPECT_EQ(timeline.body_length(), Beats{100});
    EXPECT_EQ(timeline.lane_order(),
              (std::vector<LaneId>{id_of<LaneId>(9), id_of<LaneId>(8), id_of<LaneId>(7)}));
    // A name of nothing but spaces becomes no name at all, while \" lead \" only loses its outer
    // spaces.
    EXPECT_EQ(timeline.lanes().at(id_of<LaneId>(9)).name, std::nullopt);
    EXPECT_EQ(timeline.lanes().at(id_of<LaneId>(8)).name, std::optional<std::string>("lead"));
    EXPECT_EQ(timeline.lanes().at(id_of<LaneId>(8)).items.size(), 0u);
    // Instances 1 and 2 share position 10 in lane 9, which is allowed, and instance 4 sits before
    // zero in lane 7.
    const std::vector<std::pair<int, std::int64_t>> placed = {{1, 10}, {2, 10}, {3, 30}, {4, -4}};
    for (const auto& [instance, position] : placed)
    {
        auto at = timeline.lane_mut(id_of<InstanceId>(instance));
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(at->position, Beats{position});
        EXPECT_EQ(at->lane, instance == 4 ? id_of<LaneId>(7) : id_of<LaneId>(9));
    }
    // Two events for three lanes, in stored lane order: the null name of lane 7 has nothing to
    // tidy. The logged value is the text before tidying, in quotes.
    EXPECT_EQ(first_two_fields(sink), (std::vector<std::string>{"lane name|\"  \"", "lane name|\" lead \""}));
}

} // namespace document_storage_tidy_core_test
