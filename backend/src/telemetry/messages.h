#pragma once
// The launch report's log lines and fixed texts, exactly as written. Constants only.

#include <string_view>

namespace backend::telemetry::messages
{

inline constexpr std::string_view log_target = "vessik::telemetry";

// The thread's full name, in log lines; the system keeps at most 15 bytes of it.
inline constexpr std::string_view thread_name = "launch telemetry";

// Followed by the system's error text.
inline constexpr std::string_view thread_not_started = "Could not start the launch telemetry thread: ";
// Followed by the InstallIdError text.
inline constexpr std::string_view not_reporting = "Not reporting the launch: ";
// Followed by the LaunchReportError text.
inline constexpr std::string_view not_reported = "Could not report the launch: ";
inline constexpr std::string_view reported = "Reported the launch";

// A file that is not UTF-8 text fails its read with this text.
inline constexpr std::string_view install_id_not_utf8 = "stream did not contain valid UTF-8";

} // namespace backend::telemetry::messages
