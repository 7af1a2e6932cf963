// Recording, replaying, stepping and clearing the undo history, and the report of a history that diverged.

#include "backend/src/workspace/project/history.h"

#include "backend/src/workspace/project/messages.h"
#include "backend/src/workspace/project/project.h"
#include "base/src/log.h"
#include "base/src/stop.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace backend::workspace::project
{

namespace
{

namespace cd = corvane::document;
using document::DocumentChange;
using document::DocumentEdit;
using document::EditOutcome;

// Keeps the order in which the changes were made. The source keeps its size but holds moved-from
// elements, so callers must not read it afterwards.
void append_changes(std::vector<DocumentChange>& to, std::vector<DocumentChange>& changes)
{
    std::move(changes.begin(), changes.end(), std::back_inserter(to));
}

// What the user reads first in every divergence text.
std::string what_failed(const FailedOperation& operation)
{
    if (const auto* undo = std::get_if<FailedOperation::Undo>(&operation.value))
        return messages::fill(messages::undoing, undo->label);
    if (const auto* redo = std::get_if<FailedOperation::Redo>(&operation.value))
        return messages::fill(messages::redoing, redo->label);
    // With undo and redo ruled out, the operation has to be an edit; std::get throws on another
    // kind, so a new kind of operation needs its own branch above.
    return messages::fill(messages::editing, std::get<FailedOperation::Edit>(operation.value).label);
}

// Only a failed edit carries an error of its own. For an undo or redo the text is empty, and the
// cause in the ReplayFailure has to explain the failure.
std::string why_failed(const FailedOperation& operation)
{
    if (const auto* edit = std::get_if<FailedOperation::Edit>(&operation.value))
        return messages::fill(messages::failed_with, edit->error.message());
    return {};
}

// What may remain of an operation that could not be put back.
std::string part_left(const FailedOperation& operation)
{
    if (std::holds_alternative<FailedOperation::Undo>(operation.value))
        return std::string(messages::part_of_undo);
    if (std::holds_alternative<FailedOperation::Redo>(operation.value))
        return std::string(messages::part_of_redo);
    return messages::fill(messages::part_of, std::get<FailedOperation::Edit>(operation.value).label);
}

} // namespace

// Applies one edit of a group and remembers how to undo it. A refusal returns the error but does
// not roll back the edits applied before it: their inverses stay in the recorder, in the order
// that replay_backwards expects.
std::optional<document::EditError> EditRecorder::apply(DocumentEdit edit)
{
    EditOutcome outcome = document::apply_document_entry(document, std::move(edit));
    if (auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value))
    {
        // Inverses are kept in the order of applying, oldest first. Edits A then B give A', B';
        // record_entry reverses them, since B' has to run before A'.
        inverses.push_back(std::move(applied->inverse));
        append_changes(changes, applied->changes);
    }
    else if (auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value))
        return std::move(refused->error);
    // Also reached when the edit changed nothing. No inverse is stored then, because an inverse
    // that changes nothing counts as divergence when replayed.
    return std::nullopt;
}

std::string ReplayFailure::message() const
{
    return std::string(messages::history_cleared) + std::string(std::holds_alternative<ChangedNothing>(cause)
                                                                    ? messages::inverse_changed_nothing
                                                                    : messages::rollback_failed);
}

// Runs the edits from last to first and returns what would redo them. The caller passes the
// changes it has already made, and a failure returns them with those of the replay added, since
// edits replayed before the failure stay applied. On success the changes are dropped.
base::Result<std::vector<DocumentEdit>, ReplayFailure>
replay_backwards(cd::Document& document, std::vector<DocumentEdit> edits, std::vector<DocumentChange> changes)
{
    std::vector<DocumentEdit> inverses;
    inverses.reserve(edits.size());
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
    {
        EditOutcome outcome = document::apply_document_entry(document, std::move(*edit));
        if (auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value))
        {
            append_changes(changes, applied->changes);
            inverses.push_back(std::move(applied->inverse));
        }
        else if (auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value))
            return base::fail(ReplayFailure{std::move(changes), std::move(refused->error)});
        else
            return base::fail(ReplayFailure{std::move(changes), ReplayFailure::ChangedNothing{}});
    }
    // Running A', B' backwards collects B, then A; reversing gives A, B, the order in which they
    // must be applied again.
    std::reverse(inverses.begin(), inverses.end());
    return inverses;
}

// Expects the inverses in the order they were recorded. An empty list would still add an entry and
// clear the redo side.
void record_entry(Project& project, std::string label, std::vector<DocumentEdit> inverses)
{
    std::reverse(inverses.begin(), inverses.end());
    const std::uint64_t id = project.next_id;
    ++project.next_id;
    project.undo.push_back(HistoryEntry{std::move(label), std::move(inverses), id});
    // The redo entries were made against the state before this edit and may no longer apply.
    project.redo.clear();
}

