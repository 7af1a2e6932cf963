// The deletions and moves of clip-tree entries on the edit fixture's tree with a folder "Ideas" added at the
// end: each plan's edits in order, applied (the folders found empty, the moved entries where the index
// pointed) and undone to the saved text; then the refusals.

#include "backend/src/planner/tree_arms.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace planner_tree_arms_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace ids = document_edit_fixture::ids;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using cd::tree::ClipTreeEntry;
using cd::tree::TreeMoveError;
using edits::DocumentEdit;
using planning_fixture::group;

// Ideas, Later, Pad and Bass exist only after tree_document() has added them to the edit fixture's
// document. The fifth id, `unplaced`, is kept out of the tree so the refusal cases have a clip
// that cannot be located. The refusal tables build a further id, 0xa6, for a folder that was not
// inserted, so a new entry here must not take that value.
const cd::FolderId ideas = ids::id<cd::FolderId>(0xa1);
const cd::FolderId later = ids::id<cd::FolderId>(0xa2);
const cd::ClipId pad = ids::id<cd::ClipId>(0xa3);
const cd::ClipId bass = ids::id<cd::ClipId>(0xa4);
const cd::ClipId unplaced = ids::id<cd::ClipId>(0xa5);

ClipTreeEntry clip(cd::ClipId id)
{
    return ClipTreeEntry::clip(id);
}

ClipTreeEntry folder(cd::FolderId id)
{
    return ClipTreeEntry::folder(id);
}

// The tree reads:
//   Drums/ { Kicks/ { Kick }, Layers }, Lead, Sketches/ (empty), Ideas/ { Pad, Bass, Later/ (empty) }
cd::Document tree_document()
{
    // The order of the calls matters. Ideas has to exist before anything can name it as parent,
    // and an empty position appends, so Pad, Bass and Later end up at positions 0, 1 and 2 of
    // Ideas. The expected positions in the tables below are counted from that layout. The checks
    // are EXPECT because a function that returns a value cannot use ASSERT.
    cd::Document document = document_edit_fixture::edit_document();
    EXPECT_TRUE(document.clip_tree.insert_folder("Ideas", ideas, {}).ok());
    EXPECT_TRUE(document
                    .place_clip(pad, {ideas, std::nullopt},
                                cd::clip::Clip::create("Pad", corvane_test::sequence_core()))
                    .ok());
    EXPECT_TRUE(document
                    .place_clip(bass, {ideas, std::nullopt},
                                cd::clip::Clip::create("Bass", corvane_test::stack_core()))
                    .ok());
    EXPECT_TRUE(document.clip_tree.insert_folder("Later", later, {ideas, std::nullopt}).ok());
    return document;
}

// Each table row calls this for a tree of its own, because the row's document is later moved out
// and edited; sharing one would let a row see what the row before it did.
planning_fixture::PlanningInputs held_tree()
{
    return {
        tree_document(), backend::settings::Settings{}, std::nullopt, {}, planning_fixture::ScriptedDraws{}};
}

// The plan that removes these entries, in this order.
PlannedEdit removals(const std::vector<ClipTreeEntry>& removed)
{
    // The edits keep the order of the list given, with no sorting or merging, so the caller states
    // the full order the planner must produce. An entry is either a clip or a folder: a null
    // as_clip() means a folder, which is why as_folder() can be dereferenced in the other branch.
    std::vector<DocumentEdit> edits;
    for (const ClipTreeEntry& entry : removed)
        if (const cd::ClipId* id = entry.as_clip())
            edits.push_back(DocumentEdit{DocumentEdit::RemoveClip{*id}});
        else
            edits.push_back(DocumentEdit{DocumentEdit::RemoveFolder{*entry.as_folder()}});
    return group("Delete Items", std::move(edits));
}

