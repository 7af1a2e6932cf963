#pragma once
// File paths as the text the front end reads: a path's bytes are UTF-8 where they can be, and what is not
// becomes U+FFFD so the listing can still name it. Any thread; no state.

#include <filesystem>
#include <string>

namespace backend::protocol
{

// The path's bytes with each byte that starts no well-formed UTF-8 sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

bool is_utf8_path(const std::filesystem::path& path) noexcept;

} // namespace backend::protocol
