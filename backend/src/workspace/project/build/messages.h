#pragma once
// The project build's log line and stop message, exactly as printed.

#include <string_view>

namespace backend::workspace::project::build::messages
{

inline constexpr std::string_view log_target = "vessik::workspace::project::build";

// Field "error": the build error's message.
inline constexpr std::string_view build_failed = "Failed to build the document";

inline constexpr std::string_view writes_need_build = "only a build system that built writes parameters";

} // namespace backend::workspace::project::build::messages
