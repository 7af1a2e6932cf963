// Nothing is lost: random runs of valid, refused and unchanged edits and groups, undos and redos on the edit
// fixture document. After every operation the document is the state the history says it is in, so no applied
// edit is missing from the history; undoing everything gives back the start and redoing everything the end.

#include "backend/src/workspace/project/history.h"
#include "backend/src/workspace/project/project.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace workspace_project_history_property_test
{

using namespace backend::workspace::project;
using namespace document_edit_fixture;
using backend::workspace::project::PlannedEdit;
using document::ClipEdit;
using document::DocumentEdit;
using project_support::unsaved_project;

// Draws edits of many kinds on the fixture's records and on the folders and clips the run adds, so that
// each may apply, change nothing (a value already held) or be refused (a record gone, a folder not empty, a
// tempo out of range).
class EditSource
{
public:
    // The seed fixes the whole run, so the seed named in a failure can be run again. The engine's
    // numbers are fixed by the standard, but the distribution may map them differently in another
    // standard library.
    explicit EditSource(std::uint32_t seed) : random_(seed) {}

    // The result lies between 0 and count - 1, both included. The count must be at least 1, since
    // 0 - 1 would wrap to the largest size.
    std::size_t pick(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // Each of the eleven kinds is equally likely. The edit is built without looking at the
    // document, which is what lets refused and unchanged edits turn up among the applied ones.
    DocumentEdit edit()
    {
        const std::vector<std::string> texts = {"A", "B", "Night Drive", "A sketch"};
        switch (pick(11))
        {
        case 0:
            return DocumentEdit{DocumentEdit::SetName{texts[pick(texts.size())]}};
        case 1:
            return DocumentEdit{DocumentEdit::SetDescription{texts[pick(texts.size())]}};
        case 2:
        {
            // 15 is refused.
            const float tempi[] = {90.0f, 120.0f, 15.0f};
            return DocumentEdit{DocumentEdit::SetContextValue{cd::clip::context::ContextKind::tempo,
                                                              cd::ScalarValue::decimal(tempi[pick(3)])}};
        }
        case 3:
            return DocumentEdit{DocumentEdit::RenameFolder{folder(), texts[pick(texts.size())]}};
        case 4:
            // The list never shrinks, so its size gives a fresh id each time: with three folders
            // at the start the first is 0x1003, the next 0x1004. The id joins the list before the
            // parent is drawn, so a folder can be drawn as its own parent, and it stays listed if
            // the insert is refused.
            folders_.push_back(ids::id<cd::FolderId>(0x1000 + folders_.size()));
            return DocumentEdit{DocumentEdit::InsertFolder{folders_.back(), "New", {folder(), std::nullopt}}};
        case 5:
            return DocumentEdit{DocumentEdit::RemoveFolder{folder()}};
        case 6:
            return DocumentEdit{
                DocumentEdit::MoveEntry{cd::tree::ClipTreeEntry::clip(clip()), folder(), std::nullopt}};
        case 7:
            return DocumentEdit{DocumentEdit::RemoveClip{clip()}};
        case 8:
        {
            // Numbered like the folders but from 0x2000, so the first new clip is 0x2003 and no id
            // is used twice in a run.
            clips_.push_back(ids::id<cd::ClipId>(0x2000 + clips_.size()));
            return DocumentEdit{DocumentEdit::InsertClip{
                clips_.back(),
                std::make_unique<cd::clip::Clip>(cd::clip::Clip::create(
                    "Fresh", cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{}))),
                {folder(), std::nullopt}}};
        }
        case 9:
        {
            // This edit is always aimed at the lead clip, which an earlier draw may have removed,
            // so it can be refused as well as applied.
            const float hertz[] = {800.0f, 1200.0f, 600.0f};
            return DocumentEdit{DocumentEdit::Clip{
                ids::lead, ClipEdit{ClipEdit::SetInputValue{
                               cd::InputPath{cd::InputPath::DeviceParam{cd::DeviceParamPath{
                                   ids::lead_out, ids::lead_filter, cd::DeviceParamId::checked("cutoff")}}},
                               cd::ScalarValue::decimal(hertz[pick(3)])}}}};
        }
        // Reached for the eleventh value, 10. With only two assets, repeated draws soon ask for
        // one that was already removed.
        default:
            return DocumentEdit{DocumentEdit::RemoveAsset{pick(2) == 0 ? ids::kick_asset : ids::snare_asset}};
        }
    }

    // Two draws in three give a single edit, the rest a group of one to three. A group can
    // therefore be refused halfway, after some of its edits have been applied.
    PlannedEdit planned()
    {
        if (pick(3) != 0)
            return PlannedEdit{PlannedEdit::One{edit()}};
        PlannedEdit::Group group{"Group", {}};
        for (std::size_t n = 1 + pick(3); n > 0; --n)
            group.edits.push_back(edit());
        return PlannedEdit{std::move(group)};
    }

private:
    // May return a folder that was removed or whose insert was refused, since ids are not taken
    // out of the list.
    cd::FolderId folder() { return folders_[pick(folders_.size())]; }
    cd::ClipId clip() { return clips_[pick(clips_.size())]; }

    std::mt19937 random_;
    std::vector<cd::FolderId> folders_ = {ids::drums, ids::kicks, ids::sketches};
    std::vector<cd::ClipId> clips_ = {ids::kick, ids::lead, ids::layers};
};

// Runs the project next to a simple model, a list of document copies and a depth. The undo list
// must be as long as the depth, and the redo list as long as the number of copies beyond it.
TEST(HistoryProperty, UndoAndRedoLoseNothing)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        EditSource source(seed);
        Project project = unsaved_project(edit_document());
        // The document at each depth of the undo list: states[k] after k entries, the rest redoable.
        std::vector<cd::Document> states = {project.document};
        std::size_t depth = 0;
        std::size_t applied = 0;
        for (int operation = 0; operation < 40; ++operation)
        {
            // Four choices in six are edits, one is an undo and one a redo, so the history grows
            // on average but is still walked back and cut off often.
            const std::size_t choice = source.pick(6);
            if (choice < 4)
            {
                ProjectOutcome outcome = project.apply_with_undo(source.planned());
                // A refused plan gives an error and an unchanged one gives no value. Neither
                // touches the model, so the checks below then demand that the project stayed put.
                if (outcome.ok() && outcome->has_value())
                {
                    ++applied;
                    // Drops the copies a new edit makes unreachable. At depth 2 with five copies,
                    // the depth becomes 3, copies 0 to 2 stay and the new document becomes copy 3,
                    // leaving four.
                    states.resize(++depth);
                    states.push_back(project.document);
                    ASSERT_EQ(project.undo.size(), depth);
                    ASSERT_TRUE(project.redo.empty());
                }
            }
            else
            {
                const StepDirection direction = choice == 4 ? StepDirection::undo : StepDirection::redo;
                StepOutcome outcome = step_history(project, direction);
                // An undo needs an entry below the current depth, a redo a copy above it. The
                // answer comes from the model alone, so it checks what the project says it can do.
                const bool can_step =
                    direction == StepDirection::undo ? depth > 0 : depth + 1 < states.size();
                if (!can_step)
                    ASSERT_EQ(outcome, StepOutcome{StepOutcome::NothingToStep{}});
                else
                {
                    ASSERT_TRUE(std::holds_alternative<StepOutcome::Stepped>(outcome.value));
                    depth = direction == StepDirection::undo ? depth - 1 : depth + 1;
                }
            }
            // Checked after each operation, including the refused and unchanged ones, where a
            // half-applied group would show up as a document that differs from its copy.
            ASSERT_EQ(project.undo.size(), depth);
            ASSERT_EQ(project.redo.size(), states.size() - 1 - depth);
            ASSERT_TRUE(project.document == states[depth]) << "operation " << operation;
        }
        // Guards against a seed for which no edit was applied, where the checks would pass without
        // testing much.
        EXPECT_GT(applied, 0u);

        // The random run may stop in the middle of the history. Redoing the rest first makes the
        // copy taken next the newest state and the undo list complete.
        while (depth + 1 < states.size())
        {
            ASSERT_TRUE(std::holds_alternative<StepOutcome::Stepped>(
                step_history(project, StepDirection::redo).value));
            ++depth;
        }
        const cd::Document end = project.document;
        while (!project.undo.empty())
            ASSERT_TRUE(std::holds_alternative<StepOutcome::Stepped>(
                step_history(project, StepDirection::undo).value));
        // Compared with a newly built fixture and not with the first copy, so the start is checked
        // independently of the model.
        EXPECT_TRUE(project.document == edit_document());
        while (!project.redo.empty())
            ASSERT_TRUE(std::holds_alternative<StepOutcome::Stepped>(
                step_history(project, StepDirection::redo).value));
        EXPECT_TRUE(project.document == end);
        // Only an applied plan uses up an id, whether it is one edit or a group; undos, redos,
        // refusals and unchanged plans use none. With 12 applied plans, counting from 1, the next
        // id is 13.
        EXPECT_EQ(project.next_id, 1 + applied);
    }
}

} // namespace workspace_project_history_property_test
