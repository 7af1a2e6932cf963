#pragma once
// UTF-8 well-formedness, shared by the reader (strings) and the writer (paths). Any thread; no state.

#include <cstddef>
#include <string>
#include <string_view>

namespace base::json
{

// Length of the well-formed sequence starting at `p` (its first byte >= 0x80), or 0 when there is none:
// overlong forms, surrogates and code points beyond U+10FFFF are not well-formed.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t available) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

// The text with each byte that starts no well-formed sequence replaced by U+FFFD: bytes from outside (an OS
// error text naming a file) made fit for a JSON string.
std::string utf8_lossy(std::string_view text);

} // namespace base::json
