// Opening a project folder into the workspace, as its home or as a copy, and loading the folder into the
// current document.

#include "backend/src/workspace/messages.h"
#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/project/messages.h"
#include "backend/src/workspace/workspace.h"
#include "base/src/log.h"
#include "corvane/src/document/asset/beyond_frame_range.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/storage/read_bundle.h"
#include "corvane/src/document/storage/records/document.h"

#include <string>
#include <system_error>
#include <utility>

namespace backend::workspace
{

namespace
{

using project::Project;
using project::ProjectLocation;

// The first asset, in the registry's order, recorded past what a frame position reaches.
std::optional<ProjectLoadError> too_long_asset(const corvane::document::Document& document)
{
    namespace asset = corvane::document::asset;
    for (const auto& [id, entry] : document.assets.entries())
    {
        const auto& meta = std::get<asset::AudioAssetMeta>(entry.kind);
        if (meta.duration_frames > asset::BeyondFrameRange::max_frames)
            return ProjectLoadError{ProjectLoadError::AudioTooLong{entry.path.text(), meta.duration_frames}};
    }
    return std::nullopt;
}

// The expanded folders of the sidecar that the document's tree still holds; the rest are dropped and counted
// in the log.
project::view_state::ExpandedFolders held_view_state(const std::filesystem::path& folder,
                                                     const corvane::document::Document& document)
{
    project::view_state::ExpandedFolders expanded = project::view_state::read_view_state(folder);
    const std::size_t dropped = std::erase_if(expanded, [&](const corvane::document::FolderId& id)
                                              { return !document.clip_tree.folders().contains(id); });
    if (dropped > 0)
        base::log::info(project::messages::log_target,
                        project::messages::fill(messages::dropped_view_state, std::to_string(dropped)));
    return expanded;
}

// A project's own subfolders must be folders of its own: through a link, its reads (and later its saves)
// would reach whatever the link points at.
std::optional<corvane::document::storage::DocumentLoadError>
linked_subfolder(const std::filesystem::path& folder)
{
    namespace storage = corvane::document::storage;
    for (const char* name : {"clips", "assets"})
    {
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder / name, error)))
            return storage::DocumentLoadError{storage::DocumentLoadError::Open{
                name, storage::IoFailure::io(wobrix::io::format::IoErrorKind::invalid_input,
                                             std::string(storage::linked_folder_prefix) + name)}};
    }
    return std::nullopt;
}

} // namespace

base::Result<corvane::document::Document, ProjectLoadError>
load_project_document(const corvane::document::storage::BundleFileReader& reader)
{
    auto stored = corvane::document::storage::read_bundle(reader);
    if (!stored.ok())
        return base::fail(ProjectLoadError{ProjectLoadError::Document{std::move(stored).error()}});
    auto document = corvane::document::Document::tidy_after_read(std::move(stored).value());
    if (!document.ok())
        return base::fail(ProjectLoadError{ProjectLoadError::Document{std::move(document).error()}});
    if (std::optional<ProjectLoadError> refused = too_long_asset(*document))
        return base::fail(std::move(*refused));
    return std::move(document).value();
}

base::Result<corvane::document::Document, ProjectLoadError>
load_project_document(const std::filesystem::path& folder)
{
    return load_project_document(corvane::document::storage::FolderReader(folder));
}

WorkspaceOutcome Workspace::open_folder(const std::filesystem::path& path, protocol::ProjectId id,
                                        bool as_copy)
{
    // Only a home folder counts: a folder open as a copy may be opened again as a project of its own.
    if (!as_copy && !projects_.empty())
        if (const std::optional<std::filesystem::path> target = resolve_project_path(path))
            for (const auto& [open_id, open] : projects_)
            {
                const auto* saved = std::get_if<ProjectLocation::Saved>(&open.location.value);
                if (saved == nullptr)
                    continue;
                const std::optional<std::filesystem::path> folder = resolve_project_path(saved->folder);
                if (folder && same_path_components(*folder, *target))
                    return WorkspaceChanges{{WorkspaceChange::ProjectReopened{open_id}}};
            }

    if (std::optional<corvane::document::storage::DocumentLoadError> linked = linked_subfolder(path))
        return base::fail(WorkspaceError{WorkspaceError::OpenFailed{
            path, ProjectLoadError{ProjectLoadError::Document{std::move(*linked)}}, false}});
    const corvane::document::storage::FolderReader reader(path);
    auto document = load_project_document(reader);
    if (!document.ok())
    {
        // Only a folder that is not there is missing: one behind a folder we may not search is a permission
        // failure, which the headline tells apart.
        std::error_code error;
        const bool missing =
            std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
        return base::fail(
            WorkspaceError{WorkspaceError::OpenFailed{path, std::move(document).error(), missing}});
    }

    Project project;
    project.document = std::move(document).value();
    if (as_copy)
        project.location = ProjectLocation{ProjectLocation::CopyOf{path}};
    else
    {
        project.location = ProjectLocation{ProjectLocation::Saved{path}};
        project.view_state = held_view_state(path, project.document);
    }
    project.asset_scans.rescan_all(project.document.assets, reader);
    project.build = project::build::rebuild_after_open(project.document);
    return open_project(id, std::move(project));
}

} // namespace backend::workspace
