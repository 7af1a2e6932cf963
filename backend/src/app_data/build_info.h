#pragma once
// The program's constants that a release fixes: the name it records as the writer of the folders it saves,
// and its version, which the version query answers and the launch report sends. A Linux build has no release
// channel, so there is none here and the channel query answers null. Header only, so that the shell reads the
// same text without linking the back end. Any thread.

#include <string_view>

namespace backend::app_data::build_info
{

inline constexpr std::string_view generator_name = "corvane-vessik";
inline constexpr std::string_view version = "0.22.0";

} // namespace backend::app_data::build_info
