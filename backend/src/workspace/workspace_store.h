#pragma once
// The Workspace store and the three operations on it that recur across the back end. State thread.

#include "backend/src/settings/settings.h"
#include "backend/src/workspace/workspace.h"
#include "brenloc/src/store/store.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace backend::workspace
{

// Names the store in its refusals.
inline constexpr std::string_view workspace_store_name = "vessik::workspace::Workspace";

using WorkspaceStore = brenloc::store::Store<Workspace, std::optional<WorkspaceChanges>>;

WorkspaceStore make_workspace_store();

// Runs Workspace::apply in a write of the store; the caller holds a read of the Settings store for the whole
// call and passes its value.
WorkspaceOutcome mutate_workspace_store(WorkspaceStore& store, WorkspaceRequest request,
                                        const settings::Settings& settings);

brenloc::store::ReadGuard<Workspace> read_workspace_store(const WorkspaceStore& store);

// Whether that open project's folder is `folder`, compared component by component (letter case counts); no
// for a project that is not open or has no home folder (never saved, or a copy).
bool project_saved_at(const WorkspaceStore& store, protocol::ProjectId id,
                      const std::filesystem::path& folder);

} // namespace backend::workspace
