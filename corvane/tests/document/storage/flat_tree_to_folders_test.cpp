/*
 * Checks the conversion of a flat clip tree, where rows in a map name their children by id, into
 * nested folders. Small builders turn short lists of numbers into such trees, and `outcome`
 * converts one and reduces the result to a text to compare. The tests cover which fault is
 * reported when there are several, what a good conversion keeps, and the limit on folder nesting.
 * `folder_chain` builds the deep trees for the last of these.
 */
#include "corvane/src/document/storage/flat_tree_to_folders.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/folder_nesting.h"
#include "corvane/tests/document/storage/stored_fixture.h"

#include <gtest/gtest.h>

namespace document_storage_flat_tree_to_folders_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::stored_id;
using T = tree::ClipTreeCheckError;

// Row, clip and folder numbers are separate: row 1 may hold clip 5, and an error about that clip
// must then name 5.
base::Uuid row(std::uint8_t n)
{
    return stored_id<base::Uuid>(0x70, n);
}
ClipId clip(std::uint8_t n)
{
    return stored_id<ClipId>(0xc0, n);
}
FolderId folder_of(std::uint8_t n)
{
    // A folder has no id of its own in the flat form, so it takes the id of its row.
    return FolderId{row(n)};
}
TreeNodeV1 clip_row(std::uint8_t n)
{
    return TreeNodeV1{clip(n)};
}
// Lists children by row number whether or not such rows exist, which lets a case describe a
// missing row or a loop.
TreeNodeV1 folder_row(std::vector<std::uint8_t> children, std::string name = "f")
{
    FolderNodeV1 folder{std::move(name), {}};
    for (std::uint8_t child : children)
        folder.children.push_back(row(child));
    return TreeNodeV1{folder};
}

struct FlatTree
{
    TreeNodesV1 nodes;
    // Rows at the top level, in display order. The map is sorted by id and can't hold that order.
    std::vector<base::Uuid> top;
};
FlatTree flat(std::initializer_list<std::pair<std::uint8_t, TreeNodeV1>> nodes, std::vector<std::uint8_t> top)
{
    FlatTree tree;
    for (const auto& [n, node] : nodes)
        tree.nodes[row(n)] = node;
    for (std::uint8_t n : top)
        tree.top.push_back(row(n));
    return tree;
}

// Gives "ok" or the error's message, and checks along the way that the conversion left its input
// unchanged. The helper returns a value, so it has to use EXPECT; ASSERT works only in functions
// that return void.
std::string outcome(const FlatTree& tree)
{
    const FlatTree before = tree;
    auto converted = flat_clip_tree_to_folders(tree.nodes, tree.top);
    EXPECT_EQ(tree.nodes, before.nodes);
    EXPECT_EQ(tree.top, before.top);
    return converted.ok() ? "ok" : converted.error().message();
}

// A loop is found as a repeat: with row 1 at the top, row 1 listing 2 and row 2 listing 1, the
// walk meets row 1 a second time and reports folder 1.
TEST(FlatTreeToFolders, EachFaultIsReported)
{
    const struct
    {
        const char* name;
        FlatTree tree;
        // Empty means the conversion must succeed.
        std::optional<T> error;
    } cases[] = {
        {"empty", flat({}, {}), std::nullopt},
        {"missing at the top", flat({{1, clip_row(1)}}, {1, 9}), T{T::MissingRow{row(9)}}},
        {"missing inside a folder", flat({{1, folder_row({2, 9})}, {2, clip_row(2)}}, {1}),
         T{T::MissingRow{row(9)}}},
        {"clip row reached twice", flat({{1, clip_row(5)}, {2, folder_row({1})}}, {1, 2}),
         T{T::ClipPlacedTwice{clip(5)}}},
        {"folder row reached twice", flat({{1, folder_row({})}, {2, folder_row({1})}}, {2, 1}),
         T{T::FolderPlacedTwice{folder_of(1)}}},
        {"folder listing itself", flat({{1, folder_row({2})}, {2, folder_row({1})}}, {1}),
         T{T::FolderPlacedTwice{folder_of(1)}}},
        {"unreachable rows, the smallest named",
         flat({{5, clip_row(5)}, {3, clip_row(3)}, {1, folder_row({})}}, {5}), T{T::UnreachableRow{row(1)}}},
        {"rows but no top list", flat({{4, clip_row(4)}, {2, clip_row(2)}}, {}),
         T{T::UnreachableRow{row(2)}}},
        {"two rows holding one clip",
         flat({{1, clip_row(7)}, {2, folder_row({3})}, {3, clip_row(7)}}, {1, 2}),
         T{T::ClipPlacedTwice{clip(7)}}},
        // Several faults: row faults depth first, then unreachable rows, then the folder check.
        {"missing deep before a repeat",
         flat({{1, folder_row({2})}, {2, folder_row({9})}, {3, clip_row(3)}, {4, clip_row(4)}}, {1, 3, 3}),
         T{T::MissingRow{row(9)}}},
        {"repeat inside before a missing row at the top",
         flat({{1, folder_row({3, 3})}, {3, clip_row(3)}, {4, clip_row(4)}}, {1, 9}),
         T{T::ClipPlacedTwice{clip(3)}}},
        {"unreachable before a clip held twice",
         flat({{1, clip_row(8)}, {2, clip_row(8)}, {3, clip_row(3)}}, {1, 2}), T{T::UnreachableRow{row(3)}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.tree), c.error ? c.error->message() : "ok");
    }
}

