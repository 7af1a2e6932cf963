/*
 * Checks the step from version 9 to version 10, which replaces the four-point range of a notes
 * clip with a body length and fits its notes to that range. Notes that start outside the range are
 * dropped, those that run past the tail end are shortened, and the rest are moved so that the body
 * starts at 0. The upgrade returns the document directly, so there is no error to unwrap. Tests
 * compare the resulting cores and the events caught by a RecordingLog created before the call.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace document_storage_upgrade_upgrade_v9_to_v10_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using corvane::document::storage::upgrade::upgrade_v9_to_v10;
using corvane_test::id_of;
using corvane_test::LogEvent;
using corvane_test::RecordingLog;

// The ends of the 64-bit range, used for cases where a plain subtraction of two positions would
// overflow.
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

const ClipId clip_id = id_of<ClipId>(7);

// A note by its number, start and length.
struct Note
{
    int id;
    std::int64_t start;
    std::int64_t length;
};

// The older core's ordered map, or the newer core's flat map.
template <class Map = std::map<NoteId, NoteV5>> Map note_map(const std::vector<Note>& notes)
{
    // The third value of a note is 60 plus its number, so two notes that swapped places would not
    // compare equal. Numbers must be unique within a list, because emplace ignores a key that is
    // already present.
    Map map;
    for (const Note& note : notes)
        map.emplace(id_of<NoteId>(note.id), NoteV5{note.start, note.length, 60.0F + note.id, 0.5F});
    return map;
}

LogEvent fitted(std::uint32_t dropped, std::uint32_t shortened)
{
    // Both counts are part of the event even when one is 0, and the clip field comes first, which
    // the last test relies on when it reads field 0.
    return {base::log::Level::info,
            "corvane::document::storage",
            "fitted a notes clip's notes to the range they played in",
            {{"clip", clip_id.to_string()},
             {"dropped", std::to_string(dropped)},
             {"shortened", std::to_string(shortened)}}};
}

StoredDocumentV9 notes_document(ClipRange<std::int64_t> range, const std::vector<Note>& notes)
{
    ClipV9 clip;
    clip.core = NotesCoreV5{note_map(notes), range};
    StoredDocumentV9 document;
    document.clips.emplace(clip_id, std::move(clip));
    return document;
}

TEST(UpgradeV9ToV10, FitsNotesToTheRangeTheyPlayedIn)
{
    struct Case
    {
        const char* name;
        ClipRange<std::int64_t> range;
        std::vector<Note> notes;
        std::vector<Note> expected;
        // Body end minus body start, held at max64 when it does not fit: a body from min64 to
        // max64 gives max64. Starts are held in the same way, but a length is cut using the stored
        // positions. A note at max64 - 1 with length 5 has 1 left before a tail end of max64,
        // although its moved start is held at max64.
        std::int64_t body_length;
        std::vector<LogEvent> events;
    };
    // The range lists head start, body start, body end and tail end. With {10, 20, 30, 40}, a
    // start of 9 lies before the head and 40 is already the tail end, so both notes are dropped.
    // The note at 35 with length 10 would end at 45, so it keeps 5 and moves to 35 - 20 = 15. The
    // note at 10 with length 30 ends exactly at 40, so it keeps its length and moves to -10.
    const std::vector<Case> cases = {
        {"a note at the tail end is dropped",
         {0, 0, 4, 4},
         {{1, 0, 1}, {2, 2, 1}, {3, 4, 1}},
         {{1, 0, 1}, {2, 2, 1}},
         4,
         {fitted(1, 0)}},
        {"a note past the tail end is shortened", {0, 0, 4, 4}, {{1, 3, 2}}, {{1, 3, 1}}, 4, {fitted(0, 1)}},
        {"a note in the head starts before the body", {0, 2, 6, 6}, {{1, 1, 1}}, {{1, -1, 1}}, 4, {}},
        {"a note before the head is dropped though it sounds into the range",
         {0, 0, 4, 4},
         {{1, -1, 3}},
         {},
         4,
         {fitted(1, 0)}},
        {"a note in the tail running past its end",
         {0, 2, 6, 8},
         {{1, 7, 4}, {2, 6, 2}},
         {{1, 5, 1}, {2, 4, 2}},
         4,
         {fitted(0, 1)}},
        {"dropped and shortened together",
         {10, 20, 30, 40},
         {{1, 9, 1}, {2, 35, 10}, {3, 40, 1}, {4, 10, 30}},
         {{2, 15, 5}, {4, -10, 30}},
         10,
         {fitted(2, 1)}},
        {"nothing to fit", {0, 0, 4, 4}, {{1, 0, 4}, {2, 3, 1}}, {{1, 0, 4}, {2, 3, 1}}, 4, {}},
        {"no notes", {2, 3, 9, 12}, {}, {}, 6, {}},
        {"a length below zero is kept", {0, 0, 4, 4}, {{1, 1, -3}}, {{1, 1, -3}}, 4, {}},
        // Differences beyond the 64-bit range are held at its ends.
        {"a range wider than the 64-bit range",
         {min64, max64 - 1, max64 - 1, max64},
         {{1, min64 + 1, max64}},
         {{1, min64, max64}},
         0,
         {}},
        {"a body longer than the 64-bit range",
         {min64, min64, max64, max64},
         {{1, max64 - 1, 5}},
         {{1, max64, 1}},
         max64,
         {fitted(0, 1)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingLog sink;

        const StoredDocumentV10 result = upgrade_v9_to_v10(notes_document(c.range, c.notes));

        // Taking the map type from NotesV10 itself keeps the expected notes in the container the
        // newer core uses.
        NotesV10 expected{note_map<decltype(NotesV10::notes)>(c.expected), c.body_length};
        EXPECT_TRUE(result.clips.at(clip_id).core == AnyClipCoreV10(expected));
        // Moving notes alone is not logged: the note that goes from 1 to -1 leaves the list of
        // events empty.
        EXPECT_EQ(sink.events, c.events);
    }
}

// The same record as a core of both versions.
template <class Kind> std::pair<AnyClipCoreV8, AnyClipCoreV10> in_both(const Kind& kind)
{
    // Works for a record that both core types accept as it is; a notes core differs between the
    // versions and has its own test.
    return {AnyClipCoreV8(kind), AnyClipCoreV10(kind)};
}

TEST(UpgradeV9ToV10, CopiesEveryOtherCore)
{
    // The audio core also has a four-point range, but it must keep {0, 10, 20, 30} and not be
    // reduced to a length.
    const std::vector<std::pair<AnyClipCoreV8, AnyClipCoreV10>> cores = {
        in_both(AudioCoreV12{id_of<AssetId>(1), {0, 10, 20, 30}, LoadModeV3(StreamLoadV3{250})}),
        in_both(StackCoreV12{{id_of<InstanceId>(1), id_of<InstanceId>(2)}}),
        in_both(SequenceCoreV12{{id_of<InstanceId>(3)}}),
        in_both(ChoiceCoreV12{{id_of<InstanceId>(4)}, ChoiceModeV8(RandomChoiceV8{9})}),
        in_both(LoopCoreV1{id_of<InstanceId>(5)}),
    };
    for (const auto& [core, expected] : cores)
    {
        SCOPED_TRACE(core.index());
        RecordingLog sink;
        StoredDocumentV9 document;
        ClipV9 clip;
        clip.core = core;
        document.clips.emplace(clip_id, std::move(clip));

        const StoredDocumentV10 result = upgrade_v9_to_v10(std::move(document));

        EXPECT_TRUE(result.clips.at(clip_id).core == expected);
        EXPECT_TRUE(sink.events.empty());
    }
}

// One event per clip that changed, in clip order, and the header, tree and assets as they were.
TEST(UpgradeV9ToV10, LogsEachChangedClipAndKeepsTheRestOfTheDocument)
{
    StoredDocumentV9 document;
    document.meta = {"Song", {"Ann"}, 48000};
    document.clip_tree.entries.push_back(ClipTreeEntryV7(id_of<ClipId>(3)));
    AssetEntryV9 asset;
    asset.path = "assets/a.wav";
    document.assets.emplace(id_of<AssetId>(1), asset);
    // Clips are inserted as 3, 1, 2, while the events are expected for 1 and then 3, so they
    // follow the clip ids and not the insertion order.
    for (int n : {3, 1, 2})
    {
        ClipV9 clip;
        clip.name = "Clip " + std::to_string(n);
        // In clip 2 the note starts at 0 and fits. In clips 1 and 3 it starts at 8, past the tail
        // end of 4, so it is dropped and the clip is logged.
        clip.core = NotesCoreV5{note_map({{1, n == 2 ? 0 : 8, 1}}), {0, 0, 4, 4}};
        document.clips.emplace(id_of<ClipId>(n), std::move(clip));
    }
    RecordingLog sink;

    // The document is passed as a copy because the checks below compare the result with the
    // original.
    const StoredDocumentV10 result = upgrade_v9_to_v10(document);

    EXPECT_TRUE(result.meta == document.meta);
    EXPECT_TRUE(result.clip_tree == document.clip_tree);
    EXPECT_TRUE(result.assets == document.assets);
    ASSERT_EQ(result.clips.size(), 3U);
    for (int n : {1, 2, 3})
        EXPECT_EQ(result.clips.at(id_of<ClipId>(n)).name, "Clip " + std::to_string(n));
    // Clip 2 did not change and must add no event; the count is asserted first so that the two
    // reads below stay within the list.
    ASSERT_EQ(sink.events.size(), 2U);
    EXPECT_EQ(sink.events[0].fields.at(0).second, id_of<ClipId>(1).to_string());
    EXPECT_EQ(sink.events[1].fields.at(0).second, id_of<ClipId>(3).to_string());
}

} // namespace document_storage_upgrade_upgrade_v9_to_v10_test
