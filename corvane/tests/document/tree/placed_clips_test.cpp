// The lazy walk over placed clips: the clip entries of the depth-first entry list on seeded random trees, a
// hand-made tree, and a folder entry without a record passed over.

#include "corvane/src/document/tree/placed_clips.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

// The same access the document's death tests use, token for token.
namespace corvane::document::tree
{
// Reaches into the tree's own members to break it in ways its edits don't offer. Definitions of
// one class in several sources of a program must be identical, so a change here has to be made in
// the other copy too.
struct ClipTreeTestAccess
{
    static void drop_parent_entry(ClipTree& tree, const ClipTreeEntry& entry)
    {
        tree.parent_index_.erase(entry);
    }
    // Erases only the record; the folder's entry stays in its parent's list.
    static void drop_folder_record(ClipTree& tree, FolderId folder) { tree.folders_.erase(folder); }
};
} // namespace corvane::document::tree

namespace document_tree_placed_clips_test
{

using namespace corvane::document;
using namespace corvane::document::tree;
using corvane_test::id_of;

// Collects the walk until it first returns nullopt, then asks once more to see that the end is
// stable.
std::vector<ClipId> walk_all(const ClipTree& tree)
{
    std::vector<ClipId> clips;
    PlacedClips walk(tree);
    while (std::optional<ClipId> next = walk.next())
        clips.push_back(*next);
    EXPECT_EQ(walk.next(), std::nullopt) << "the walk stays at its end";
    return clips;
}

// The reference for the random test: the full entry list with the folders filtered out.
std::vector<ClipId> clips_depth_first(const ClipTree& tree)
{
    std::vector<ClipId> clips;
    for (const ClipTreeEntry& entry : tree.entries_depth_first())
        if (const ClipId* clip = entry.as_clip())
            clips.push_back(*clip);
    return clips;
}

TEST(PlacedClips, FolderContentsBeforeTheNextSibling)
{
    // A, F[B, C], D.
    ClipTree tree;
    const FolderId folder = id_of<FolderId>(0xf1);
    ASSERT_TRUE(tree.insert_clip(id_of<ClipId>(0xa), {}).ok());
    ASSERT_TRUE(tree.insert_folder("F", folder, {}).ok());
    ASSERT_TRUE(tree.insert_clip(id_of<ClipId>(0xb), {folder, std::nullopt}).ok());
    ASSERT_TRUE(tree.insert_clip(id_of<ClipId>(0xc), {folder, std::nullopt}).ok());
    ASSERT_TRUE(tree.insert_clip(id_of<ClipId>(0xd), {}).ok());
    EXPECT_EQ(walk_all(tree), (std::vector<ClipId>{id_of<ClipId>(0xa), id_of<ClipId>(0xb), id_of<ClipId>(0xc),
                                                   id_of<ClipId>(0xd)}));

    // F is still listed at the top level but has no record, so the walk has to step over it. B and
    // C can't be reached any more, leaving A and D.
    ClipTreeTestAccess::drop_folder_record(tree, folder);
    EXPECT_EQ(walk_all(tree), (std::vector<ClipId>{id_of<ClipId>(0xa), id_of<ClipId>(0xd)}));
    EXPECT_EQ(walk_all(ClipTree{}), std::vector<ClipId>{});
}

TEST(PlacedClips, SeededRandomTreesMatchTheEntryList)
{
    // The fixed seed repeats the tree shapes from run to run; the ids are fresh each time.
    std::mt19937 random(33);
    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE(round);
        ClipTree tree;
        // Starts with the top level alone and gains each new folder, so later entries can nest to
        // any depth.
        std::vector<std::optional<FolderId>> parents{std::nullopt};
        const int entries = std::uniform_int_distribution<int>(0, 30)(random);
        for (int i = 0; i < entries; ++i)
        {
            const std::optional<FolderId> parent =
                parents[std::uniform_int_distribution<std::size_t>(0, parents.size() - 1)(random)];
            // The parent was inserted earlier, so its list exists. Its length is itself a valid
            // index, meaning append, and the draw below therefore includes it.
            const std::size_t length = tree.children(parent)->size();
            const TreeLocation at{parent, std::uniform_int_distribution<std::size_t>(0, length)(random)};
            // One entry in three, on average, becomes a folder.
            if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
            {
                const FolderId folder = FolderId::new_v4();
                ASSERT_TRUE(tree.insert_folder("f", folder, at).ok());
                parents.push_back(folder);
            }
            else
                ASSERT_TRUE(tree.insert_clip(ClipId::new_v4(), at).ok());
        }
        EXPECT_EQ(walk_all(tree), clips_depth_first(tree));
    }
}

} // namespace document_tree_placed_clips_test
