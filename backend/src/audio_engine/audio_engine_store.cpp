// The AudioEngine store's operations and the automatic activation.

#include "backend/src/audio_engine/audio_engine_store.h"

#include "backend/src/audio_engine/messages.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"

#include <utility>

namespace backend::audio_engine
{

// Puts the engine into a store and passes requests to AudioEngine::sync inside a store mutation.
// Automatic activation takes the same path with an ordinary ActivateProject request.
AudioEngineStore make_audio_engine_store(AudioEngine engine)
{
    return AudioEngineStore::create(audio_engine_store_name, std::move(engine));
}

AudioEngineOutcome mutate_audio_engine_store(AudioEngineStore& store, const AudioEngineRequest& request,
                                             const OpenProjects& projects)
{
    return store.mutate([&](AudioEngine& engine) { return engine.sync(request, projects); });
}

void auto_activate(AudioEngineStore& store, const workspace::Workspace& workspace,
                   const workspace::WorkspaceChange& change)
{
    const auto* inserted = std::get_if<workspace::WorkspaceChange::ProjectInserted>(&change.value);
    // With A and then B inserted, A starts and B is ignored while A plays; B starts by itself only
    // if nothing plays when its insertion arrives.
    if (inserted == nullptr || store.read()->state.active() != nullptr)
        return;
    // The id is looked up in workspace.projects(), so the project must already be there. A device
    // that fails to start is an ok outcome and logs nothing here.
    const AudioEngineOutcome outcome = mutate_audio_engine_store(
        store, AudioEngineRequest{AudioEngineRequest::ActivateProject{inserted->id}}, workspace.projects());
    if (!outcome.ok())
        base::log::warn(messages::log_target, workspace::project::messages::fill(
                                                  messages::auto_activate_failed, outcome.error().message()));
}

} // namespace backend::audio_engine
