#pragma once
// The audio engine's changes as the windows receive them: each change copied into its payload record, and a
// load failure into the view the front end lists. State thread, in the engine store's subscriber.

#include "backend/src/audio_engine/audio_engine_change.h"
#include "backend/src/protocol/answer/diagnostic_views.h"
#include "backend/src/protocol/answer/engine_change_views.h"
#include "corvane/src/run/load_failures.h"

namespace backend::mapping
{

protocol::answer::AudioEngineChangePayload
audio_engine_change_payload(const audio_engine::AudioEngineChange& change);

// Asset, path, cause and clips; the cause keeps a reason only for the kinds that carry one (unopenable,
// unreadable, undecodable, shape mismatch).
protocol::answer::AssetCheckFailure load_failure_view(const corvane::run::AssetLoadFailure& failure);

} // namespace backend::mapping
