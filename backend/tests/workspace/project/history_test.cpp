// The undo history of a project over the edit fixture document: ids, dirtiness and both lists over
// sequences of edits, saves, undos and redos; labelled groups recording only what changed and putting back
// what a refusal interrupted; an entry whose edit is refused on undo coming back whole; and the divergences
// (an inverse changing nothing, a put-back refused) clearing the history with their messages, log lines and
// saved ids.

#include "backend/src/workspace/project/history.h"
#include "backend/src/workspace/project/project.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace workspace_project_history_test
{

using namespace backend::workspace::project;
using namespace document_edit_fixture;
using backend::workspace::project::PlannedEdit;
using document::DocumentChange;
using document::DocumentEdit;
using document::EditOutcome;
using project_support::remove_folder;
using project_support::set_description;
using project_support::set_name;
using project_support::set_tempo;
using project_support::unsaved_project;

// Wraps a single edit as a plan without a label; its entry takes the label the edit itself
// provides, such as "Rename Project".
PlannedEdit one(DocumentEdit edit)
{
    return PlannedEdit{PlannedEdit::One{std::move(edit)}};
}

// Appends the edits in argument order by moving them. An initializer list would have to copy each
// one.
template <class... Edits> std::vector<DocumentEdit> edits(Edits... each)
{
    std::vector<DocumentEdit> list;
    (list.push_back(std::move(each)), ...);
    return list;
}

// The edits run in the order given, and the label becomes that of the one history entry the group
// leaves.
template <class... Edits> PlannedEdit group(std::string label, Edits... each)
{
    return PlannedEdit{PlannedEdit::Group{std::move(label), edits(std::move(each)...)}};
}

// No folder in the fixture has this id, so removing it is an edit that is refused wherever it
// stands in a group or entry.
const cd::FolderId missing_folder = ids::id<cd::FolderId>(0x99);

// The refusal the document layer gives for an edit on the fixture document, for the texts that carry it.
document::EditError refusal_of(DocumentEdit edit, cd::Document document = edit_document())
{
    // Works on its own copy of the document, so the caller's stays as it was. If the edit is not
    // refused after all, std::get throws and the test fails here instead of comparing with a wrong
    // text.
    EditOutcome outcome = document::apply_document_entry(document, std::move(edit));
    return std::get<EditOutcome::Refused>(std::move(outcome.value)).error;
}

// The fixture document holding a tempo its edits refuse, so that putting back a tempo change fails.
cd::Document document_with_tempo_10()
{
    cd::Document document = edit_document();
    // Written straight into the values, since an edit asking for 10 would be refused. Changing the
    // tempo from here still works, but its inverse asks for 10 again and cannot be applied.
    document.context_values.insert_or_assign(cd::clip::context::ContextKind::tempo,
                                             cd::ScalarValue::decimal(10.0f));
    return document;
}

using Labelled = std::vector<std::pair<std::uint64_t, std::string>>;

// Reduces a history list to ids and labels, so that the expected lists can be written out by hand.
// The order is kept: the last element is the one the next step takes.
Labelled labelled(const std::vector<HistoryEntry>& list)
{
    Labelled out;
    for (const HistoryEntry& entry : list)
        out.emplace_back(entry.id, entry.label);
    return out;
}

enum class Op
{
    rename,
    describe,
    rename_to_same,
    save,
    undo,
    redo,
};

// One operation and the whole state expected after it, so each line of a case can be read without
// working through the lines before.
struct IdStep
{
    Op op;
    // The id of the newest entry on the undo list, or 0 while nothing has been done. It names the
    // state of the document, so returning to a state also returns to its id.
    std::uint64_t current;
    bool dirty;
    Labelled undo;
    Labelled redo;
};

// The steps run on one project, each continuing from where the last one left it.
struct IdCase
{
    std::string name;
    std::vector<IdStep> steps;
};

// The labels that single edits get by themselves. They are written out here, so a change of
// wording has to be made in both places.
const std::string rename_label = "Rename Project";
const std::string describe_label = "Edit Description";

class HistoryIds : public testing::TestWithParam<IdCase>
{
};

TEST_P(HistoryIds, NameTheStateAndTellIfItIsSaved)
{
    Project project = unsaved_project(edit_document());
    // A new project is at id 0 and counts as clean, though it has never been saved.
    EXPECT_EQ(project.current_id(), 0u);
    EXPECT_FALSE(project.is_dirty());
    // Counts up so that each text is new: "text 1", then "text 2". A repeated text could change
    // nothing, and then no entry would be made.
    int made = 0;
    for (const IdStep& step : GetParam().steps)
    {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(step.op));
        switch (step.op)
        {
        case Op::rename:
        case Op::describe:
        {
            const std::string text = "text " + std::to_string(++made);
            ProjectOutcome outcome =
                project.apply_with_undo(one(step.op == Op::rename ? set_name(text) : set_description(text)));
            ASSERT_TRUE(outcome.ok());
            ASSERT_TRUE(outcome->has_value());
            break;
        }
        case Op::rename_to_same:
        {
            // Success without a value is the sign of an edit that changed nothing. No id is used,
            // and a redo list that was there survives.
            ProjectOutcome outcome = project.apply_with_undo(one(set_name(project.document.name)));
            ASSERT_TRUE(outcome.ok());
            EXPECT_FALSE(outcome->has_value());
            break;
        }
        case Op::save:
            // Stands in for a save: being clean depends only on the saved id matching the current
            // one, so no file is needed.
            project.saved_id = project.current_id();
            break;
        case Op::undo:
        case Op::redo:
        {
            StepOutcome outcome =
                step_history(project, step.op == Op::undo ? StepDirection::undo : StepDirection::redo);
            EXPECT_TRUE(std::holds_alternative<StepOutcome::Stepped>(outcome.value));
            break;
        }
        }
        // All four values are checked after each step, because an id may be right while an entry
        // sits on the wrong list.
        EXPECT_EQ(project.current_id(), step.current);
        EXPECT_EQ(project.is_dirty(), step.dirty);
        EXPECT_EQ(labelled(project.undo), step.undo);
        EXPECT_EQ(labelled(project.redo), step.redo);
    }
}

