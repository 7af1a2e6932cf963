// Following the workspace: recents, asset-file checks, the peak cache and the audio engine.

#include "backend/src/vessik/workspace_subscriber.h"

#include "backend/src/asset_file_checks/asset_file_check.h"
#include "backend/src/vessik/messages.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/errors.h"

#include <filesystem>
#include <utility>
#include <variant>

namespace backend::vessik
{

namespace
{

using audio_engine::AudioEngineRequest;
using workspace::WorkspaceChange;
using workspace::project::ProjectChange;

// The folder a change adds to the recent projects: a saved project's home, opened or reopened, or the folder
// it was just saved to. Never an unsaved project's, nor a copy's.
std::optional<std::filesystem::path> recent_folder(const workspace::Workspace& workspace,
                                                   const WorkspaceChange& change)
{
    // Stays empty for changes that open nothing. A save returns early with the path it carries,
    // while an inserted or reopened project gives only an id, whose folder has to be looked up in
    // the workspace.
    std::optional<protocol::ProjectId> opened;
    if (const auto* inserted = std::get_if<WorkspaceChange::ProjectInserted>(&change.value))
        opened = inserted->id;
    else if (const auto* reopened = std::get_if<WorkspaceChange::ProjectReopened>(&change.value))
        opened = reopened->id;
    else if (const auto* project = std::get_if<WorkspaceChange::Project>(&change.value))
        if (const auto* saved = std::get_if<ProjectChange::Saved>(&project->change.value))
            return saved->path;
    if (!opened)
        return std::nullopt;
    const workspace::project::Project* project = workspace.find(*opened);
    // The id comes from the change and not from the workspace, so the project may not be found;
    // then no folder is added.
    if (project == nullptr)
        return std::nullopt;
    // A project whose location is not Saved has no folder to list and falls through to the empty
    // result.
    if (const auto* saved = std::get_if<workspace::project::ProjectLocation::Saved>(&project->location.value))
        return saved->folder;
    return std::nullopt;
}

// Writes the recents store from within the workspace's notification. A failed add is logged and
// goes no further, so the remaining followers still run for the same change.
void add_recent(recents::RecentsStore& recents, const std::filesystem::path& folder)
{
    auto added =
        recents.mutate([&](recents::Recents& list)
                       { return list.apply(recents::RecentsUpdate{recents::RecentsUpdate::Add{folder}}); });
    if (!added)
        base::log::warn(
            messages::log_target,
            workspace::project::messages::fill(messages::recent_add_failed, folder.string(),
                                               corvane::document::storage::io_failure_text(added.error())));
}

// True for an inserted project, whether or not it has been saved, and for a save. A reopened
// project starts no check, although recent_folder does count it as opened.
bool starts_check(const WorkspaceChange& change)
{
    if (std::holds_alternative<WorkspaceChange::ProjectInserted>(change.value))
        return true;
    const auto* project = std::get_if<WorkspaceChange::Project>(&change.value);
    // The null test must come first: for any other kind of change `project` is null and must not
    // be dereferenced.
    return project != nullptr && std::holds_alternative<ProjectChange::Saved>(project->change.value);
}

// The asset's cached peaks go, with every alias to them: the next peaks query reads the file again.
void forget_asset_peaks(peaks::PeakCacheRegistry& peak_cache, const workspace::Workspace& workspace,
                        const protocol::ProjectId& project, const corvane::document::AssetId& asset)
{
    // Looked up before the cache is locked, so the lock covers only the table work. An asset
    // without a file path has no key to search by, and nothing is dropped.
    auto path = workspace.asset_file_path(project, asset);
    if (!path)
        return;
    peaks::PeakCacheRegistry::Locked files = peak_cache.lock();
    // The table maps the path an asset uses to the canonical path its peaks are kept under. No
    // entry means that no peaks were cached through this path.
    const auto alias = files->aliases.find(*path);
    if (alias == files->aliases.end())
        return;
    // Copied, not referenced: forget also removes the aliases of this file, including the entry
    // `alias` points at, so a reference to its value would dangle during the call.
    const std::filesystem::path canonical = alias->second;
    files->forget(canonical);
}

// The engine's answer is not used here: a project it does not know is one it need not follow.
void request(audio_engine::AudioEngineStore& engine, const workspace::Workspace& workspace,
             AudioEngineRequest engine_request)
{
    (void)audio_engine::mutate_audio_engine_store(engine, engine_request, workspace.projects());
}

// Acts on document edits and saves; other project changes pass without effect.
void follow_project_change(const WorkspaceFollowers& followers, const workspace::Workspace& workspace,
                           const WorkspaceChange::Project& change)
{
    if (const auto* edited = std::get_if<ProjectChange::DocumentChanged>(&change.change.value))
    {
        // Replaced assets lose their peaks one by one, but the engine is told once for the whole
        // edit: three document changes of which two replace an asset cause two calls to
        // forget_asset_peaks and a single ProjectUpdated.
        for (const workspace::project::document::DocumentChange& document_change : edited->changes)
            if (const auto* replaced =
                    std::get_if<workspace::project::document::DocumentChange::AssetReplaced>(
                        &document_change.value))
                forget_asset_peaks(followers.peak_cache, workspace, change.id, replaced->id);
        request(followers.engine, workspace,
                AudioEngineRequest{AudioEngineRequest::ProjectUpdated{change.id}});
    }
    else if (std::holds_alternative<ProjectChange::Saved>(change.change.value))
        request(followers.engine, workspace,
                AudioEngineRequest{AudioEngineRequest::ProjectRelocated{change.id}});
}

// Applies one change to each follower in a fixed order. The first three steps look at the change
// independently, so one change can trigger several: inserting a saved project both adds its folder
// to the recents and starts a check.
void follow_change(const WorkspaceFollowers& followers, const workspace::Workspace& workspace,
                   const WorkspaceChange& change)
{
    // Runs for every change, ahead of the requests below, so those reach an engine that has
    // already had the chance to activate a project.
    audio_engine::auto_activate(followers.engine, workspace, change);
    if (std::optional<std::filesystem::path> folder = recent_folder(workspace, change))
        add_recent(followers.recents, *folder);
    // The visitor only compiles while every kind of workspace change has an `id`, although at run
    // time it is reached just for the kinds starts_check accepts.
    if (starts_check(change))
        followers.start_asset_file_check(std::visit([](const auto& kind) { return kind.id; }, change.value));
    // Removed and Project are alternatives of one variant, so at most one branch runs. Inserted
    // and reopened projects need nothing beyond the steps above.
    if (const auto* removed = std::get_if<WorkspaceChange::ProjectRemoved>(&change.value))
    {
        request(followers.engine, workspace,
                AudioEngineRequest{AudioEngineRequest::ProjectClosed{removed->id}});
        // Every project's peaks go, not only the closed one's.
        followers.peak_cache.lock()->clear();
    }
    else if (const auto* project = std::get_if<WorkspaceChange::Project>(&change.value))
        follow_project_change(followers, workspace, *project);
}

} // namespace

// Wraps a check's job in a back-end Job. The check thread never holds a reference to the stores:
// the Vessik comes in as an argument when the job is run.
asset_file_checks::CheckJobSender check_job_sender(JobSender jobs)
{
    return [jobs = std::move(jobs)](asset_file_checks::CheckJob job) mutable
    {
        // Handed back once the state thread is gone, and released here: that closes the job's reply channel.
        (void)jobs.send(Job(
            [job = std::move(job)](Vessik& vessik) mutable {
                // The bundle of stores is made only now, while the job has the back end to itself.
                job(asset_file_checks::CheckStores{vessik.workspace, vessik.settings});
            }));
    };
}

// The returned starter keeps its own sender and its own share of the running checks, and uses both
// again for each project it is called with.
StartAssetFileCheck asset_file_check_starter(JobSender jobs, asset_file_checks::SharedRunningChecks running)
{
    return [checks = check_job_sender(std::move(jobs)),
            running = std::move(running)](const protocol::ProjectId& project)
    { asset_file_checks::spawn_asset_file_check(checks, running, project); };
}

void on_workspace_changed(const WorkspaceFollowers& followers, const workspace::Workspace& workspace,
                          const std::optional<workspace::WorkspaceChanges>& changes)
{
    // Without a list of changes there is nothing to follow one by one, so recents, checks, peaks
    // and engine are all left as they are.
    if (!changes)
        return;
    // Every change in the list is followed against the same workspace value, not against the state
    // between two changes, so a lookup by id can miss a project that an earlier change in the list
    // names.
    for (const WorkspaceChange& change : *changes)
        follow_change(followers, workspace, change);
}

} // namespace backend::vessik
