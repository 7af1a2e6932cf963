#pragma once
// Reading a member's id back out of a core input id made of a prefix and the member's hyphenated id, so that
// a look-up by such an input compares ids rather than formatting every member's text. The prefixes are
// the stack's and the choice's, kept here so that the cores and the look-ups share them.

#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace corvane::document::clip::core
{

inline constexpr std::string_view layer_input_prefix = "enabled:";
inline constexpr std::string_view weight_input_prefix = "weight:";

// The member whose input id `text` is: `prefix` followed by the 36 lower-case characters, hyphenated
// 8-4-4-4-12, that the member's id is written as. None for any other text, so that two ids compare equal
// exactly when their texts do.
std::optional<InstanceId> member_of_input_text(std::string_view text, std::string_view prefix) noexcept;

// Where the member whose input id `text` is stands in `members` (its first place), none when the text names
// no member of them.
std::optional<std::size_t> member_index_of_input_text(std::string_view text, std::string_view prefix,
                                                      std::span<const InstanceId> members) noexcept;

} // namespace corvane::document::clip::core
