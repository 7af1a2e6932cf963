/*
 * Hands the stored-to-live conversions records that break the rules their readers enforce, and
 * expects the process to die with a message naming the broken rule. Each lambda builds one bad
 * input and makes one call; the table pairs it with its message, and a single loop runs them all.
 * Nothing is returned or compared, since the death itself is the result.
 */
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/records/tree.h"
#include "corvane/src/document/storage/tidy.h"
#include "corvane/src/document/tree/clip_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace document_storage_tidy_death_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;

template <class Id> Id id_of(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    return Id{base::Uuid(bytes)};
}

// The records reaching these walks were checked by their readers; fed unchecked ones, each walk stops.
TEST(TidyAfterReadDeathTest, UncheckedRecordsStop)
{
    // Only the identifier repeats here. In the folder case below the names differ as well, so it
    // is the id that counts as the duplicate.
    auto clip_twice = []
    {
        tree::ClipTree live;
        storage::build_clip_tree_from_stored(
            live, {ClipTreeEntryV7(id_of<ClipId>(1)), ClipTreeEntryV7(id_of<ClipId>(1))}, std::nullopt);
    };
    auto folder_twice = []
    {
        tree::ClipTree live;
        storage::build_clip_tree_from_stored(live,
                                             {ClipTreeEntryV7(FolderV7{id_of<FolderId>(1), "a", {}}),
                                              ClipTreeEntryV7(FolderV7{id_of<FolderId>(1), "b", {}})},
                                             std::nullopt);
    };
    // The tree is empty, so folder 1 can't be found in it.
    auto unknown_folder = []
    {
        tree::ClipTree live;
        (void)storage::folder_to_stored_entries(live, id_of<FolderId>(1));
    };
    // -1 is the nearest length to the valid 0, and the rest of the record is empty, so nothing
    // else can stop the walk.
    auto negative_notes = [] { storage::core_from_stored(AnyClipCoreV12(NotesV10{{}, -1})); };
    auto negative_timeline = [] { storage::core_from_stored(AnyClipCoreV12(TimelineV10{{}, -1})); };
    // Instance 5 sits in two different lanes at positions 0 and 3: placement is unique across the
    // whole timeline, not just within a lane.
    auto placed_twice = []
    {
        TimelineV10 timeline;
        timeline.lanes.push_back(LaneV10{id_of<LaneId>(1), std::nullopt, {{id_of<InstanceId>(5), 0}}});
        timeline.lanes.push_back(LaneV10{id_of<LaneId>(2), std::nullopt, {{id_of<InstanceId>(5), 3}}});
        storage::core_from_stored(AnyClipCoreV12(std::move(timeline)));
    };
    struct Row
    {
        std::function<void()> run;
        std::string message;
    };
    const std::vector<Row> rows = {
        {clip_twice, "a checked tree places each clip once"},
        {folder_twice, "a checked tree places each folder once"},
        {unknown_folder, "the tree lists only folders it holds"},
        {negative_notes, "reading rejects a negative body length"},
        {negative_timeline, "reading rejects a negative body length"},
        {placed_twice, "reading rejects an instance placed twice"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        // The lambda runs in a child process, so its death leaves this loop going. The message is
        // matched as a pattern against the child's error output.
        EXPECT_DEATH(row.run(), row.message);
    }
}

} // namespace document_storage_tidy_death_test
