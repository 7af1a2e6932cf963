// The one way a request changes an open project: each request's handling inside the frame that reports how
// the project's dirtiness and its undo and redo labels moved.

#include "backend/src/workspace/project/messages.h"
#include "backend/src/workspace/project/project.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/errors.h"

#include <iterator>
#include <type_traits>
#include <utility>

namespace backend::workspace::project
{

namespace
{

namespace cd = corvane::document;

// One `AssetScanChanged` for each asset given, in the order given; an empty input gives an empty
// list.
std::vector<ProjectChange> scan_changes(const std::vector<cd::AssetId>& assets)
{
    std::vector<ProjectChange> changes;
    changes.reserve(assets.size());
    for (const cd::AssetId& asset : assets)
        changes.push_back(ProjectChange{ProjectChange::AssetScanChanged{asset}});
    return changes;
}

ProjectOutcome record_examined(Project& project, const assets::ExaminedFiles& examined)
{
    // Findings the project drops, such as those about assets no longer registered, are not in the
    // answered list, so only scans that changed are reported.
    std::vector<ProjectChange> changes = scan_changes(project.record_examined_assets(examined));
    // No changed scan must answer no change list rather than an empty one, since `apply` takes a
    // list, even an empty one, as a sign that something happened.
    if (changes.empty())
        return std::nullopt;
    return changes;
}

// The view state is the folder's own: an unsaved project keeps it in memory, and a copy's folder is not
// written to.
ProjectOutcome set_folder_expansion(Project& project, cd::FolderId folder, bool expanded)
{
    // The set itself tells whether anything changed: `insert` answers false for a folder already
    // expanded, and `erase` answers 0 for one already collapsed. A repeated request therefore ends
    // here, without writing the sidecar.
    const bool changed =
        expanded ? project.view_state.insert(folder).second : project.view_state.erase(folder) > 0;
    if (!changed)
        return std::nullopt;
    if (const auto* saved = std::get_if<ProjectLocation::Saved>(&project.location.value))
    {
        auto written = view_state::write_view_state(project.view_state, saved->folder);
        // A failed write is only logged. The expansion in memory has already changed and is still
        // reported, so the request succeeds.
        if (!written.ok())
            base::log::warn(messages::log_target,
                            messages::fill(messages::sidecar_write_failed,
                                           cd::storage::io_failure_text(written.error())));
    }
    return std::vector<ProjectChange>{ProjectChange{ProjectChange::FolderExpansionChanged{folder, expanded}}};
}

// The edit is reported first, then the scans the examination changed.
ProjectOutcome reload_asset(Project& project, document::DocumentEdit entry,
                            const assets::ExaminedFiles& examined)
{
    // The edit must go in before the examination is recorded: when it is refused, the early return
    // leaves the findings unrecorded as well.
    ProjectOutcome applied = project.apply_with_undo(
        workspace::project::PlannedEdit{workspace::project::PlannedEdit::One{std::move(entry)}});
    if (!applied.ok())
        return applied;
    // An edit that changed nothing answers no list; the empty one put in its place lets the scans
    // be reported all the same.
    std::vector<ProjectChange> changes = std::move(*applied).value_or(std::vector<ProjectChange>{});
    std::vector<ProjectChange> scans = scan_changes(project.record_examined_assets(examined));
    std::move(scans.begin(), scans.end(), std::back_inserter(changes));
    if (changes.empty())
        return std::nullopt;
    return changes;
}

// Moves the history one step and turns each way the step can end into an outcome. `id_before` is
// the history id from before the step, which the divergence report needs.
ProjectOutcome undo_or_redo(Project& project, StepDirection direction, std::uint64_t id_before)
{
    // A reference to the live list, not a copy, so it shows the entry about to be stepped only
    // until `step_history` runs.
    const std::vector<HistoryEntry>& stepped = direction == StepDirection::undo ? project.undo : project.redo;
    // Copied before the step, which moves the entry away.
    std::optional<std::string> label;
    // `back()` on an empty list is undefined; with nothing to step the label stays empty and the
    // step answers `NothingToStep`.
    if (!stepped.empty())
        label = stepped.back().label;
    StepOutcome outcome = step_history(project, direction);
    // The list from `rebuild` is passed on even when it is empty: the step has moved the undo and
    // redo entries, and `apply` compares the labels only when there is a list.
    if (auto* done = std::get_if<StepOutcome::Stepped>(&outcome.value))
        return project.rebuild(std::move(done->changes));
    if (std::holds_alternative<StepOutcome::NothingToStep>(outcome.value))
        return base::fail(direction == StepDirection::undo ? ProjectError{ProjectError::NothingToUndo{}}
                                                           : ProjectError{ProjectError::NothingToRedo{}});
    if (auto* refused = std::get_if<StepOutcome::StepRefused>(&outcome.value))
        return base::fail(direction == StepDirection::undo
                              ? ProjectError{ProjectError::Undo{std::move(refused->error)}}
                              : ProjectError{ProjectError::Redo{std::move(refused->error)}});
    // The other three outcomes have returned above, so `std::get` finds its alternative here and
    // does not throw.
    auto& diverged = std::get<StepOutcome::StepDiverged>(outcome.value);
    return report_divergence(project, failed_step(direction, std::move(label)), id_before,
                             std::move(diverged.failure));
}

// Appends what the request moved of the project's state as the front end shows it: dirty or clean, and the
// labels of the undo and redo menu items.
void append_state_changes(const Project& project, std::vector<ProjectChange>& changes, bool dirty_before,
                          const HistoryView& history_before)
{
    // Compares the two states, not the ids. With `saved_id` 4, a step from id 4 to 3 reports
    // dirty, while a further step from 3 to 2 reports nothing.
    if (project.is_dirty() != dirty_before)
        changes.push_back(ProjectChange{ProjectChange::DirtyChanged{project.is_dirty()}});
    HistoryView history = project.undo_history_view();
    // Only labels are compared: a second entry with the same label as the one before it, with the
    // redo label unchanged, adds no `HistoryChanged`.
    if (history != history_before)
        changes.push_back(
            ProjectChange{ProjectChange::HistoryChanged{std::move(history.undo), std::move(history.redo)}});
}

} // namespace

ProjectOutcome Project::apply(ProjectRequest request, const settings::Settings& settings)
{
    // These three values must be read before the request is handled, because the handlers change
    // the history and the saved id they come from.
    const std::uint64_t id_before = current_id();
    const bool dirty_before = id_before != saved_id;
    const HistoryView history_before = undo_history_view();

    // The request is owned here and visited by non-const reference, so a handler can move paths,
    // edits and bodies out of it.
    ProjectOutcome outcome = std::visit(
        [&](auto& handled) -> ProjectOutcome
        {
            using R = ProjectRequest;
            using Handled = std::decay_t<decltype(handled)>;
            if constexpr (std::is_same_v<Handled, R::SaveAs>)
                return save_as(std::move(handled.path));
            else if constexpr (std::is_same_v<Handled, R::ApplyEdit>)
                return apply_with_undo(std::move(handled.edit));
            else if constexpr (std::is_same_v<Handled, R::ApplyTransaction>)
                return run_transaction(std::move(handled.label), std::move(handled.body), settings);
            else if constexpr (std::is_same_v<Handled, R::SetFolderExpansion>)
                return set_folder_expansion(*this, handled.folder, handled.expanded);
            else if constexpr (std::is_same_v<Handled, R::RecordExaminedFiles>)
                return record_examined(*this, handled.examined);
            else if constexpr (std::is_same_v<Handled, R::ReloadAsset>)
                return reload_asset(*this, std::move(handled.entry), handled.examined);
            else if constexpr (std::is_same_v<Handled, R::Undo>)
                return undo_or_redo(*this, StepDirection::undo, id_before);
            else
            {
                // A request type added to the variant without a branch above stops the build here
                // instead of being run as a redo.
                static_assert(std::is_same_v<Handled, R::Redo>);
                return undo_or_redo(*this, StepDirection::redo, id_before);
            }
        },
        request.value);

    // Two layers are checked: the result must not be an error, and the optional inside it must
    // hold a list. `**outcome` then reaches that list, and the state changes land after the
    // handler's own.
    if (outcome.ok() && outcome->has_value())
        append_state_changes(*this, **outcome, dirty_before, history_before);
    return outcome;
}

} // namespace backend::workspace::project
