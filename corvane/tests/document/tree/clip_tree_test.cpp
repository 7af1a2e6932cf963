// The clip tree: inserts, moves, removals and renames on a nested tree (refusals change nothing), the walks,
// and the texts of its refusals and check findings.

#include "corvane/src/document/tree/clip_tree.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace document_tree_clip_tree_test
{

using namespace corvane::document;
using namespace corvane::document::tree;
using corvane_test::id_of;

ClipId clip(std::uint8_t n)
{
    return id_of<ClipId>(n);
}
// Offset by 0x80 so that small numbers give folders and clips different bytes: folder(1) is all
// 0x81 while clip(1) is all 0x01.
FolderId folder(std::uint8_t n)
{
    return id_of<FolderId>(static_cast<std::uint8_t>(0x80 + n));
}
ClipTreeEntry c(std::uint8_t n)
{
    return ClipTreeEntry::clip(clip(n));
}
ClipTreeEntry f(std::uint8_t n)
{
    return ClipTreeEntry::folder(folder(n));
}

// Reads the number back from the first byte of the id, undoing the 0x80 offset of folder(): bytes
// of 0x82 print as "F2". An entry that isn't a clip must be a folder, so the second dereference
// has no check of its own.
std::string name_of(const ClipTreeEntry& entry)
{
    if (const ClipId* id = entry.as_clip())
        return "C" + std::to_string(id->uuid.bytes()[0]);
    return "F" + std::to_string(entry.as_folder()->uuid.bytes()[0] - 0x80);
}

std::string names(const std::vector<ClipTreeEntry>& entries)
{
    std::string text;
    for (const ClipTreeEntry& entry : entries)
        text += (text.empty() ? "" : " ") + name_of(entry);
    return text;
}

// "F1(one)[C1 F2(two)[C2]] C3": each list with its folders' names and contents.
std::string layout(const ClipTree& tree, std::optional<FolderId> parent = std::nullopt)
{
    std::string text;
    // The parent has to exist, because children() gives nullopt for an unknown folder and the
    // result is dereferenced unchecked. No parent means the top level.
    std::span<const ClipTreeEntry> entries = *tree.children(parent);
    for (const ClipTreeEntry& entry : entries)
    {
        text += (text.empty() ? "" : " ") + name_of(entry);
        if (const FolderId* id = entry.as_folder())
            text += "(" + tree.folders().at(*id).name + ")[" + layout(tree, *id) + "]";
    }
    return text;
}

// Every entry is found where it stands, and every folder record stands once.
void check_consistent(const ClipTree& tree)
{
    // Checks that the lists and the lookup agree after an edit: the place reported for an entry
    // has to lead back to that same entry.
    std::vector<ClipTreeEntry> all = tree.entries_depth_first();
    std::size_t folders = 0;
    for (const ClipTreeEntry& entry : all)
    {
        std::optional<TreePlace> place = tree.locate(entry);
        // An ASSERT leaves only this function, which is enough to keep the dereference below from
        // running on an empty place.
        ASSERT_TRUE(place.has_value()) << name_of(entry);
        EXPECT_EQ((*tree.children(place->parent))[place->index], entry);
        folders += entry.as_folder() != nullptr;
    }
    // An orphaned record makes the right side larger, a folder listed twice the left. The tree of
    // nested() has two folders on each side.
    EXPECT_EQ(folders, tree.folders().size());
}

// Top level [F1, C3]; F1 holds [C1, F2]; F2 holds [C2].
ClipTree nested()
{
    // Parents go in before their contents, since an insert into an unknown folder is refused. The
    // checks are EXPECT because ASSERT can't be used in a function that returns a value.
    ClipTree tree;
    EXPECT_TRUE(tree.insert_folder("one", folder(1), {}).ok());
    EXPECT_TRUE(tree.insert_clip(clip(3), {}).ok());
    EXPECT_TRUE(tree.insert_clip(clip(1), {folder(1), std::nullopt}).ok());
    // Without an index an insert appends, so F2 lands behind C1 at index 1 of F1.
    EXPECT_TRUE(tree.insert_folder("two", folder(2), {folder(1), std::nullopt}).ok());
    EXPECT_TRUE(tree.insert_clip(clip(2), {folder(2), 0}).ok());
    return tree;
}

// Prints the parent and the index within it: "F2@1" is the second entry of F2, "top@2" the third
// at the top level.
std::string place_text(const TreePlace& place)
{
    return (place.parent ? name_of(ClipTreeEntry::folder(*place.parent)) : std::string("top")) + "@" +
           std::to_string(place.index);
}

// Folds success and refusal into one string, so the table can hold either a place or an error text
// in the same column.
template <class E> std::string outcome(const base::Result<TreePlace, E>& result)
{
    return result ? place_text(*result) : std::string(message(result.error()));
}

// One row of the table below. Each edit gets its own copy of the nested() tree, so rows don't
// depend on each other or on their order.
struct EditCase
{
    const char* name;
    // May prepare the tree with further edits first; the returned text describes the edit under
    // test.
    std::function<std::string(ClipTree&)> edit;
    std::string result;
    // Empty for a refusal: the tree must equal the one before.
    std::string layout;
};

TEST(ClipTree, EditsOnANestedTree)
{
    const EditCase cases[] = {
        {"insert clip appends at top", [](ClipTree& t) { return outcome(t.insert_clip(clip(4), {})); },
         "top@2", "F1(one)[C1 F2(two)[C2]] C3 C4"},
        {"insert clip at list length appends",
         [](ClipTree& t) {
             // F2 holds only C2, so its length is 1 and index 1 is still a valid place, right
             // behind the last entry.
             return outcome(t.insert_clip(clip(4), {folder(2), 1}));
         },
         "F2@1", "F1(one)[C1 F2(two)[C2 C4]] C3"},
        {"insert clip at front",
         [](ClipTree& t) {
             return outcome(t.insert_clip(clip(4), {folder(1), 0}));
         },
         "F1@0", "F1(one)[C4 C1 F2(two)[C2]] C3"},
        {"insert clip one past the end",
         [](ClipTree& t) {
             // Index 2 is beyond F2's length of 1. An insert refuses this, whereas a move to an
             // index past the end appends.
             return outcome(t.insert_clip(clip(4), {folder(2), 2}));
         },
         "Index out of bounds", ""},
        {"insert clip into a missing folder",
         [](ClipTree& t) {
             return outcome(t.insert_clip(clip(4), {folder(9), std::nullopt}));
         },
         "Parent folder not found", ""},
        {"insert a placed clip elsewhere", [](ClipTree& t) { return outcome(t.insert_clip(clip(2), {})); },
         "Clip already placed in the tree", ""},
        {"insert folder",
         [](ClipTree& t) {
             return outcome(t.insert_folder("three", folder(3), {std::nullopt, 1}));
         },
         "top@1", "F1(one)[C1 F2(two)[C2]] F3(three)[] C3"},
        {"insert a taken folder id",
         [](ClipTree& t) { return outcome(t.insert_folder("again", folder(2), {})); },
         "Folder id already taken", ""},
        {"insert a folder inside itself",
         [](ClipTree& t) {
             // F3 isn't in the tree while its parent is looked up, so naming itself as the parent
             // is reported as a missing folder.
             return outcome(t.insert_folder("self", folder(3), {folder(3), std::nullopt}));
         },
         "Parent folder not found", ""},
        {"move first to index 1",
         [](ClipTree& t)
         {
             (void)t.insert_clip(clip(4), {});
             // The index counts in the list without the moved entry. The top level is [F1, C3,
             // C4]; lifting F1 leaves [C3, C4], and index 1 puts it between the two.
             return outcome(t.move_entry(f(1), std::nullopt, 1));
         },
         "top@1", "C3 F1(one)[C1 F2(two)[C2]] C4"},
        {"move first to index 2",
         [](ClipTree& t)
         {
             (void)t.insert_clip(clip(4), {});
             // Index 2 in the remaining [C3, C4] is its end. Counted with F1 still in the list,
             // the same index would have put it before C4.
             return outcome(t.move_entry(f(1), std::nullopt, 2));
         },
         "top@2", "C3 C4 F1(one)[C1 F2(two)[C2]]"},
        {"move past the end appends",
         [](ClipTree& t) { return outcome(t.move_entry(f(1), std::nullopt, 99)); }, "top@1",
         "C3 F1(one)[C1 F2(two)[C2]]"},
        {"move without index appends", [](ClipTree& t) { return outcome(t.move_entry(c(3), folder(2), {})); },
         "F2@1", "F1(one)[C1 F2(two)[C2 C3]]"},
        {"move a nested folder to the top",
         [](ClipTree& t) { return outcome(t.move_entry(f(2), std::nullopt, 0)); }, "top@0",
         "F2(two)[C2] F1(one)[C1] C3"},
        {"move a folder into a sibling",
         [](ClipTree& t)
         {
             (void)t.insert_folder("three", folder(3), {});
             // F1 takes its contents along: only its own entry changes lists, while C1 and F2 stay
             // inside it.
             return outcome(t.move_entry(f(1), folder(3), {}));
         },
         "F3@0", "C3 F3(three)[F1(one)[C1 F2(two)[C2]]]"},
        {"move a folder into itself", [](ClipTree& t) { return outcome(t.move_entry(f(1), folder(1), 0)); },
         "A folder can't move into itself or a folder inside it", ""},
        {"move a folder into its grandchild",
         [](ClipTree& t) { return outcome(t.move_entry(f(1), folder(2), 0)); },
         "A folder can't move into itself or a folder inside it", ""},
        {"move an unplaced clip", [](ClipTree& t) { return outcome(t.move_entry(c(9), std::nullopt, 0)); },
         "Entry not found in the clip tree", ""},
        {"move into a missing folder", [](ClipTree& t) { return outcome(t.move_entry(c(1), folder(9), 0)); },
         "Parent folder not found", ""},
        {"remove a placed clip",
         [](ClipTree& t) { return std::string(t.remove_entry(clip(2)) ? "true" : "false"); }, "true",
         "F1(one)[C1 F2(two)[]] C3"},
        {"remove an unplaced clip",
         [](ClipTree& t) { return std::string(t.remove_entry(clip(9)) ? "true" : "false"); }, "false", ""},
        {"remove a non-empty folder",
         [](ClipTree& t) { return std::string(message(t.remove_folder(folder(2)).error())); },
         "Folder isn't empty", ""},
        {"remove a missing folder",
         [](ClipTree& t) { return std::string(message(t.remove_folder(folder(9)).error())); },
         "Folder not found", ""},
        {"remove a folder's contents children first, then the folder",
         [](ClipTree& t)
         {
             // The order is collected in full before anything is removed, so the removals can't
             // disturb the walk.
             std::vector<ClipTreeEntry> order;
             t.subtree_children_first(f(1), order);
             std::string text;
             for (const ClipTreeEntry& entry : order)
             {
                 // Each removed clip adds "c" and a refused one "!", while a refused folder adds
                 // nothing. Going through C1, C2, F2, F1 means each folder is empty by its turn,
                 // as remove_folder demands. F2 reports index 0 in F1, not 1, because C1 has
                 // already gone.
                 if (const ClipId* id = entry.as_clip())
                     text += t.remove_entry(*id) ? "c" : "!";
                 else if (auto removed = t.remove_folder(*entry.as_folder()))
                     text += removed->name + "=" + place_text(removed->place) + " ";
             }
             return text;
         },
         "cctwo=F1@0 one=top@0 ", "C3"},
        {"rename", [](ClipTree& t) { return t.rename_folder(folder(2), "deux").value_or("none"); }, "two",
         "F1(one)[C1 F2(deux)[C2]] C3"},
        {"rename a missing folder",
         [](ClipTree& t) { return t.rename_folder(folder(9), "x").value_or("none"); }, "none", ""},
    };
    for (const EditCase& edit : cases)
    {
        SCOPED_TRACE(edit.name);
        ClipTree tree = nested();
        // Taken before the edit, as the reference for rows that expect no change.
        const ClipTree before = tree;
        EXPECT_EQ(edit.edit(tree), edit.result);
        // An empty layout stands for "unchanged", so a row whose edit empties the whole tree can't
        // be written this way: such a tree also prints as an empty text.
        if (edit.layout.empty())
            EXPECT_TRUE(tree == before) << layout(tree);
        else
            EXPECT_EQ(layout(tree), edit.layout);
        // Also runs after refusals, where a half-done edit could leave the lists and the lookup
        // apart.
        check_consistent(tree);
    }
}

// Covers each index of a three-entry list and one beyond it, where taking the entry out first
// shifts the others.
TEST(ClipTree, MovesWithinOneList)
{
    // [A, B, C] with A moved to each index.
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "C1 C2 C3"}, {1, "C2 C1 C3"}, {2, "C2 C3 C1"}, {3, "C2 C3 C1"}};
    // With C1 lifted, [C2, C3] has length 2, so index 2 already means the end and index 3 is cut
    // back to it. Both give the same order.
    for (auto [index, expected] : cases)
    {
        SCOPED_TRACE(index);
        ClipTree tree;
        for (std::uint8_t n = 1; n <= 3; ++n)
            ASSERT_TRUE(tree.insert_clip(clip(n), {}).ok());
        ASSERT_TRUE(tree.move_entry(c(1), std::nullopt, index).ok());
        EXPECT_EQ(layout(tree), expected);
        // The reported index is the one actually reached, so a request for 3 has to read back as
        // 2.
        EXPECT_EQ(tree.locate(c(1))->index, std::min<std::size_t>(index, 2));
    }
}

