/*
 * Checks two listings of the protocol: the tree of clips and folders, and the contexts. For the
 * tree, each row fills an empty `ClipTree` through its own insert and move calls and compares the
 * whole mapped view, which holds the folders side by side, with their names and entries, next to
 * the list of root entries. Nesting therefore shows as a folder entry inside another folder's
 * list, not as a view within a view. The contexts come from a call without arguments and are
 * compared with a fixed list.
 */
#include "backend/src/mapping/tree_views.h"

#include "backend/src/mapping/context_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace mapping_tree_views_test
{

using backend::mapping::context_views;
using backend::mapping::map_clip_tree;
using backend::protocol::answer::ClipTreeView;
using backend::protocol::answer::ContextView;
using backend::protocol::answer::DecimalInputContent;
using backend::protocol::answer::DragSpec;
using backend::protocol::answer::FolderView;
using backend::protocol::answer::InputParamView;
using backend::protocol::answer::ValueScale;
using corvane::document::ClipId;
using corvane::document::FolderId;
using corvane::document::ScalarValue;
using corvane::document::clip::context::ContextKind;
using corvane::document::tree::ClipTree;
using corvane::document::tree::ClipTreeEntry;
using corvane::document::tree::TreeLocation;

const ClipId first_clip = ClipId::new_v4();
const ClipId second_clip = ClipId::new_v4();
const FolderId outer = FolderId::new_v4();
const FolderId inner = FolderId::new_v4();

ClipTreeEntry clip_entry(ClipId id)
{
    return ClipTreeEntry::clip(id);
}

ClipTreeEntry folder_entry(FolderId id)
{
    return ClipTreeEntry::folder(id);
}

struct TreeCase
{
    const char* name;
    // Returns void because the ASSERT macros inside need it. A failed insert leaves the lambda
    // alone, not the test, so the comparison still runs on the tree as far as it got.
    std::function<void(ClipTree&)> build;
    ClipTreeView expected;
};

TEST(MapClipTree, ListsFoldersAndEntriesInOrder)
{
    const TreeCase cases[] = {
        {"Empty", [](ClipTree&) {}, {}},
        {"EmptyFolder",
         [](ClipTree& tree)
         {
             ASSERT_TRUE(tree.insert_clip(first_clip, {}).ok());
             // An empty location means the root, after what is already there: the clip first, then
             // the folder.
             ASSERT_TRUE(tree.insert_folder("Drums", outer, {}).ok());
         },
         {{{{outer, FolderView{"Drums", {}}}}}, {clip_entry(first_clip), folder_entry(outer)}}},
        {"NestedFolders",
         [](ClipTree& tree)
         {
             ASSERT_TRUE(tree.insert_folder("Drums", outer, {}).ok());
             // A location without an index appends, so the folder `outer` ends up with `inner`
             // before the clip added last.
             ASSERT_TRUE(tree.insert_folder("Kicks", inner, TreeLocation{outer, std::nullopt}).ok());
             ASSERT_TRUE(tree.insert_clip(first_clip, TreeLocation{inner, std::nullopt}).ok());
             ASSERT_TRUE(tree.insert_clip(second_clip, TreeLocation{outer, std::nullopt}).ok());
         },
         {{{{outer, FolderView{"Drums", {folder_entry(inner), clip_entry(second_clip)}}},
            {inner, FolderView{"Kicks", {clip_entry(first_clip)}}}}},
          {folder_entry(outer)}}},
        {"EntryMovedToTheFront",
         [](ClipTree& tree)
         {
             ASSERT_TRUE(tree.insert_folder("Drums", outer, {}).ok());
             ASSERT_TRUE(tree.insert_clip(first_clip, TreeLocation{outer, std::nullopt}).ok());
             ASSERT_TRUE(tree.insert_clip(second_clip, TreeLocation{outer, std::nullopt}).ok());
             // Index 0 within the same folder: first, second becomes second, first.
             ASSERT_TRUE(tree.move_entry(clip_entry(second_clip), outer, 0).ok());
         },
         {{{{outer, FolderView{"Drums", {clip_entry(second_clip), clip_entry(first_clip)}}}}},
          {folder_entry(outer)}}},
    };
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipTree tree;
        c.build(tree);
        EXPECT_EQ(map_clip_tree(tree), c.expected);
    }
}

TEST(ContextViews, HoldTheTempoAlone)
{
    const std::vector<ContextView> contexts = context_views();
    // The value shown is the minimum, 20, and the `std::nullopt` says that the tempo has no
    // modulation depth.
    const ContextView tempo{ContextKind::tempo,
                            InputParamView{"Tempo", ScalarValue::decimal(20.0f), 20.0f, 999.0f, std::nullopt,
                                           DragSpec{ValueScale::linear, 1.0f, 2.0f}},
                            DecimalInputContent{false, 20.0f, 20.0f, 999.0f}};
    EXPECT_EQ(contexts, std::vector<ContextView>{tempo});
    // A second call must give the same list, so nothing may pile up between calls.
    EXPECT_EQ(context_views(), contexts);
}

} // namespace mapping_tree_views_test
