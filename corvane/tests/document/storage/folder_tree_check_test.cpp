/*
 * Checks the search for clips and folders that appear twice in a nested folder tree. The first
 * test gives whole trees to `check_folder_tree` and expects the first repeat in depth-first order,
 * or success. The second calls `collect_folder_tree_ids` with sets of its own and shows that ids
 * already in them count as placed.
 */
#include "corvane/src/document/storage/folder_tree_check.h"

#include "corvane/src/document/storage/records/tree.h"
#include "corvane/tests/document/storage/stored_fixture.h"

#include <gtest/gtest.h>

namespace document_storage_folder_tree_check_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::stored_id;
using T = tree::ClipTreeCheckError;

// The flat tree test defines a function with this same signature; the separate namespaces keep the
// two from clashing at link time.
ClipId clip(std::uint8_t n)
{
    return stored_id<ClipId>(0xc0, n);
}
// Uses the same bytes as `clip(n)`, so clip 1 and folder 1 share an id. That is allowed, since
// clips and folders are tracked in separate sets.
FolderId folder_id(std::uint8_t n)
{
    return stored_id<FolderId>(0xc0, n);
}
ClipTreeEntryV7 folder(std::uint8_t n, std::vector<ClipTreeEntryV7> entries)
{
    return FolderV7{folder_id(n), "f", std::move(entries)};
}

TEST(FolderTreeCheck, ReportsTheFirstDuplicateDepthFirst)
{
    // In "folder first, nested" the walk meets 1, 2, clip 3, 4 and then folder 2 again, before it
    // gets to the second clip 3 at the top. A search level by level would name the clip instead.
    const struct
    {
        const char* name;
        std::vector<ClipTreeEntryV7> entries;
        std::optional<T> error;
    } cases[] = {
        {"empty", {}, std::nullopt},
        {"clip and folder share an id", {clip(1), folder(1, {clip(2)})}, std::nullopt},
        {"clip at the top and inside", {clip(1), folder(2, {clip(1)})}, T{T::ClipPlacedTwice{clip(1)}}},
        {"folders side by side", {folder(1, {}), folder(1, {})}, T{T::FolderPlacedTwice{folder_id(1)}}},
        {"folder inside itself",
         {folder(1, {folder(2, {folder(1, {})})})},
         T{T::FolderPlacedTwice{folder_id(1)}}},
        {"clip met before the folder",
         {folder(1, {clip(9)}), clip(9), folder(1, {})},
         T{T::ClipPlacedTwice{clip(9)}}},
        // Deep inside, a folder repeats before a clip that repeats later in the outer list.
        {"folder first, nested",
         {folder(1, {folder(2, {clip(3)}), folder(4, {folder(2, {})})}), clip(3)},
         T{T::FolderPlacedTwice{folder_id(2)}}},
        {"clip first, nested",
         {folder(1, {folder(2, {clip(3)}), folder(4, {clip(3), folder(2, {})})})},
         T{T::ClipPlacedTwice{clip(3)}}},
        {"a clip anywhere below its first place",
         {folder(1, {clip(5), folder(2, {folder(3, {clip(5)})})})},
         T{T::ClipPlacedTwice{clip(5)}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto checked = check_folder_tree(c.entries);
        if (c.error)
        {
            // ASSERT ends the test here, because `error()` below has a meaning only for a failed
            // result.
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error(), *c.error);
        }
        else
            EXPECT_TRUE(checked.ok()) << checked.error().message();
    }
}

TEST(FolderTreeCheck, CollectsIdsIntoTheSetsItIsGiven)
{
    // Clip 7 is in the set before the call, and must still be there afterwards beside the ids that
    // were found.
    std::set<ClipId> clips{clip(7)};
    std::set<FolderId> folders;
    const std::vector<ClipTreeEntryV7> entries = {folder(1, {clip(2)}), clip(3)};
    ASSERT_TRUE(collect_folder_tree_ids(entries, clips, folders).ok());
    EXPECT_EQ(clips, (std::set<ClipId>{clip(2), clip(3), clip(7)}));
    EXPECT_EQ(folders, (std::set<FolderId>{folder_id(1)}));
    // Clip 7 appears once in this list, so the repeat can come only from the set. Separate lists
    // can thus be checked against each other by passing the same sets.
    auto again = collect_folder_tree_ids({clip(7)}, clips, folders);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), (T{T::ClipPlacedTwice{clip(7)}}));
}

} // namespace document_storage_folder_tree_check_test
