#pragma once
// The peaks query's refusal reason, exactly as the front end receives it.

#include <string_view>

namespace backend::peaks::messages
{

// Followed by the file path.
inline constexpr std::string_view error_loading = "error loading ";

} // namespace backend::peaks::messages
