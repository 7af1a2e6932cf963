// The project's derived values, its rebuild after a change, and the application of a planned change as one
// undo entry.

#include "backend/src/workspace/project/project.h"
#include "backend/src/workspace/path_components.h"

#include "backend/src/protocol/path_text.h"
#include "backend/src/workspace/project/document/undo_label.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/whitespace.h"

#include <utility>

namespace backend::workspace::project
{

namespace
{

using document::DocumentChange;
using document::DocumentEdit;
using document::EditOutcome;

ProjectOutcome apply_one(Project& project, DocumentEdit edit)
{
    // Labelled before the edit is applied and taken.
    std::string label = document::workspace_undo_label(edit);
    EditOutcome outcome = document::apply_document_entry(project.document, std::move(edit));
    if (auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value))
    {
        std::vector<DocumentEdit> inverses;
        inverses.push_back(std::move(applied->inverse));
        record_entry(project, std::move(label), std::move(inverses));
        return project.rebuild(std::move(applied->changes));
    }
    if (auto* refused = std::get_if<EditOutcome::Refused>(&outcome.value))
        return base::fail(ProjectError{ProjectError::Edit{std::move(refused->error)}});
    return std::nullopt;
}

// Ends a change recorded edit by edit. After an error, what the recorder holds is put back and the error
// answered, or, when putting back fails, the history is cleared and the divergence reported. Otherwise what
// changed becomes one entry and is rebuilt; a change of nothing answers no change list.
ProjectOutcome close_recording(Project& project, std::string label, EditRecorder& recorder,
                               std::optional<ProjectError> error, std::uint64_t id_before)
{
    if (error)
    {
        auto put_back =
            replay_backwards(project.document, std::move(recorder.inverses), std::move(recorder.changes));
        if (put_back.ok())
            return base::fail(std::move(*error));
        clear_history(project);
        return report_divergence(project,
                                 FailedOperation{FailedOperation::Edit{std::move(*error), std::move(label)}},
                                 id_before, std::move(put_back).error());
    }
    if (recorder.inverses.empty())
        return std::nullopt;
    record_entry(project, std::move(label), std::move(recorder.inverses));
    return project.rebuild(std::move(recorder.changes));
}

ProjectOutcome apply_group(Project& project, std::string label, std::vector<DocumentEdit> edits)
{
    const std::uint64_t id_before = project.current_id();
    EditRecorder recorder{project.document, {}, {}};
    std::optional<ProjectError> error;
    for (DocumentEdit& edit : edits)
        if (std::optional<document::EditError> refused = recorder.apply(std::move(edit)))
        {
            error = ProjectError{ProjectError::Edit{std::move(*refused)}};
            break;
        }
    return close_recording(project, std::move(label), recorder, std::move(error), id_before);
}

} // namespace

std::optional<std::string> folder_project_name(const std::filesystem::path& folder)
{
    const std::optional<std::filesystem::path> component = last_named_component(folder);
    if (!component)
        return std::nullopt;
    std::string text = protocol::path_text(*component);
    const std::size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot != 0 &&
        std::string_view(text).substr(dot + 1) == messages::project_extension)
        text.resize(dot);
    return text;
}

const std::filesystem::path* ProjectLocation::folder() const noexcept
{
    if (const auto* saved = std::get_if<Saved>(&value))
        return &saved->folder;
    if (const auto* copy = std::get_if<CopyOf>(&value))
        return &copy->folder;
    return nullptr;
}

std::uint64_t Project::current_id() const noexcept
{
    return undo.empty() ? base_id : undo.back().id;
}

bool Project::is_untouched() const noexcept
{
    return std::holds_alternative<ProjectLocation::Unsaved>(location.value) && !is_dirty();
}

std::string Project::display_name() const
{
    const std::string_view name = corvane::document::trimmed_whitespace(document.name);
    if (!name.empty())
        return std::string(name);
    if (const std::filesystem::path* folder = location.folder())
        if (std::optional<std::string> from_folder = folder_project_name(*folder))
            return std::move(*from_folder);
    return std::string(messages::untitled);
}

HistoryView Project::undo_history_view() const
{
    HistoryView view;
    if (!undo.empty())
        view.undo = undo.back().label;
    if (!redo.empty())
        view.redo = redo.back().label;
    return view;
}

std::vector<ProjectChange> Project::rebuild(std::vector<DocumentChange> changes)
{
    const bool built = build::build_document(build, document, changes);
    if (built && base::log::enabled(base::log::Level::debug, messages::log_target))
        base::log::debug(messages::log_target, "project built", {{"generation", build.generation}});
    if (const std::filesystem::path* folder = location.folder())
    {
        const corvane::document::storage::FolderReader files(*folder);
        asset_scans.rescan_all(document.assets, files);
        for (const DocumentChange& change : changes)
            if (const auto* replaced = std::get_if<DocumentChange::AssetReplaced>(&change.value))
                asset_scans.rescan_one(document.assets, replaced->id, files);
    }
    std::vector<ProjectChange> answer;
    if (!changes.empty())
    {
        ++revision;
        answer.push_back(ProjectChange{ProjectChange::DocumentChanged{std::move(changes), revision}});
    }
    if (built)
        answer.push_back(ProjectChange{ProjectChange::BuildChanged{}});
    return answer;
}

ProjectOutcome Project::apply_with_undo(workspace::project::PlannedEdit planned)
{
    if (auto* one = std::get_if<workspace::project::PlannedEdit::One>(&planned.value))
        return apply_one(*this, std::move(one->edit));
    auto& group = std::get<workspace::project::PlannedEdit::Group>(planned.value);
    return apply_group(*this, std::move(group.label), std::move(group.edits));
}

ProjectOutcome Project::run_transaction(std::string label, TransactionBody body,
                                        const settings::Settings& settings)
{
    const std::uint64_t id_before = current_id();
    EditRecorder recorder{document, {}, {}};
    base::Result<void, ProjectError> ran = body(recorder, settings);
    std::optional<ProjectError> error;
    if (!ran.ok())
        error = std::move(ran).error();
    return close_recording(*this, std::move(label), recorder, std::move(error), id_before);
}

} // namespace backend::workspace::project
