#pragma once
// The front end's `mutate` requests, each routed by its scope to the store that owns what it changes: project
// edits prepared, planned and applied as one undo entry, the workspace, the settings, the recent projects and
// the audio engine. Every refusal becomes one message text. State thread, one call at a time.

#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/src/protocol/request/mutation.h"
#include "backend/src/recents/recents.h"
#include "backend/src/settings/settings.h"
#include "backend/src/workspace/workspace_store.h"
#include "base/src/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace backend::mutation
{

struct MutationOutcome
{
    bool changed = false;
    // The project's revision after a project mutation; none for every other scope.
    std::optional<std::uint32_t> revision;
    friend bool operator==(const MutationOutcome&, const MutationOutcome&) = default;
};

// The stores a mutation may write, borrowed for one call.
struct MutationStores
{
    workspace::WorkspaceStore& workspace;
    settings::SettingsStore& settings;
    recents::RecentsStore& recents;
    audio_engine::AudioEngineStore& audio_engine;
};

// The outcome, or the text the front end shows.
base::Result<MutationOutcome, std::string> dispatch_mutation(MutationStores stores,
                                                             protocol::request::Mutation mutation);

// Writes a workspace-level request through the store and logs a refusal at ERROR; answers true when nothing
// changed. The caller holds a read of the Settings store and passes its value.
base::Result<bool, workspace::WorkspaceError> apply_workspace_mutation(workspace::WorkspaceStore& store,
                                                                       const settings::Settings& settings,
                                                                       workspace::WorkspaceRequest request);

} // namespace backend::mutation
