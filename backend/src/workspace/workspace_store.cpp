// The Workspace store's operations.

#include "backend/src/workspace/workspace_store.h"

#include "backend/src/workspace/path_components.h"

namespace backend::workspace
{

WorkspaceStore make_workspace_store()
{
    return WorkspaceStore::create(workspace_store_name, Workspace{});
}

WorkspaceOutcome mutate_workspace_store(WorkspaceStore& store, WorkspaceRequest request,
                                        const settings::Settings& settings)
{
    // The request is captured by reference and moved from inside the callback, so it is spent
    // after one run of the callback.
    return store.mutate([&](Workspace& workspace) { return workspace.apply(std::move(request), settings); });
}

brenloc::store::ReadGuard<Workspace> read_workspace_store(const WorkspaceStore& store)
{
    return store.read();
}

bool project_saved_at(const WorkspaceStore& store, protocol::ProjectId id,
                      const std::filesystem::path& folder)
{
    // The guard stays in a local until the return because the project and saved pointers below
    // point into the Workspace it protects.
    const brenloc::store::ReadGuard<Workspace> workspace = read_workspace_store(store);
    const project::Project* project = workspace->find(id);
    if (project == nullptr)
        return false;
    // A copy's folder is not where the project is saved.
    const auto* saved = std::get_if<project::ProjectLocation::Saved>(&project->location.value);
    // The null test must come first: a project that was never saved, or is a copy, has no Saved
    // alternative to take a folder from.
    return saved != nullptr && same_path_components(saved->folder, folder);
}

} // namespace backend::workspace