// No parent means the top level. A parent the tree cannot list gives an empty list, just as an
// empty folder would; the move table expects at least one entry in the new parent in each row, so
// a lost parent still fails the comparison.
std::vector<ClipTreeEntry> entries_of(const cd::Document& document, std::optional<cd::FolderId> parent)
{
    auto children = document.clip_tree.children(parent);
    if (!children)
        return {};
    return {children->begin(), children->end()};
}

// Applies the plan, which no edit refuses, lets `check` look at the result, and undoes it to the saved text.
void apply_check_undo(cd::Document document, PlannedEdit plan,
                      const std::function<void(const cd::Document&)>& check)
{
    // The text is taken before the plan touches the document, which came in by value and is
    // changed in place. It covers the whole saved document, so the last comparison also catches an
    // undo that puts an entry back in the wrong folder or at the wrong position.
    const std::string before = document_edit_fixture::stored_text(document);
    planning_fixture::AppliedPlan run = planning_fixture::apply_plan(document, std::move(plan));
    // A refusal leaves this helper at once, skipping the check and the undo, but the calling test
    // carries on with its next row. The message is read only when the assertion fails, so an empty
    // refusal is not dereferenced.
    ASSERT_FALSE(run.refusal.has_value()) << run.refusal->message();
    check(document);
    planning_fixture::undo_plan(document, std::move(run.undo));
    EXPECT_EQ(document_edit_fixture::stored_text(document), before);
}

