#pragma once
// The query answers' refusal reasons, warning line and stop message, exactly as printed.

#include <string_view>

namespace backend::query::messages
{

// Logged at warning level with the field "error", by whichever side answers the query.
inline constexpr std::string_view refused_query = "Refused query";
inline constexpr std::string_view refused_query_target = "vessik";

inline constexpr std::string_view examples_log_target = "vessik";
// The refusal's reason when the shell found no resources folder at start.
inline constexpr std::string_view no_resources_folder = "Vessik could not find its resources folder";
// Followed by the folder, then `examples_not_listed_reason` and the system's text.
inline constexpr std::string_view examples_not_listed = "Could not list the example projects in `";
inline constexpr std::string_view examples_not_listed_reason = "`: ";

inline constexpr std::string_view peaks_under_workspace_read =
    "Vessik::query reads peaks outside the workspace lock";

} // namespace backend::query::messages