// Pins two orders and two notions of "inside": is_inside_any leaves out the entry itself,
// parent_is_within counts it.
TEST(ClipTree, WalksAndAncestors)
{
    ClipTree tree = nested();
    // A folder comes before its contents, and its contents come before its next sibling.
    EXPECT_EQ(names(tree.entries_depth_first()), "F1 C1 F2 C2 C3");
    std::vector<ClipTreeEntry> subtree;
    tree.subtree_children_first(f(1), subtree);
    // Here a folder follows its contents and the starting folder is last, which is the order that
    // removal needs.
    EXPECT_EQ(names(subtree), "C1 C2 F2 F1");
    // The walk writes into the caller's vector, so it is emptied to let the next result stand
    // alone.
    subtree.clear();
    tree.subtree_children_first(c(3), subtree);
    EXPECT_EQ(names(subtree), "C3");

    EXPECT_TRUE(tree.is_inside_any(c(2), {f(1)}));
    EXPECT_TRUE(tree.is_inside_any(c(2), {f(2)}));
    // An entry isn't inside itself, for a clip here and for a folder on the next line.
    EXPECT_FALSE(tree.is_inside_any(c(2), {c(2)}));
    EXPECT_FALSE(tree.is_inside_any(f(1), {f(1)}));
    EXPECT_FALSE(tree.is_inside_any(c(3), {f(1), f(2)}));
    EXPECT_TRUE(tree.is_inside_any(f(2), {f(1)}));

    // The top level lies within no folder. A folder does count as within itself, which matches the
    // moves refused above: F1 may go neither into F1 nor into F2.
    EXPECT_FALSE(tree.parent_is_within(std::nullopt, folder(1)));
    EXPECT_TRUE(tree.parent_is_within(folder(1), folder(1)));
    EXPECT_TRUE(tree.parent_is_within(folder(2), folder(1)));
    EXPECT_FALSE(tree.parent_is_within(folder(1), folder(2)));

    EXPECT_EQ(tree.locate(c(2)), (TreePlace{folder(2), 0}));
    EXPECT_EQ(tree.locate(c(9)), std::nullopt);
    // A missing folder gives nullopt, which is distinct from the empty list of a folder without
    // entries.
    EXPECT_EQ(tree.children(folder(9)), std::nullopt);
    EXPECT_TRUE(tree.is_placed(clip(1)));
    EXPECT_FALSE(tree.is_placed(clip(9)));
}