// The second case shows why ids are not reused: the edit made after undoing entry 1 gets 2, so a
// state saved as 1 could not be mistaken for the new one. In the last case the save is at 2, so
// ids 1 and 0 are dirty, and the second redo makes the project clean again.
INSTANTIATE_TEST_SUITE_P(Sequences, HistoryIds,
                         testing::ValuesIn(std::vector<IdCase>{
                             {"EditSaveUndoRedo",
                              {{Op::rename, 1, true, {{1, rename_label}}, {}},
                               {Op::save, 1, false, {{1, rename_label}}, {}},
                               {Op::undo, 0, true, {}, {{1, rename_label}}},
                               {Op::redo, 1, false, {{1, rename_label}}, {}}}},
                             {"NewEditAfterUndoDropsTheRedo",
                              {{Op::rename, 1, true, {{1, rename_label}}, {}},
                               {Op::undo, 0, false, {}, {{1, rename_label}}},
                               {Op::describe, 2, true, {{2, describe_label}}, {}},
                               {Op::undo, 0, false, {}, {{2, describe_label}}}}},
                             {"UnchangedEditKeepsTheRedo",
                              {{Op::rename, 1, true, {{1, rename_label}}, {}},
                               {Op::undo, 0, false, {}, {{1, rename_label}}},
                               {Op::rename_to_same, 0, false, {}, {{1, rename_label}}},
                               {Op::redo, 1, true, {{1, rename_label}}, {}}}},
                             {"UndoingPastTheSavePoint",
                              {{Op::rename, 1, true, {{1, rename_label}}, {}},
                               {Op::describe, 2, true, {{1, rename_label}, {2, describe_label}}, {}},
                               {Op::save, 2, false, {{1, rename_label}, {2, describe_label}}, {}},
                               {Op::undo, 1, true, {{1, rename_label}}, {{2, describe_label}}},
                               {Op::undo, 0, true, {}, {{2, describe_label}, {1, rename_label}}},
                               {Op::redo, 1, true, {{1, rename_label}}, {{2, describe_label}}},
                               {Op::redo, 2, false, {{1, rename_label}, {2, describe_label}}, {}}}},
                         }),
                         [](const testing::TestParamInfo<IdCase>& info) { return info.param.name; });

// Stepping an empty list is an ordinary answer and not an error, in both directions, and leaves
// the document alone.
TEST(StepHistory, AnEmptyListHasNothingToStep)
{
    Project project = unsaved_project(edit_document());
    EXPECT_EQ(step_history(project, StepDirection::undo), StepOutcome{StepOutcome::NothingToStep{}});
    EXPECT_EQ(step_history(project, StepDirection::redo), StepOutcome{StepOutcome::NothingToStep{}});
    EXPECT_EQ(project.document, edit_document());
}

