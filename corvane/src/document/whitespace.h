#pragma once
// Trimming Unicode White_Space from both ends of texts read from a project file or entered by a user.
// Plain functions, any thread but the audio thread (a trimmed text is a new allocation).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::document
{

// The part of `text` between the White_Space at its two ends, as a view into it: what the trims below keep,
// found without making a text.
std::string_view trimmed_whitespace(std::string_view text) noexcept;

// `text` without White_Space at either end; an untrimmed text is handed back without a copy. Only the code
// points at the two ends are decoded; invalid UTF-8 there counts as not whitespace.
std::string tidy_whitespace(std::string text);

// Each entry trimmed; the entries left empty are dropped, the others keep their order.
std::vector<std::string> tidy_whitespace_list(std::vector<std::string> texts);

// A present text trimmed, and absent when that leaves it empty.
std::optional<std::string> tidy_whitespace_opt(std::optional<std::string> text);

} // namespace corvane::document