std::uint64_t clear_history(Project& project)
{
    project.undo.clear();
    project.redo.clear();
    // The base gets an unused id: with next_id at 9, base_id becomes 9 and next_id 10. Reusing an
    // old id could make the state match saved_id by accident.
    project.base_id = project.next_id;
    ++project.next_id;
    return project.base_id;
}

StepOutcome step_history(Project& project, StepDirection direction)
{
    std::vector<HistoryEntry>& source = direction == StepDirection::undo ? project.undo : project.redo;
    std::vector<HistoryEntry>& target = direction == StepDirection::undo ? project.redo : project.undo;
    if (source.empty())
        return {StepOutcome::NothingToStep{}};
    // The entry leaves its stack before its edits run, so a refusal has to push it back.
    HistoryEntry entry = std::move(source.back());
    source.pop_back();

    std::vector<DocumentEdit> inverses;
    std::vector<DocumentChange> changes;
    for (std::size_t at = 0; at < entry.edits.size(); ++at)
    {
        EditOutcome outcome = document::apply_document_entry(project.document, std::move(entry.edits[at]));
        if (auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value))
        {
            inverses.push_back(std::move(applied->inverse));
            append_changes(changes, applied->changes);
            continue;
        }
        // Undoes the edits of this entry that did apply. If the first one failed, the list is
        // empty and this succeeds without touching the document.
        auto put_back = replay_backwards(project.document, std::move(inverses), std::move(changes));
        if (auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value))
        {
            if (!put_back.ok())
            {
                clear_history(project);
                return {StepOutcome::StepDiverged{std::move(put_back).error()}};
            }
            // The entry goes back whole: what redoes the put-back edits, the refused edit, the rest.
            std::vector<DocumentEdit> edits = std::move(put_back).value();
            // With edits A, B, C and B refused, at is 1: put_back gives A, then come B as handed
            // back by the refusal and C from position 2. The entry keeps its label and id, so the
            // step can be tried again.
            edits.push_back(std::move(refused->edit));
            std::move(entry.edits.begin() + static_cast<std::ptrdiff_t>(at) + 1, entry.edits.end(),
                      std::back_inserter(edits));
            source.push_back(HistoryEntry{std::move(entry.label), std::move(edits), entry.id});
            return {StepOutcome::StepRefused{std::move(refused->error)}};
        }
        // An inverse that changes nothing means the history no longer describes the document.
        clear_history(project);
        // Absent changes mean that the document was put back; report_divergence chooses its
        // message by this.
        ReplayFailure failure{std::nullopt, ReplayFailure::ChangedNothing{}};
        if (!put_back.ok())
            failure.changes = std::move(put_back).error().changes;
        return {StepOutcome::StepDiverged{std::move(failure)}};
    }
    // The inverses were collected in the order of applying, and the opposite step must run the
    // last one first.
    std::reverse(inverses.begin(), inverses.end());
    target.push_back(HistoryEntry{std::move(entry.label), std::move(inverses), entry.id});
    return {StepOutcome::Stepped{std::move(changes)}};
}

// The label must be present, as the checks guard the dereferences.
FailedOperation failed_step(StepDirection direction, std::optional<std::string> label)
{
    if (direction == StepDirection::undo)
    {
        base::check(label.has_value(), messages::undo_label_missing);
        return {FailedOperation::Undo{std::move(*label)}};
    }
    base::check(label.has_value(), messages::redo_label_missing);
    return {FailedOperation::Redo{std::move(*label)}};
}

// The history must already be cleared, as step_history does before it returns StepDiverged,
// because current_id() is read here as the new id. id_before is the id from before the clearing.
std::vector<ProjectChange> report_divergence(Project& project, FailedOperation operation,
                                             std::uint64_t id_before, ReplayFailure failure)
{
    const std::string what = what_failed(operation);
    const std::string reason = why_failed(operation);
    if (const auto* error = std::get_if<document::EditError>(&failure.cause))
        base::log::error(messages::log_target, messages::fill(messages::divergence_refused_line, what, reason,
                                                              failure.message(), error->message()));
    else
        base::log::error(messages::log_target, messages::fill(messages::divergence_unchanged_line, what,
                                                              reason, failure.message()));

    std::string message;
    if (!failure.changes)
    {
        message = messages::fill(messages::diverged_put_back, what);
        // The document is as it was, so a project that was clean stays clean under its new base id.
        if (id_before == project.saved_id)
            project.saved_id = project.current_id();
    }
    else
        // The saved id stays behind: what remains must not pass for the saved state.
        message = messages::fill(messages::diverged_not_put_back, what, part_left(operation));

    // Moves the changes out, so this has to follow the test of failure.changes above. A document
    // that was put back passes an empty list.
    std::vector<ProjectChange> changes =
        project.rebuild(std::move(failure.changes).value_or(std::vector<DocumentChange>{}));
    changes.push_back(ProjectChange{ProjectChange::HistoryDiverged{std::move(message)}});
    return changes;
}

} // namespace backend::workspace::project
