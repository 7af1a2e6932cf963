#pragma once
// The AudioEngine store: the engine, changed one request at a time, its subscribers told the changes; and the
// automatic activation of a project that opens while nothing plays. State thread.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/audio_engine/audio_engine_change.h"
#include "backend/src/workspace/workspace.h"
#include "brenloc/src/store/store.h"

#include <optional>
#include <string_view>

namespace backend::audio_engine
{

// Names the store in its refusals.
inline constexpr std::string_view audio_engine_store_name = "vessik::audio_engine::AudioEngine";

using AudioEngineStore = brenloc::store::Store<AudioEngine, std::optional<AudioEngineChanges>>;

AudioEngineStore make_audio_engine_store(AudioEngine engine);

// Runs AudioEngine::sync in a write of the store.
AudioEngineOutcome mutate_audio_engine_store(AudioEngineStore& store, const AudioEngineRequest& request,
                                             const OpenProjects& projects);

// For every workspace change, before the rest of its handling: a project added while nothing plays starts
// playing. A refusal is logged, never passed on; an activation whose device cannot run leaves the engine
// inactive with its device error, as any activation does.
void auto_activate(AudioEngineStore& store, const workspace::Workspace& workspace,
                   const workspace::WorkspaceChange& change);

} // namespace backend::audio_engine