TEST(ApplyWithUndo, AnAppliedEditAnswersItsRebuild)
{
    Project project = unsaved_project(edit_document());
    ProjectOutcome renamed = project.apply_with_undo(one(set_name("Song")));
    ASSERT_TRUE(renamed.ok());
    // A rename affects only the document, so a single change is reported, carrying the id of the
    // new entry, and no build.
    EXPECT_EQ(*renamed, (std::vector<ProjectChange>{{ProjectChange::DocumentChanged{
                            {DocumentChange{DocumentChange::NameChanged{"Song"}}}, 1}}}));
    // A tempo change compiles, and the build made is reported.
    ProjectOutcome retimed = project.apply_with_undo(one(set_tempo(90.0f)));
    ASSERT_TRUE(retimed.ok());
    // The order is part of the contract: first what changed in the document, then the build that
    // followed from it.
    EXPECT_EQ(
        *retimed,
        (std::vector<ProjectChange>{
            {ProjectChange::DocumentChanged{
                {DocumentChange{DocumentChange::ContextValueChanged{cd::ScalarValue::decimal(90.0f)}}}, 2}},
            {ProjectChange::BuildChanged{}}}));
    // Only the tempo edit counts here; the rename before it reported no build.
    EXPECT_EQ(project.build.generation, 1u);
}

TEST(ApplyWithUndo, GroupsRecordOnlyWhatChanged)
{
    Project project = unsaved_project(edit_document());
    const std::string name = project.document.name;
    const std::string description = project.document.description;
    // Both edits ask for the values the document already has. A group in which nothing changes
    // leaves no entry, even though it has a label.
    ProjectOutcome nothing =
        project.apply_with_undo(group("Tidy", set_name(name), set_description(description)));
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(nothing->has_value());
    EXPECT_TRUE(project.undo.empty());

    ProjectOutcome some = project.apply_with_undo(group("Tidy", set_name(name), set_description("Loud")));
    ASSERT_TRUE(some.ok());
    ASSERT_TRUE(some->has_value());
    ASSERT_EQ(project.undo.size(), 1u);
    // The entry holds the inverse of the description alone, with the old text, because the name
    // was set to what it already was. Its id is 1, as the first group used none.
    EXPECT_EQ(project.undo.back(), (HistoryEntry{"Tidy", edits(set_description(description)), 1}));
}

// A refused edit puts the group's earlier edits back, newest first, and leaves the history as it was, the
// redo list included.
TEST(ApplyWithUndo, ARefusedEditLeavesDocumentAndHistoryAsTheyWere)
{
    // The setup leaves entry 1 to undo and entry 2 to redo, so that a disturbance of either list
    // would be seen.
    Project project = unsaved_project(edit_document());
    ASSERT_TRUE(project.apply_with_undo(one(set_name("Song"))).ok());
    ASSERT_TRUE(project.apply_with_undo(one(set_description("Loud"))).ok());
    ASSERT_TRUE(
        std::holds_alternative<StepOutcome::Stepped>(step_history(project, StepDirection::undo).value));
    const cd::Document before = project.document;
    const Labelled undo_before = labelled(project.undo);
    const Labelled redo_before = labelled(project.redo);

    // Worked out on an untouched fixture, where the folder has entries too, so the error is the
    // same one the project should give.
    const document::EditError not_empty = refusal_of(remove_folder(ids::drums));
    // The name and the tempo are applied before the third edit is refused, so both have to be put
    // back. The description comes after the refusal and is never reached.
    ProjectOutcome grouped = project.apply_with_undo(group(
        "Tidy", set_name("Other"), set_tempo(90.0f), remove_folder(ids::drums), set_description("Never")));
    ASSERT_FALSE(grouped.ok());
    EXPECT_EQ(grouped.error(), ProjectError{ProjectError::Edit{not_empty}});
    EXPECT_EQ(grouped.error().message(),
              "Failed to edit document: Failed to remove a folder: Folder isn't empty");

    // A single refused edit gives the same error as one inside a group. It also runs on the
    // document the group's put-back left behind.
    ProjectOutcome single = project.apply_with_undo(one(remove_folder(ids::drums)));
    ASSERT_FALSE(single.ok());
    EXPECT_EQ(single.error(), ProjectError{ProjectError::Edit{not_empty}});

    // Comparing whole documents shows that both the name and the tempo are back, not just that the
    // refused edit did nothing.
    EXPECT_EQ(project.document, before);
    EXPECT_EQ(labelled(project.undo), undo_before);
    EXPECT_EQ(labelled(project.redo), redo_before);
    // Entry 1 is still the newest, so the refused plans have not moved the project to another
    // state.
    EXPECT_EQ(project.current_id(), 1u);
}

