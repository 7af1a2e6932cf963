#pragma once
// The answer writers' log lines and stop messages, exactly as printed.

#include <string_view>

namespace backend::protocol::answer::messages
{

// The query answer task logs under the target of the shell's command handlers, which start it.
inline constexpr std::string_view query_log_target = "bridge::commands";

inline constexpr std::string_view query_panicked = "Answering a query panicked; aborting";
inline constexpr std::string_view query_not_written = "Could not write a query answer";
inline constexpr std::string_view message_error_refused =
    "backend::protocol::answer: the writer refused a message error, which holds a text alone";

} // namespace backend::protocol::answer::messages
