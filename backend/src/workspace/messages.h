#pragma once
// The workspace's texts, log lines and stop messages, exactly as printed; "{}" marks where each value goes,
// filled in order by project::messages::fill.

#include <string_view>

namespace backend::workspace::messages
{

inline constexpr std::string_view log_target = "vessik::workspace";

inline constexpr std::string_view replaced_untouched = "Opened project replaces untouched project `{}`";
inline constexpr std::string_view inserted = "Inserted project with ID `{}`";
inline constexpr std::string_view focus_set = "Set focus to project `{}`";
// Target vessik::workspace::project.
inline constexpr std::string_view dropped_view_state =
    "Dropped the view state of {} folder(s) the document no longer holds";

// Workspace errors.
inline constexpr std::string_view not_in_workspace = "The project is not in the workspace";
inline constexpr std::string_view path_open_in_window =
    "“{}” is open in the window “{}”. Close that window first, or save to a different location.";
inline constexpr std::string_view mutation_failed = "Failed to mutate project: {}";

// The headlines of a failed open, by the kind of load error; the detail follows after two line breaks.
inline constexpr std::string_view not_found = "“{}” could not be found. It may have been moved or deleted.";
inline constexpr std::string_view no_permission = "Corvane Vessik doesn't have permission to read “{}”.";
inline constexpr std::string_view unreadable = "“{}” could not be read.";
inline constexpr std::string_view newer_version =
    "“{}” was saved by a newer version of Corvane Vessik. Update Corvane Vessik to open it.";
inline constexpr std::string_view newer_version_detail =
    "The project uses format version {}; this version of Corvane Vessik reads up to {}.";
inline constexpr std::string_view not_a_project = "“{}” is not an Corvane project, or it is damaged.";
inline constexpr std::string_view audio_too_long =
    "“{}” uses an audio file too long for Corvane Vessik, so it can't be opened.";
inline constexpr std::string_view unplayable_audio =
    "“{}” uses an audio file Corvane Vessik can't play, so it can't be opened.";
inline constexpr std::string_view damaged = "“{}” is damaged and can't be opened.";
inline constexpr std::string_view headline_break = "\n\n";

// Stops.
inline constexpr std::string_view inserting_clip_failed = "inserting clip failed";
inline constexpr std::string_view focus_not_open = "vessik::workspace: the focused project is not open";
inline constexpr std::string_view asset_not_scanned = "a saved project scans every asset it holds";

} // namespace backend::workspace::messages
