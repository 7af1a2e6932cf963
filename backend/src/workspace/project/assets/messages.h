#pragma once
// The texts of an audio import's refusals before anything is copied, exactly as reported.

#include <string_view>

namespace backend::workspace::project::assets::messages
{

inline constexpr std::string_view source_name_missing = "source filename is missing or not valid UTF-8";
inline constexpr std::string_view source_name_backslash =
    "source filename contains a backslash, which cannot be represented as a bundle path";

} // namespace backend::workspace::project::assets::messages
