#pragma once
// The pace at which snapshots reach the window: one at a time, the next when the window acknowledged the
// previous one or a second has passed without it. State thread; the drain of the runtime's reports and the
// window's acknowledgement and subscription commands call these with the engine's current state.

#include "backend/src/audio_engine/audio_engine.h"
#include "backend/src/process_conflation/process_conflation.h"
#include "backend/src/protocol/project_id.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace backend::process_conflation
{

// How long an unacknowledged snapshot holds the next one back, and that time as the warning writes it.
inline constexpr std::chrono::seconds acknowledgement_timeout{1};
inline constexpr std::string_view acknowledgement_timeout_text = "1s";

// Takes the next snapshot and hands it to the sender, unless the engine is inactive, nothing is new, or a
// snapshot of the current run awaits its acknowledgement for less than the time-out. A snapshot that is not
// delivered is lost, and the next call sends again at once.
void send_process_snapshot(ProcessConflation& conflation, const audio_engine::EngineState& engine);

// The window acknowledged snapshot `sequence`: when it is the awaited one, the next goes out at once; any
// other acknowledgement (late, repeated, older) changes nothing.
void acknowledge_process_job(ProcessConflation& conflation, const audio_engine::EngineState& engine,
                             std::uint32_t sequence);

// A window subscribed to the project's process updates: when the engine plays that project, the next drain
// sends without waiting for an acknowledgement the new window cannot give.
void subscribe_process_job(ProcessConflation& conflation, const audio_engine::EngineState& engine,
                           const protocol::ProjectId& project);

} // namespace backend::process_conflation
