#pragma once
// The asset-file check's thread name, log lines and stop messages, exactly as written.

#include <string_view>

namespace backend::asset_file_checks::messages
{

inline constexpr std::string_view log_target = "vessik::asset_file_checks";

// The full name, in log lines; the system keeps at most 15 bytes of a thread's name.
inline constexpr std::string_view thread_name = "asset-file-check";

inline constexpr std::string_view start_failed = "Failed to start checking asset files";
inline constexpr std::string_view record_failed = "Failed to record an examined asset file";

inline constexpr std::string_view check_not_running =
    "vessik::asset_file_checks: a check thread's project left the running checks";

} // namespace backend::asset_file_checks::messages