// Undoing an entry of three edits whose second is refused: the first is applied and put back, and the entry
// goes back to the undo list as the put-back's result, the refused edit and the third, under its label and
// id.
TEST(StepHistory, ARefusedEditPutsTheEntryBackWhole)
{
    Project project = unsaved_project(edit_document());
    const cd::FolderId added = ids::id<cd::FolderId>(0x92);
    const std::string description = project.document.description;
    const std::string name = project.document.name;
    // All three edits apply and become one entry with id 1, under the label of the group.
    ASSERT_TRUE(project
                    .apply_with_undo(group("Three", set_name("X"),
                                           DocumentEdit{DocumentEdit::InsertFolder{added, "New", {}}},
                                           set_description("D")))
                    .ok());
    // The inverses stand in reverse order: the description was set last, so it is undone first,
    // then the folder is removed, and the old name comes back at the end.
    const HistoryEntry recorded{"Three",
                                edits(set_description(description), remove_folder(added), set_name(name)), 1};
    ASSERT_EQ(project.undo.back(), recorded);

    // Behind the history's back, the new folder gets an entry, so that removing it is refused.
    EditOutcome moved = document::apply_document_entry(
        project.document,
        DocumentEdit{DocumentEdit::MoveEntry{cd::tree::ClipTreeEntry::clip(ids::lead), added, std::nullopt}});
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Applied>(moved.value));
    // Taken after the clip was moved, since this is the state that the refused undo has to return
    // to.
    const cd::Document before = project.document;

    // Worked out on the current document, because the fixture has no such folder and would refuse
    // the removal for another reason.
    const document::EditError not_empty = refusal_of(remove_folder(added), before);
    EXPECT_EQ(step_history(project, StepDirection::undo), StepOutcome{StepOutcome::StepRefused{not_empty}});
    EXPECT_EQ(project.document, before);
    ASSERT_EQ(project.undo.size(), 1u);
    // Putting the description back yields an inverse of its own, which must equal the one
    // originally recorded. Comparing the whole entry also covers the order of the edits, the label
    // and the id.
    EXPECT_EQ(project.undo.back(), recorded);
    // The entry has not crossed over: after a refused undo it can be tried again from the undo
    // list.
    EXPECT_TRUE(project.redo.empty());
    EXPECT_EQ(project.current_id(), 1u);
}

// A step that fails in a way a matching history never would, and what the user, the log and the
// project should show for it.
struct DivergenceCase
{
    std::string name;
    StepDirection direction;
    // Whether the saved id equals the current one before the step, which decides if a complete
    // put-back ends clean.
    bool clean_before;
    // The entry's edits, on the fixture document with a tempo of 10.
    std::function<std::vector<DocumentEdit>()> entry;
    // Whether the edits already applied could be taken back. If so, the document is as before and
    // only the history is lost; if not, part of the step remains in it.
    bool put_back;
    std::string message;
    std::string log_line;
    bool dirty_after;
};

// The two causes as the log states them. Each case puts the name of the step in front, and for a
// refused put-back the error text follows.
const std::string cleared_unchanged =
    "The undo history no longer matches and was cleared: an inverse changed nothing";
const std::string cleared_refused =
    "The undo history no longer matches and was cleared: rolling back a failed change failed";

// Takes the text from the document layer itself, so the expected log line follows if that error is
// worded differently.
std::string tempo_10_refused()
{
    return refusal_of(set_tempo(10.0f)).message();
}

