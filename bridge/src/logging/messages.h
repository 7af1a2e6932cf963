#pragma once
// Texts of the logging set-up, exactly as printed. Any thread; constants only.

#include <string_view>

namespace bridge::logging::messages
{

// The target of the shell's own logging lines.
inline constexpr std::string_view target = "bridge::logging";

// Deferred warnings, each followed by the failure's text.
inline constexpr std::string_view not_writing_a_log_file = "Not writing a log file: ";
inline constexpr std::string_view failed_to_delete = "Failed to delete old log file ";

inline constexpr std::string_view no_state_folder =
    "neither XDG_STATE_HOME nor HOME names an absolute folder for the user's state";

// Why a filter text does not parse; the quoted part follows each.
inline constexpr std::string_view unknown_level = "unknown level ";
inline constexpr std::string_view not_a_module_path = "not a module path: ";
inline constexpr std::string_view more_than_one_equals = "more than one \"=\" in ";
// The line printed on standard error for a filter that does not parse: the variable, "=", the quoted value,
// this, the reason, and the end below.
inline constexpr std::string_view not_a_log_filter = " is not a log filter: ";
// The end of the line printed on standard error for a filter that does not parse.
inline constexpr std::string_view using_default_filter = "; logging at level info for every target";

inline constexpr std::string_view installed_twice =
    "bridge::logging: logging is already set up in this process";
inline constexpr std::string_view writer_not_started =
    "bridge::logging: the log writer thread cannot be started";

} // namespace bridge::logging::messages
