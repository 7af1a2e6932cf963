#pragma once
// The process-update sender's log lines, exactly as printed. Constants only.

#include <string_view>

namespace bridge::process_updates::messages
{

inline constexpr std::string_view log_target = "bridge::process_updates";

// Field "error": why the text was not written or not handed to the channel.
inline constexpr std::string_view send_failed = "Failed to send process updates";

} // namespace bridge::process_updates::messages
