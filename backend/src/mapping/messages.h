#pragma once
// The mapping's log lines and stop messages, exactly as printed.

#include <string_view>

namespace backend::mapping::messages
{

inline constexpr std::string_view log_target = "vessik::mapping";

// Fields "clip" and "reason".
inline constexpr std::string_view unexplained_timing = "No diagnostic explains an unknown clip timing";

inline constexpr std::string_view tempi_fit_u32 = "a document's tempi fit a u32";
inline constexpr std::string_view instance_timing_listed =
    "an instance's timing indexes a record of the table";

} // namespace backend::mapping::messages
