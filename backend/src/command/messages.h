#pragma once
// The command dispatch's log lines and stop messages, exactly as printed.

#include <string_view>

namespace backend::command::messages
{

inline constexpr std::string_view log_target = "vessik";

// Field "error": the refusal's text.
inline constexpr std::string_view refused = "Refused command";

inline constexpr std::string_view active_without_runtime =
    "backend::command: an active audio engine has no runtime";

} // namespace backend::command::messages
