#pragma once
// The project build's log lines and stop messages, and those of the mapping of its timings, exactly as
// printed.

#include <string_view>

namespace backend::workspace::project::build::messages
{

inline constexpr std::string_view log_target = "vessik::workspace::project::build";

// Field "error": the build error's message.
inline constexpr std::string_view build_failed = "Failed to build the document";

inline constexpr std::string_view writes_need_build = "only a build system that built writes parameters";

// The timings' mapping logs under the target the log filter has always named it by.
inline constexpr std::string_view timings_log_target = "vessik::mapping";
// Fields "clip" and "reason".
inline constexpr std::string_view unexplained_timing = "No diagnostic explains an unknown clip timing";

inline constexpr std::string_view tempi_fit_u32 = "a document's tempi fit a u32";
inline constexpr std::string_view instance_timing_listed =
    "an instance's timing indexes a record of the table";

} // namespace backend::workspace::project::build::messages
