// The focus and close jobs of project windows.

#include "bridge/src/store_events/window_jobs.h"

#include "backend/src/mutation/mutation_dispatch.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/vessik/workspace_subscriber.h"
#include "backend/src/workspace/workspace_store.h"

namespace bridge::store_events
{

namespace
{

using backend::workspace::WorkspaceRequest;

// A refusal is logged by apply_workspace_mutation and otherwise dropped: the job has nobody to answer.
void apply_to_workspace(backend::vessik::Vessik& vessik, WorkspaceRequest request)
{
    // The guard is held until the mutation has returned, since the mutation gets a reference to
    // the settings it protects.
    const brenloc::store::ReadGuard<backend::settings::Settings> settings = vessik.settings.read();
    (void)backend::mutation::apply_workspace_mutation(vessik.workspace, *settings, std::move(request));
}

} // namespace

backend::vessik::Job focus_recheck_job(backend::protocol::ProjectId project,
                                       backend::asset_file_checks::StartThread start)
{
    // Captured by value, because the job runs after the window-event handler that made it has
    // returned.
    return [project, start](backend::vessik::Vessik& vessik)
    {
        apply_to_workspace(vessik, WorkspaceRequest{WorkspaceRequest::FocusProject{project}});
        // Reached even when the focus request was refused, because apply_to_workspace reports
        // nothing back.
        backend::asset_file_checks::spawn_asset_file_check(
            backend::vessik::check_job_sender(vessik.job_sender), vessik.running_asset_file_checks, project,
            &corvane::document::asset::ContentHash::of_file, start);
    };
}

backend::vessik::Job close_window_project_job(backend::protocol::ProjectId project)
{
    return [project](backend::vessik::Vessik& vessik)
    {
        // When the workspace drops a project, its window is destroyed, and that queues this job
        // for an id already gone. Returning here ends that circle without a pointless close
        // request. When the user closes the window, the project is still found and is removed
        // below.
        if (backend::workspace::read_workspace_store(vessik.workspace)->find(project) == nullptr)
            return;
        apply_to_workspace(vessik, WorkspaceRequest{WorkspaceRequest::CloseProject{project}});
    };
}

} // namespace bridge::store_events