// With two renames to "A", the first applies and the second changes nothing, which an inverse
// should never do, so the step diverges and the first is put back. In the refused cases the tempo
// goes from 10 to 140 and cannot return. The last case has both causes, and its log line names the
// first: the inverse that changed nothing.
std::vector<DivergenceCase> divergence_cases()
{
    // The shared end of the message for steps that were taken back in full; the refused cases have
    // another text, which asks the user to check the project.
    const std::string put_back_message =
        " failed in a way Corvane didn't expect, so the undo history was cleared. Your project is as it was "
        "before. This is a bug in Corvane; please report it.";
    return {
        {"UndoChangingNothingKeepsCleanClean", StepDirection::undo, true,
         [] { return edits(set_name("A"), set_name("A")); }, true, "Undoing “Label”" + put_back_message,
         "Undoing “Label”: " + cleared_unchanged, false},
        {"UndoChangingNothingKeepsDirtyDirty", StepDirection::undo, false,
         [] { return edits(set_name("A"), set_name("A")); }, true, "Undoing “Label”" + put_back_message,
         "Undoing “Label”: " + cleared_unchanged, true},
        {"RedoChangingNothing", StepDirection::redo, true, [] { return edits(set_name("A"), set_name("A")); },
         true, "Redoing “Label”" + put_back_message, "Redoing “Label”: " + cleared_unchanged, false},
        // The tempo's put-back asks for 10, which the edit refuses.
        {"RedoWhosePutBackIsRefused", StepDirection::redo, true,
         [] { return edits(set_tempo(140.0f), remove_folder(missing_folder)); }, false,
         "Redoing “Label” failed, and putting the project back failed too, so the undo history was cleared. "
         "Part of the redo may still be in your project; check it before you save. This is a bug in Corvane; "
         "please report it.",
         "Redoing “Label”: " + cleared_refused + ": " + tempo_10_refused(), true},
        {"UndoChangingNothingWhosePutBackIsRefused", StepDirection::undo, true,
         [] { return edits(set_tempo(140.0f), set_name("A"), set_name("A")); }, false,
         "Undoing “Label” failed, and putting the project back failed too, so the undo history was cleared. "
         "Part of the undo may still be in your project; check it before you save. This is a bug in Corvane; "
         "please report it.",
         "Undoing “Label”: " + cleared_unchanged, true},
    };
}

class Divergence : public testing::TestWithParam<DivergenceCase>
{
};

// The operation that diverged reports as a project request would: the step, then the report with the label
// copied before it and the current id before it.
TEST_P(Divergence, ClearsTheHistoryWithItsMessageAndSavedId)
{
    const DivergenceCase& test = GetParam();
    Project project = unsaved_project(document_with_tempo_10());
    // An entry that is not the one stepped, to show that the whole history is cleared. In the redo
    // cases it also gives the project a current id of 1.
    project.undo.push_back(HistoryEntry{"Older", edits(set_description("Older")), 1});
    // A reference, so that the entry below lands on the list this step will take from.
    std::vector<HistoryEntry>& stepped = test.direction == StepDirection::undo ? project.undo : project.redo;
    stepped.push_back(HistoryEntry{"Label", test.entry(), 2});
    // The entries were placed by hand and took no ids from the project, so the counter is moved
    // past 1 and 2 to keep ids unique.
    project.next_id = 3;
    // The current id is 2 for an undo and 1 for a redo. Zero matches neither, so it makes the
    // project dirty.
    project.saved_id = test.clean_before ? project.current_id() : 0;
    // Read before the step, because clearing the lists removes the entry it comes from. The report
    // needs it to tell whether the project was clean.
    const std::uint64_t id_before = project.current_id();
    const cd::Document before = project.document;

    StepOutcome outcome = step_history(project, test.direction);
    auto* diverged = std::get_if<StepOutcome::StepDiverged>(&outcome.value);
    ASSERT_NE(diverged, nullptr);
    // The failure carries changes only when something was left in the document; a complete
    // put-back has nothing to report.
    EXPECT_EQ(diverged->failure.changes.has_value(), !test.put_back);
    EXPECT_TRUE(project.undo.empty());
    EXPECT_TRUE(project.redo.empty());
    // The emptied history starts from a fresh id, 3, which none of the cleared entries had, and
    // the next edit will get 4. An old id thus cannot be taken for the new state.
    EXPECT_EQ(project.base_id, 3u);
    EXPECT_EQ(project.next_id, 4u);
    if (test.put_back)
    {
        EXPECT_EQ(project.document, before);
    }

    // Installed after the step, so the records compared below are those written while reporting.
    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    // The label is a string of its own, since the entry that held it was destroyed when the
    // history was cleared. The failure is moved in and is not read again here.
    const std::vector<ProjectChange> changes = report_divergence(
        project, failed_step(test.direction, std::string("Label")), id_before, std::move(diverged->failure));
    // Both the last and the first element are read below, which needs a list that is not empty.
    ASSERT_FALSE(changes.empty());
    // The message comes last, after any changes to the document and build that it explains.
    EXPECT_EQ(changes.back(), ProjectChange{ProjectChange::HistoryDiverged{test.message}});
    // What the failure changed is rebuilt and reported; a complete put-back reports nothing else.
    EXPECT_EQ(changes.size() == 1, test.put_back);
    if (!test.put_back)
    {
        EXPECT_TRUE(std::holds_alternative<ProjectChange::DocumentChanged>(changes.front().value));
    }
    // A project put back in full keeps the state it had, clean or dirty. One that was only partly
    // put back is dirty even if it was clean before.
    EXPECT_EQ(project.is_dirty(), test.dirty_after);
    // Exactly one record, at error level: the cause is logged once and not again by each stage of
    // the report.
    EXPECT_EQ(sink.records(),
              (std::vector<backend_test::LoggedRecord>{
                  {base::log::Level::error, "vessik::workspace::project", test.log_line, {}}}));
}

