#pragma once
// Unicode letter, digit and case tests, full case mapping and the title case that names new clips after their
// files. Names may be in any script, so these run over Unicode rather than ASCII. Plain functions, any thread
// but the audio thread (results are new allocations).

#include <string>
#include <string_view>

namespace corvane::document
{

// Alphabetic, or a number of any kind (decimal digit, letter number, other number).
bool is_letter_or_digit(char32_t c) noexcept;
// The Lowercase and Uppercase properties.
bool is_lower_case(char32_t c) noexcept;
bool is_upper_case(char32_t c) noexcept;

// Full case mappings without a language's tailoring ("ß" upper-cases to "SS"). Invalid UTF-8 becomes U+FFFD.
std::string to_upper_case(std::string_view text);
std::string to_lower_case(std::string_view text);

// Words split at every character that is not a letter or digit (dropped), before an upper-case letter that
// follows a lower-case one (digits between them stay with the letter before), and before the last capital of
// a run of capitals followed by a lower-case letter; each word's first character upper-cased and the rest
// lower-cased; the words joined by single spaces. "kick_drum-01" gives "Kick Drum 01", "HTMLFile" gives
// "Html File". Invalid UTF-8 counts as a separator.
std::string title_case(std::string_view text);

} // namespace corvane::document
