#pragma once
// The back end's own log lines, exactly as printed.

#include <string_view>

namespace backend::vessik::messages
{

inline constexpr std::string_view log_target = "vessik";

inline constexpr std::string_view constructing = "Constructing Vessik";
// Stops: the back end cannot be built without these.
inline constexpr std::string_view no_config_folder =
    "Neither XDG_CONFIG_HOME nor HOME names an absolute folder for the application's settings";
inline constexpr std::string_view no_audio_host = "backend::vessik: a back end needs an audio host";
// The system's reason.
inline constexpr const char* runtime_failed = "Could not create the audio runtime: %s";

// The clip, then the reason.
inline constexpr std::string_view clip_stopped = "clip {} stopped playing: {}";
// The voice number, then the reason.
inline constexpr std::string_view unknown_clip_stopped = "voice {} of an unknown clip stopped playing: {}";
// Field "error": the refusal's text.
inline constexpr std::string_view runtime_request_refused =
    "The audio engine refused a report of the runtime";

// The folder, then the system's reason.
inline constexpr std::string_view recent_add_failed = "Could not add `{}` to the recent projects: {}";

} // namespace backend::vessik::messages
