#pragma once
// The AudioEngine store: the engine, changed one request at a time, its subscribers told the changes. State
// thread.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/audio_engine/audio_engine_change.h"
#include "brenloc/src/store/store.h"

#include <optional>
#include <string_view>

namespace backend::audio_engine
{

// Names the store in its refusals.
inline constexpr std::string_view audio_engine_store_name = "vessik::audio_engine::AudioEngine";

using AudioEngineStore = brenloc::store::Store<AudioEngine, std::optional<AudioEngineChanges>>;

} // namespace backend::audio_engine
