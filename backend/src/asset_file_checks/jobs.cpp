// The check's jobs on the state thread: reads of the Workspace store, and the write that records a finding.

#include "backend/src/asset_file_checks/jobs.h"

#include "backend/src/asset_file_checks/messages.h"
#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/workspace_store.h"
#include "base/src/log.h"

#include <utility>

namespace backend::asset_file_checks
{

namespace
{

using workspace::WorkspaceError;
using workspace::WorkspaceRequest;
using workspace::project::ProjectRequest;
using workspace::project::assets::ExaminedAssetFile;
using workspace::project::assets::ExaminedFiles;

bool still_current(const workspace::WorkspaceStore& store, protocol::ProjectId project,
                   const std::filesystem::path& folder)
{
    return project_has_folder(*workspace::read_workspace_store(store), project, folder);
}

// Whether the check goes on after the write.
bool record_finding(CheckStores stores, std::filesystem::path folder, ExaminedAssetFile file,
                    protocol::ProjectId project)
{
    if (!still_current(stores.workspace, project, folder))
        return false;
    ExaminedFiles examined{std::move(folder), {std::move(file)}};
    WorkspaceRequest request{WorkspaceRequest::Project{
        project, ProjectRequest{ProjectRequest::RecordExaminedFiles{std::move(examined)}}}};
    const workspace::WorkspaceOutcome outcome =
        workspace::mutate_workspace_store(stores.workspace, std::move(request), *stores.settings.read());
    if (outcome.ok())
        return true;
    if (std::holds_alternative<WorkspaceError::ProjectNotInWorkspace>(outcome.error().value))
        return false;
    base::log::warn(messages::log_target, messages::record_failed, {{"error", outcome.error().message()}});
    return true;
}

} // namespace

std::optional<AssetsToExamine> assets_to_examine(const workspace::Workspace& workspace,
                                                 protocol::ProjectId project)
{
    const workspace::project::Project* open = workspace.find(project);
    if (open == nullptr)
        return std::nullopt;
    const std::filesystem::path* folder = open->location.folder();
    if (folder == nullptr)
        return std::nullopt;
    AssetsToExamine listed{*folder, {}};
    // The scans read the same files: bundle paths are relative to the assets folder.
    const std::filesystem::path assets_folder = *folder / "assets";
    listed.assets.reserve(open->document.assets.size());
    for (const auto& [id, entry] : open->document.assets.entries())
    {
        std::optional<std::filesystem::path> file = open->document.assets.file_path_of(id, assets_folder);
        if (!file)
            continue;
        const auto examined = open->examined_asset_files.find(id);
        std::optional<workspace::project::assets::ExaminedFacts> facts;
        if (examined != open->examined_asset_files.end())
            facts = examined->second;
        listed.assets.push_back(ListedAsset{std::move(facts), std::move(*file), id});
    }
    return listed;
}

bool project_has_folder(const workspace::Workspace& workspace, protocol::ProjectId project,
                        const std::filesystem::path& folder)
{
    const workspace::project::Project* open = workspace.find(project);
    if (open == nullptr)
        return false;
    const std::filesystem::path* current = open->location.folder();
    return current != nullptr && workspace::same_path_components(*current, folder);
}

CheckJob list_assets_to_examine_job(protocol::ProjectId project, state_thread::Sender<AssetsToExamine> reply)
{
    return CheckJob(
        [project, reply = std::move(reply)](CheckStores stores) mutable
        {
            std::optional<AssetsToExamine> listed =
                assets_to_examine(*workspace::read_workspace_store(stores.workspace), project);
            // Unanswered, the channel closes when the job is released.
            if (listed)
                (void)reply.send(std::move(*listed));
        });
}

CheckJob still_current_job(std::filesystem::path folder, protocol::ProjectId project,
                           state_thread::Sender<bool> reply)
{
    return CheckJob(
        [folder = std::move(folder), project, reply = std::move(reply)](CheckStores stores) mutable
        { (void)reply.send(still_current(stores.workspace, project, folder)); });
}

CheckJob record_examined_asset_job(std::filesystem::path folder, ExaminedAssetFile file,
                                   protocol::ProjectId project, state_thread::Sender<bool> reply)
{
    return CheckJob(
        [folder = std::move(folder), file = std::move(file), project,
         reply = std::move(reply)](CheckStores stores) mutable
        { (void)reply.send(record_finding(stores, std::move(folder), std::move(file), project)); });
}

} // namespace backend::asset_file_checks