INSTANTIATE_TEST_SUITE_P(Steps, Divergence, testing::ValuesIn(divergence_cases()),
                         [](const testing::TestParamInfo<DivergenceCase>& info) { return info.param.name; });

// A group whose refusal cannot be put back: the history is cleared, what remains is rebuilt and reported, and
// the project stays dirty even if it was clean.
TEST(ApplyWithUndo, AGroupWhosePutBackFailsReportsTheDivergence)
{
    // The tempo of 10 is what makes the put-back fail: the group raises it to 140, the missing
    // folder is refused, and the way back to 10 is refused as well.
    Project project = unsaved_project(document_with_tempo_10());
    ASSERT_TRUE(project.apply_with_undo(one(set_name("Song"))).ok());
    // Makes the project clean, so that the dirty state at the end can come only from the
    // divergence.
    project.saved_id = project.current_id();
    const std::string missing = refusal_of(remove_folder(missing_folder)).message();

    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    ProjectOutcome outcome =
        project.apply_with_undo(group("Retune", set_tempo(140.0f), remove_folder(missing_folder)));
    // The outcome counts as a success although the group failed: the document has changed, and the
    // caller has to receive those changes. The failure is told by the last change in the list.
    ASSERT_TRUE(outcome.ok());
    ASSERT_TRUE(outcome->has_value());
    // What is reported is the tempo left at 140. The id is 2, as the rename took 1 and the cleared
    // history starts from the next.
    EXPECT_EQ(
        **outcome,
        (std::vector<ProjectChange>{
            {ProjectChange::DocumentChanged{
                {DocumentChange{DocumentChange::ContextValueChanged{cd::ScalarValue::decimal(140.0f)}}}, 2}},
            {ProjectChange::BuildChanged{}},
            {ProjectChange::HistoryDiverged{
                "“Retune” failed, and putting the project back failed too, so the undo history was cleared. "
                "Part of “Retune” may still be in your project; check it before you save. This is a bug in "
                "Corvane; please report it."}}}));
    EXPECT_TRUE(project.undo.empty());
    EXPECT_TRUE(project.is_dirty());
    // The log line holds both errors: the refusal that stopped the group, and the one met while
    // putting the tempo back.
    EXPECT_EQ(sink.records(), (std::vector<backend_test::LoggedRecord>{
                                  {base::log::Level::error,
                                   "vessik::workspace::project",
                                   "“Retune” failed with “Failed to edit document: " + missing +
                                       "”: " + cleared_refused + ": " + tempo_10_refused(),
                                   {}}}));
}

// The text follows the cause and leaves out the error's own words; the log lines above add those
// after a colon. Here the first failure has no changes and the second an empty list of them.
TEST(ReplayFailure, NamesItsCause)
{
    EXPECT_EQ((ReplayFailure{std::nullopt, ReplayFailure::ChangedNothing{}}.message()), cleared_unchanged);
    EXPECT_EQ(
        (ReplayFailure{std::vector<DocumentChange>{}, refusal_of(remove_folder(missing_folder))}.message()),
        cleared_refused);
}

} // namespace workspace_project_history_test
