#pragma once
// Texts of the shell's start-up, exactly as printed. Any thread; constants only.

#include <string_view>

namespace bridge::startup::messages
{

// The target of start-up's own log lines.
inline constexpr std::string_view target = "bridge";

inline constexpr std::string_view context_thread_failed = "unable to create thread with 8MiB stack";
// One line on standard error, followed by what the builder threw.
inline constexpr std::string_view context_panicked =
    "the generated application context panicked during its creation: ";
inline constexpr std::string_view unknown_exception = "an exception of an unknown type";
// `main`'s line when the application cannot be built, followed by the error.
inline constexpr std::string_view error_prefix = "Error: ";

inline constexpr std::string_view no_resources =
    "Could not find the resources folder, so no example projects are offered";
inline constexpr std::string_view no_resources_found =
    "neither a \"resources\" folder beside the program nor ";

inline constexpr std::string_view settings_dialog_title = "Could not load settings";
// After the settings error's text and two line breaks.
inline constexpr std::string_view settings_dialog_advice =
    "Vessik is using the default settings for this session and won't change the file. Fix or remove it, "
    "then restart Vessik.";
inline constexpr std::string_view open_dialog_title = "Could not open project";

inline constexpr std::string_view registered_once =
    "bridge::startup: set-up registers each managed state once";
inline constexpr std::string_view pending_opens_registered =
    "bridge::startup: start-up registers the pending opens before set-up";

} // namespace bridge::startup::messages
