#pragma once
// The audio-engine events' name and log lines, exactly as sent and printed. Constants only.

#include <string_view>

namespace bridge::engine_events::messages
{

inline constexpr std::string_view log_target = "bridge::engine_events";

// The event every window listens to for the engine's state.
inline constexpr std::string_view audio_engine_changed = "audio_engine_changed";

// Field "error": why the event loop refused it; once per notification, since every later emission of it
// would be refused the same way.
inline constexpr std::string_view emit_refused = "Failed to emit an audio engine change";
// Field "error": the writer's refusal; that change is dropped and the next ones go out.
inline constexpr std::string_view write_failed = "Failed to write an audio engine change";

} // namespace bridge::engine_events::messages