// A deletion expands each folder to its contents, children in tree order and the folder after
// them. Drums becomes Kick, Kicks, Layers, Drums. An entry named both directly and through its
// folder, or named twice, gives one edit, since a second removal would find nothing left to
// remove.
TEST(TreeArms, DeletionRemovesEachEntryOnceContentsBeforeTheirFolder)
{
    struct Case
    {
        const char* name;
        std::vector<ClipTreeEntry> entries;
        // The exact sequence of edits expected, not just the set. In the row naming Bass before
        // Ideas, Pad still comes first because it precedes Bass in the tree; in the row with
        // repeats, Sketches comes before Pad because the top level lists it ahead of Ideas.
        std::vector<ClipTreeEntry> removed;
    };
    const Case cases[] = {
        {"a folder of two clips and an empty subfolder",
         {folder(ideas)},
         {clip(pad), clip(bass), folder(later), folder(ideas)}},
        {"nested folders",
         {folder(ids::drums)},
         {clip(ids::kick), folder(ids::kicks), clip(ids::layers), folder(ids::drums)}},
        {"a folder with one of its own clips, the clip named first",
         {clip(bass), folder(ideas)},
         {clip(pad), clip(bass), folder(later), folder(ideas)}},
        {"a folder, its subfolder and the clip in that, innermost first",
         {clip(ids::kick), folder(ids::kicks), folder(ids::drums)},
         {clip(ids::kick), folder(ids::kicks), clip(ids::layers), folder(ids::drums)}},
        {"repeats, in tree order whatever the request's order",
         {clip(pad), folder(ids::sketches), clip(pad), folder(ids::sketches)},
         {folder(ids::sketches), clip(pad)}},
        {"one clip", {clip(pad)}, {clip(pad)}},
        {"one empty folder", {folder(later)}, {folder(later)}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        planning_fixture::PlanningInputs held = held_tree();
        auto plan = backend::planner::plan(pm::DocumentRemoveEntries{row.entries}, held.inputs());
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        // This comparison is what proves the order and the absence of duplicates. It must come
        // before the plan is moved into the helper. The check after applying looks only for the
        // entries the request named, so a folder's other contents are covered here.
        EXPECT_EQ(*plan, removals(row.removed));

        // Every folder is empty by the time it is removed, so the whole group applies.
        apply_check_undo(std::move(held.document), std::move(*plan),
                         [&](const cd::Document& applied)
                         {
                             for (const ClipTreeEntry& entry : row.entries)
                                 EXPECT_FALSE(applied.clip_tree.locate(entry).has_value());
                         });
    }
}

// One entry that cannot be found refuses the request even when the others are valid, wherever it
// stands in the list: no shortened plan comes back for the rest. Unknown clips and unknown folders
// give the same error, which does not say which entry was at fault.
TEST(TreeArms, DeletionWithAnEntryNotInTheTreeIsRefusedWhole)
{
    struct Case
    {
        const char* name;
        std::vector<ClipTreeEntry> entries;
        // The clip map holds the unplaced clip; the tree still does not place it.
        bool unplaced_clip_held;
    };
    const Case cases[] = {
        {"an unknown clip first", {clip(unplaced), clip(pad)}, false},
        {"an unknown folder last",
         {clip(pad), folder(ids::drums), folder(ids::id<cd::FolderId>(0xa6))},
         false},
        {"a clip the tree does not place", {clip(pad), clip(unplaced)}, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        planning_fixture::PlanningInputs held = held_tree();
        // Writing to the clip map directly skips place_clip, which would also add a tree entry.
        // The row thus shows that the planner looks entries up in the tree and does not settle for
        // a clip being in the map.
        if (row.unplaced_clip_held)
            held.document.clips.emplace(unplaced,
                                        cd::clip::Clip::create("Loose", corvane_test::stack_core()));
        auto plan = backend::planner::plan(pm::DocumentRemoveEntries{row.entries}, held.inputs());
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error(), MutationError{MutationError::UnknownTreeEntry{}});
    }
}

using Moves = std::vector<std::pair<ClipTreeEntry, std::size_t>>;

// The plan that moves each entry into `parent` at its position, in this order.
PlannedEdit moves_into(std::optional<cd::FolderId> parent, const Moves& moves)
{
    // The edits run one after another, so a position counts the parent's entries after the earlier
    // moves and with the moving entry itself taken out. Moving Later and Bass to the front of Pad,
    // Bass, Later puts Bass at 0, giving Bass, Pad, Later, and then Later at 1, giving Bass,
    // Later, Pad.
    std::vector<DocumentEdit> edits;
    for (const auto& [entry, position] : moves)
        edits.push_back(DocumentEdit{DocumentEdit::MoveEntry{entry, parent, position}});
    return group("Move Items", std::move(edits));
}

TEST(TreeArms, MovePutsTheMovedEntriesSideBySideInTreeOrderWhereTheIndexPoints)
{
    struct Case
    {
        const char* name;
        std::vector<ClipTreeEntry> entries;
        std::optional<cd::FolderId> parent;
        // The index counts the new parent's entries as they stand before any move, unlike the
        // planned position. For Pad moving within Pad, Bass, Later, index 2 points in front of
        // Later; once Pad is taken out that place is position 1, so the plan says 1. No index, or
        // 99 in a folder of three, gives position 3 for an entry from elsewhere.
        std::optional<std::uint32_t> index;
        Moves moves;
        // The new parent's entries once applied.
        std::vector<ClipTreeEntry> after;
    };
    // Where an entry next to the index moves as well, the group is placed by a neighbour that
    // stays. With Bass and Lead sent to index 2 of Ideas, Bass is leaving, so the group follows
    // Pad: Lead at 1, then Bass at 2. Lead goes first because the top level lists it before Ideas.
    const Case cases[] = {
        {"forwards within one folder",
         {clip(pad)},
         ideas,
         2,
         {{clip(pad), 1}},
         {clip(bass), clip(pad), folder(later)}},
        {"backwards within one folder",
         {folder(later)},
         ideas,
         1,
         {{folder(later), 1}},
         {clip(pad), folder(later), clip(bass)}},
        {"the last two of a folder to its front",
         {folder(later), clip(bass)},
         ideas,
         0,
         {{clip(bass), 0}, {folder(later), 1}},
         {clip(bass), folder(later), clip(pad)}},
        {"across folders",
         {clip(ids::lead)},
         ideas,
         1,
         {{clip(ids::lead), 1}},
         {clip(pad), clip(ids::lead), clip(bass), folder(later)}},
        {"from two folders to the top level",
         {clip(pad), clip(ids::kick)},
         std::nullopt,
         1,
         {{clip(ids::kick), 1}, {clip(pad), 2}},
         {folder(ids::drums), clip(ids::kick), clip(pad), clip(ids::lead), folder(ids::sketches),
          folder(ideas)}},
        {"without an index, to the end",
         {clip(ids::lead)},
         ideas,
         std::nullopt,
         {{clip(ids::lead), 3}},
         {clip(pad), clip(bass), folder(later), clip(ids::lead)}},
        {"with an index past the end, to the end",
         {clip(ids::lead)},
         ideas,
         99,
         {{clip(ids::lead), 3}},
         {clip(pad), clip(bass), folder(later), clip(ids::lead)}},
        {"the entry before the index moving too: after the one before it that stays",
         {clip(bass), clip(ids::lead)},
         ideas,
         2,
         {{clip(ids::lead), 1}, {clip(bass), 2}},
         {clip(pad), clip(ids::lead), clip(bass), folder(later)}},
        {"entries inside a moved folder travel with it",
         {clip(ids::kick), folder(ids::drums), folder(ids::kicks)},
         std::nullopt,
         std::nullopt,
         {{folder(ids::drums), 3}},
         {clip(ids::lead), folder(ids::sketches), folder(ideas), folder(ids::drums)}},
        {"a repeated entry moves once",
         {clip(pad), clip(pad)},
         ids::sketches,
         std::nullopt,
         {{clip(pad), 0}},
         {clip(pad)}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        planning_fixture::PlanningInputs held = held_tree();
        auto plan = backend::planner::plan(pm::DocumentMoveEntries{row.entries, row.parent, row.index},
                                           held.inputs());
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        EXPECT_EQ(*plan, moves_into(row.parent, row.moves));

        // The whole child list of the new parent is compared, so entries that should have stayed
        // put are checked along with the moved ones. The folders the entries left are covered by
        // the undo's text comparison.
        apply_check_undo(std::move(held.document), std::move(*plan),
                         [&](const cd::Document& applied)
                         { EXPECT_EQ(entries_of(applied, row.parent), row.after); });
    }
}

// A move is refused before any edit is planned, with the reason carried inside the mutation error.
// A folder may not go into itself or into any folder below it: Drums into Kicks would cut both off
// from the top level. A valid entry beside the offending one, such as Pad next to Ideas, does not
// rescue the request.
TEST(TreeArms, MoveRefusalsNameTheirReason)
{
    struct Case
    {
        const char* name;
        pm::DocumentMoveEntries mutation;
        TreeMoveError reason;
    };
    const Case cases[] = {
        {"an entry not in the tree", {{clip(pad), clip(unplaced)}, ideas, 0}, TreeMoveError::entry_not_found},
        {"a new parent that is not a folder of the tree",
         {{clip(pad)}, ids::id<cd::FolderId>(0xa6), 0},
         TreeMoveError::parent_not_found},
        {"a folder into itself", {{clip(pad), folder(ideas)}, ideas, 0}, TreeMoveError::folder_into_itself},
        {"a folder into a folder inside it",
         {{folder(ids::drums)}, ids::kicks, std::nullopt},
         TreeMoveError::folder_into_itself},
        // Checked in this order: an unknown entry is named before the unknown parent.
        {"an unknown entry to an unknown parent",
         {{clip(unplaced)}, ids::id<cd::FolderId>(0xa6), 0},
         TreeMoveError::entry_not_found},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        planning_fixture::PlanningInputs held = held_tree();
        auto plan = backend::planner::plan(row.mutation, held.inputs());
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error(), MutationError{MutationError::TreeMove{row.reason}});
    }
}

} // namespace planner_tree_arms_test
