#pragma once
// The undo history of an open project: the entries that take each change back or redo it, the recorder that
// collects the inverses while a change is applied, the putting back of a change that failed part-way, undo
// and redo, and the clearing of a history that no longer replays. Every entry carries the history id of the
// state it produces, so the newest undo entry names the document's state. State thread, inside the
// workspace's mutation.

#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/project_change.h"
#include "backend/src/workspace/project/project_error.h"
#include "base/src/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace backend::workspace::project
{

struct Project;

// One entry of the undo or redo list: its label, the edits that perform it in list order (on the undo list
// they take the document back, on the redo list they redo it), and its history id. Never without edits.
using HistoryEntry = document::UndoStep;

// Applies the edits of one change and keeps what undoes them, one inverse per edit that changed something.
struct EditRecorder
{
    corvane::document::Document& document;
    // In the order the edits were applied.
    std::vector<document::DocumentEdit> inverses;
    std::vector<document::DocumentChange> changes;

    // The refusal, with the edit dropped; none when the edit was taken, also when it changed nothing and
    // so recorded nothing.
    std::optional<document::EditError> apply(document::DocumentEdit edit);
};

// A replay of recorded edits that stopped before its end.
struct ReplayFailure
{
    struct ChangedNothing
    {
        friend bool operator==(const ChangedNothing&, const ChangedNothing&) = default;
    };

    // What was changed before the failure and while putting it back; none when the document was put back
    // completely.
    std::optional<std::vector<document::DocumentChange>> changes;
    std::variant<document::EditError, ChangedNothing> cause;

    // "The undo history no longer matches and was cleared: an inverse changed nothing", or "…: rolling back a
    // failed change failed".
    std::string message() const;

    friend bool operator==(const ReplayFailure&, const ReplayFailure&) = default;
};

// What was being done when the history diverged.
struct FailedOperation
{
    struct Undo
    {
        std::string label;
    };
    struct Redo
    {
        std::string label;
    };
    // An edit list or a transaction, stopped by `error`.
    struct Edit
    {
        ProjectError error;
        std::string label;
    };

    std::variant<Undo, Redo, Edit> value;
};

enum class StepDirection
{
    undo,
    redo,
};

struct StepOutcome
{
    struct NothingToStep
    {
        friend bool operator==(const NothingToStep&, const NothingToStep&) = default;
    };
    struct Stepped
    {
        std::vector<document::DocumentChange> changes;
        friend bool operator==(const Stepped&, const Stepped&) = default;
    };
    // The entry is back on its list and the document as it was.
    struct StepRefused
    {
        document::EditError error;
        friend bool operator==(const StepRefused&, const StepRefused&) = default;
    };
    // The history has been cleared.
    struct StepDiverged
    {
        ReplayFailure failure;
        friend bool operator==(const StepDiverged&, const StepDiverged&) = default;
    };

    std::variant<NothingToStep, Stepped, StepRefused, StepDiverged> value;

    friend bool operator==(const StepOutcome&, const StepOutcome&) = default;
};

// Applies `edits` last to first, appending their changes to `changes`: the edits that redo what was put
// back, in the order of the edits they answer; or the failure at the first edit refused or changing nothing,
// with every change made so far.
base::Result<std::vector<document::DocumentEdit>, ReplayFailure>
replay_backwards(corvane::document::Document& document, std::vector<document::DocumentEdit> edits,
                 std::vector<document::DocumentChange> changes);

// A new undo entry under the next id, holding the inverses newest first; the redo list is emptied.
void record_entry(Project& project, std::string label, std::vector<document::DocumentEdit> inverses);

// Empties both lists and gives the base a new id, which matches no earlier state; answers it.
std::uint64_t clear_history(Project& project);

// Moves the newest entry of one list to the other, replacing its edits by their inverses and keeping its
// label and id.
StepOutcome step_history(Project& project, StepDirection direction);

// The undo or redo being reported diverged: its entry's label, which was copied before the step, is always
// at hand, or the program stops.
FailedOperation failed_step(StepDirection direction, std::optional<std::string> label);

// Logs the divergence of an operation whose history was already cleared, keeps a clean project clean when
// the document was put back, and answers the rebuild of what the failure changed followed by
// `HistoryDiverged` with the user's message. `id_before` is the current id before the operation.
std::vector<ProjectChange> report_divergence(Project& project, FailedOperation operation,
                                             std::uint64_t id_before, ReplayFailure failure);

} // namespace backend::workspace::project
