#pragma once
// The audio engine's log lines and the texts of an output device that cannot run, exactly as printed.

#include <string_view>

namespace backend::audio_engine::messages
{

inline constexpr std::string_view log_target = "vessik::audio_engine";

// "{}": the project's id.
inline constexpr std::string_view activating = "Activating AudioEngine for project {}";
inline constexpr std::string_view activated = "AudioEngine activated for project {}";
// Field "error": the loop's error text.
inline constexpr std::string_view start_failed = "Failed to start AudioEngine for project {}";
inline constexpr std::string_view releasing = "Releasing AudioEngine from project {}";
inline constexpr std::string_view build_sync_project_missing =
    "AudioEngine build sync failed: project {} not found";
inline constexpr std::string_view device_config_changed =
    "The output device's configuration changed; restarting the audio loop to follow it";
// The output-device watcher's thread and lines. The thread's full name; the system keeps 15 bytes of it.
inline constexpr std::string_view device_watch_thread = "device-watch";
// "{}": why the thread did not start.
inline constexpr std::string_view device_watch_start_failed =
    "Could not start watching the output device: {}";
inline constexpr std::string_view buffer_moved =
    "The output stream's buffer size moved without the driver saying so";
// "{}": the device's new rate.
inline constexpr std::string_view rate_moved =
    "The output device moved to {} Hz without the driver saying so";
// Field "error": the store's refusal.
inline constexpr std::string_view follow_device_failed = "Failed to follow the output device";
// "{}": the refusal's text.
inline constexpr std::string_view auto_activate_failed = "Failed to auto-activate audio engine: {}";
// The stored id, then why it names no device.
inline constexpr std::string_view unknown_device_id = "Output device id `{}` names no device here: {}";
inline constexpr std::string_view no_build = "The active project has no build to run";
// Field "error": the compile error's debug text.
inline constexpr std::string_view compile_failed =
    "The build failed to compile; the audio loop keeps whatever it was playing";
// Fields "path" and "cause".
inline constexpr std::string_view load_failed = "audio contents failed to load";
// "{}": "build" or "parameter writes".
inline constexpr std::string_view queue_full =
    "The audio loop's command queue is full, so it didn't take the {}; the next build sync sends it again";
inline constexpr std::string_view loop_not_running = "The audio loop isn't running, so it didn't take the {}";

inline constexpr std::string_view no_colon = "it has no colon between a host and a device name";
inline constexpr std::string_view other_host = "its host is not this system's ALSA host";
inline constexpr std::string_view empty_name = "its device name is empty";

inline constexpr std::string_view default_device_label = "The system's default audio output device";
// "{}": the device's name, between U+201C and U+201D.
inline constexpr std::string_view device_label = "The audio output device \u201c{}\u201d";
inline constexpr std::string_view device_not_connected =
    "The audio output device \u201c{}\u201d isn't connected";
// The label, then the rate in kHz.
inline constexpr std::string_view cannot_run_at = "{} can't run at {} kHz";
// The label, then the size.
inline constexpr std::string_view cannot_run_buffer = "{} can't run with a buffer size of {} samples";

// The host part of the device ids this system lists.
inline constexpr std::string_view alsa_host = "alsa";

} // namespace backend::audio_engine::messages
