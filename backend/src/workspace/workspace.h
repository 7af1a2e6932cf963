#pragma once
// The back end's open projects and which one has the focus: the value of the Workspace store. Every change to
// the set of projects, or inside one, goes through `Workspace::apply`, which answers what changed in order.
// State thread, inside the store's mutation.

#include "backend/src/protocol/answer/query_error.h"
#include "backend/src/protocol/project_id.h"
#include "backend/src/settings/settings.h"
#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/project/project.h"
#include "backend/src/workspace/project/project_request.h"
#include "backend/src/workspace/project_load_error.h"
#include "backend/src/workspace/workspace_error.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/bundle_files.h"

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace backend::workspace
{

// The workspace-level requests: the front end's workspace mutations with the new project's id, and the
// shell's window events.
struct WorkspaceRequest
{
    struct NewProject
    {
        protocol::ProjectId id;
        friend bool operator==(const NewProject&, const NewProject&) = default;
    };
    struct OpenProject
    {
        std::filesystem::path path;
        protocol::ProjectId id;
        friend bool operator==(const OpenProject&, const OpenProject&) = default;
    };
    struct OpenCopy
    {
        std::filesystem::path path;
        protocol::ProjectId id;
        friend bool operator==(const OpenCopy&, const OpenCopy&) = default;
    };
    // The project's window was closed.
    struct CloseProject
    {
        protocol::ProjectId id;
        friend bool operator==(const CloseProject&, const CloseProject&) = default;
    };
    // The project's window got the focus.
    struct FocusProject
    {
        protocol::ProjectId id;
        friend bool operator==(const FocusProject&, const FocusProject&) = default;
    };

    // A request to one open project: from the front end's project scope and from back-end jobs.
    struct Project
    {
        protocol::ProjectId id;
        project::ProjectRequest request;
    };

    std::variant<NewProject, OpenProject, OpenCopy, CloseProject, FocusProject, Project> value;
};

struct WorkspaceChange
{
    // Added: new, opened or copied.
    struct ProjectInserted
    {
        protocol::ProjectId id;
        friend bool operator==(const ProjectInserted&, const ProjectInserted&) = default;
    };
    // Closed, or replaced while untouched.
    struct ProjectRemoved
    {
        protocol::ProjectId id;
        friend bool operator==(const ProjectRemoved&, const ProjectRemoved&) = default;
    };
    struct Project
    {
        protocol::ProjectId id;
        project::ProjectChange change;
        friend bool operator==(const Project&, const Project&) = default;
    };
    struct FocusChanged
    {
        protocol::ProjectId id;
        friend bool operator==(const FocusChanged&, const FocusChanged&) = default;
    };
    // An open request named a folder this project already has; nothing was loaded.
    struct ProjectReopened
    {
        protocol::ProjectId id;
        friend bool operator==(const ProjectReopened&, const ProjectReopened&) = default;
    };

    std::variant<ProjectInserted, ProjectRemoved, Project, FocusChanged, ProjectReopened> value;

    friend bool operator==(const WorkspaceChange&, const WorkspaceChange&) = default;
};

using WorkspaceChanges = std::vector<WorkspaceChange>;
// No change list (nothing changed), the changes in the order they happened, or the error.
using WorkspaceOutcome = base::Result<std::optional<WorkspaceChanges>, WorkspaceError>;

class Workspace
{
public:
    // Runs one request; an error leaves the workspace as it was.
    WorkspaceOutcome apply(WorkspaceRequest request, const settings::Settings& settings);

    // Adds a project read from a folder, first removing the focused project when it is untouched.
    WorkspaceChanges open_project(protocol::ProjectId id, project::Project project);
    // Puts the project under the id and gives it the focus when nobody has it; answers the project it
    // replaces.
    std::optional<project::Project> insert_project(protocol::ProjectId id, project::Project project);
    // False when no project has the id.
    bool set_focus(protocol::ProjectId id);

    const std::unordered_map<protocol::ProjectId, project::Project>& projects() const noexcept
    {
        return projects_;
    }
    const project::Project* find(protocol::ProjectId id) const;
    project::Project* find(protocol::ProjectId id);
    const std::optional<protocol::ProjectId>& focus() const noexcept { return focus_; }

    // The refusal of a save to `target` when another open project's folder is there: a saved project's or a
    // copy's. The project's own folder, a target that does not resolve and a free one pass.
    base::Result<void, WorkspaceError> check_save_target(protocol::ProjectId saving,
                                                         const std::filesystem::path& target) const;

    // Where the asset's file is: under "assets" in the project's folder, its home or the folder it was copied
    // from. A project never saved has no folder to read from.
    base::Result<std::filesystem::path, protocol::answer::QueryError>
    asset_file_path(protocol::ProjectId id, corvane::document::AssetId asset) const;
    // The same path, refused with the recorded failure when the asset's last scan found the file unusable.
    // Owned, so the file can be read after the store's read ends.
    base::Result<std::filesystem::path, protocol::answer::QueryError>
    readable_asset_file_path(protocol::ProjectId id, corvane::document::AssetId asset) const;

private:
    WorkspaceOutcome new_project(protocol::ProjectId id, const settings::Settings& settings);
    WorkspaceOutcome open_folder(const std::filesystem::path& path, protocol::ProjectId id, bool as_copy);
    WorkspaceOutcome close_project(protocol::ProjectId id);
    WorkspaceOutcome focus_project(protocol::ProjectId id);
    WorkspaceOutcome apply_to_project(protocol::ProjectId id, project::ProjectRequest request,
                                      const settings::Settings& settings);

    std::unordered_map<protocol::ProjectId, project::Project> projects_;
    // Always a key of `projects_` when set.
    std::optional<protocol::ProjectId> focus_;
};

// A project folder read, upgraded and tidied into the current document, refusing an asset too long for a
// frame position. `reader` answers the folder's files by their bundle names.
base::Result<corvane::document::Document, ProjectLoadError>
load_project_document(const corvane::document::storage::BundleFileReader& reader);
base::Result<corvane::document::Document, ProjectLoadError>
load_project_document(const std::filesystem::path& folder);

} // namespace backend::workspace