// Compares whole strings, so any change to the wording or the punctuation of these texts has to be
// made here too.
TEST(ClipTree, ErrorTextsAndDebugForms)
{
    using Check = ClipTreeCheckError;
    // Shared by all rows, which is why the folders below use id_of<FolderId>(1) directly:
    // folder(1) would print 81 in place of 01.
    const std::string id = "01010101-0101-0101-0101-010101010101";
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(1);
    // A bare identifier without a clip or folder type, so its debug form has no type name around
    // it.
    base::Uuid row(bytes);
    struct Case
    {
        Check error;
        std::string text;
        std::string debug;
    };
    const Case cases[] = {
        {Check{Check::ClipPlacedTwice{clip(1)}}, "clip " + id + " is placed more than once",
         "ClipPlacedTwice { clip: ClipId(" + id + ") }"},
        {Check{Check::FolderPlacedTwice{id_of<FolderId>(1)}},
         "folder " + id + " is placed more than once, or inside itself",
         "FolderPlacedTwice { folder: FolderId(" + id + ") }"},
        {Check{Check::MissingRow{row}}, "a folder lists row " + id + ", which doesn't exist",
         "MissingRow { row: " + id + " }"},
        {Check{Check::UnreachableRow{row}}, "row " + id + " isn't inside any folder",
         "UnreachableRow { row: " + id + " }"},
        {Check{Check::FolderNestedTooDeep{id_of<FolderId>(1)}},
         "folder " + id + " is nested deeper than a project can hold",
         "FolderNestedTooDeep { folder: FolderId(" + id + ") }"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.debug);
    }
    // Plain enum values print as their name in capitalised words, with no fields.
    EXPECT_EQ(debug_text(TreeInsertError::index_out_or_bounds), "IndexOutOrBounds");
    EXPECT_EQ(debug_text(TreeInsertError::clip_already_placed), "ClipAlreadyPlaced");
    EXPECT_EQ(debug_text(TreeMoveError::folder_into_itself), "FolderIntoItself");
    EXPECT_EQ(debug_text(TreeRemoveFolderError::folder_not_empty), "FolderNotEmpty");
    // The bytes are 0x80 + 1 = 0x81, and the text names both the kind of entry and the type of its
    // id.
    EXPECT_EQ(debug_text(f(1)), "Folder(FolderId(81818181-8181-8181-8181-818181818181))");
    // The multi-line form puts the field on its own line, indented by four spaces and followed by
    // a comma.
    EXPECT_EQ(debug_text_multi_line(Check{Check::MissingRow{row}}), "MissingRow {\n    row: " + id + ",\n}");
}

} // namespace document_tree_clip_tree_test
