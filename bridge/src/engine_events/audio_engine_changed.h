#pragma once
// The "audio_engine_changed" event: each change the AudioEngine store reports, copied into its payload record
// and written as one compact object tagged by "type", goes to every window in the order of the change list.
// State thread, inside the store's notification; the emitter hands the text to the main loop.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/audio_engine/audio_engine_change.h"
#include "backend/src/protocol/answer/engine_change_views.h"
#include "base/src/json/writer.h"
#include "bridge/src/platform/emitter.h"

#include <optional>

namespace bridge::engine_events
{

// {"type":…} and the kind's keys in their fixed order.
void serialize_audio_engine_change(base::json::Writer& writer,
                                   const backend::protocol::answer::AudioEngineChangePayload& payload);

// The AudioEngine store's listener. Nothing for no change or an empty list; the engine itself is not read.
// Should the event loop have ended (shut-down), the refusal is logged once and the rest of the list dropped.
void emit_audio_engine_change(const platform::Emitter& emitter,
                              const backend::audio_engine::AudioEngine& engine,
                              const std::optional<backend::audio_engine::AudioEngineChanges>& changes);

} // namespace bridge::engine_events