TEST(FlatTreeToFolders, FoldersKeepRowIdsNamesAndOrder)
{
    // The top list {3, 9} runs against neither names nor types but must keep its place, folder 9
    // must list 2 before 5, and names must stay as they are: outer spaces, a newline and an empty
    // name included.
    const FlatTree tree = flat(
        {{9, folder_row({2, 5}, "  Drums\n")}, {2, clip_row(2)}, {5, folder_row({}, "")}, {3, clip_row(3)}},
        {3, 9});
    auto converted = flat_clip_tree_to_folders(tree.nodes, tree.top);
    ASSERT_TRUE(converted.ok()) << converted.error().message();
    const std::vector<ClipTreeEntryV7> expected = {
        clip(3), FolderV7{folder_of(9), "  Drums\n", {clip(2), FolderV7{folder_of(5), "", {}}}}};
    EXPECT_EQ(*converted, expected);
}

// A chain of folder rows, each listing the next, the last holding a clip.
FlatTree folder_chain(std::size_t depth)
{
    FlatTree tree;
    // Writes `n` into the last eight bytes, highest byte first, so ids compared byte by byte sort
    // in the order of `n`. For example 100000 is 0x186a0 and ends the id in 01 86 a0.
    const auto row_id = [](std::size_t n)
    {
        std::array<std::uint8_t, 16> bytes{};
        for (int i = 0; i < 8; ++i)
            bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
        bytes[0] = 0x70;
        return base::Uuid(bytes);
    };
    for (std::size_t level = 1; level <= depth; ++level)
        tree.nodes[row_id(level)] = TreeNodeV1{FolderNodeV1{"f", {row_id(level + 1)}}};
    // The clip sits one row after the last folder, so a chain of `depth` folders has `depth + 1`
    // rows.
    tree.nodes[row_id(depth + 1)] = TreeNodeV1{clip(1)};
    tree.top.push_back(row_id(1));
    return tree;
}

TEST(FlatTreeToFolders, FoldersNestAsDeepAsAProjectHolds)
{
    // The deepest tree that converts must also survive being written as JSON and read back, so the
    // nesting limit can't be raised beyond what the writer and reader take.
    const FlatTree deepest = folder_chain(max_folder_nesting);
    auto converted = flat_clip_tree_to_folders(deepest.nodes, deepest.top);
    ASSERT_TRUE(converted.ok()) << converted.error().message();
    const ClipTreeV7 tree{*converted};
    auto text = clip_tree_json_text(tree);
    ASSERT_TRUE(text.ok()) << text.error().message;
    auto back = base::json::read_text<ClipTreeV7>(*text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, tree);

    // One folder more must fail. Rows count from 1, so the id ending in 2a is folder 42, the first
    // beyond a limit of 41; this text has to change if the limit does.
    const FlatTree deeper = folder_chain(max_folder_nesting + 1);
    EXPECT_EQ(outcome(deeper),
              "folder 70000000-0000-0000-0000-00000000002a is nested deeper than a project can hold");
}

// Rows link freely: a chain far longer than a call stack could follow is refused at the depth limit, met
// before the faults that follow it.
TEST(FlatTreeToFolders, LongChainsAreRefusedWithoutRecursion)
{
    FlatTree chain = folder_chain(100000);
    // This row doesn't exist: `row` sets bytes in the middle of the id that `row_id` leaves zero,
    // so it differs from the chain's own row 0xee. It comes after the chain in the top list, so
    // the depth error must win.
    chain.top.push_back(row(0xee));
    auto converted = flat_clip_tree_to_folders(chain.nodes, chain.top);
    ASSERT_FALSE(converted.ok());
    // The map starts at row 1, so stepping on by the limit lands on the first folder that is too
    // deep. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(converted.error(), (T{T::FolderNestedTooDeep{FolderId{[&]
                                                                    {
                                                                        auto it = chain.nodes.begin();
                                                                        std::advance(it, max_folder_nesting);
                                                                        return it->first;
                                                                    }()}}}));
}

} // namespace document_storage_flat_tree_to_folders_test
