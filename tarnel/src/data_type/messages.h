#pragma once
// Every stop message of the value vocabulary, exactly as printed.

#include <string_view>

namespace tarnel::data_type::messages
{

inline constexpr std::string_view repeated_length_overflow = "ElementVec::repeated length overflow";
inline constexpr std::string_view capacity_overflow = "capacity overflow";
inline constexpr std::string_view concat_checked_element_type =
    "internal error: entered unreachable code: concat checked element_type";
inline constexpr std::string_view no_multiplicative_identity = "PrimitiveType has no multiplicative identity";
inline constexpr std::string_view tuple_has_no_data_type = "Ty::data_type asked of a tuple type";

// printf formats.
// A failed length assertion of broadcast: the vector's length, then 1.
inline constexpr const char* broadcast_length_assertion =
    "assertion `left == right` failed: ElementVec::broadcast requires a length-1 vec\n  left: %zu\n right: "
    "%zu";
// Typed access of the wrong element type: the accessor, the type asked for, the type held (text forms).
inline constexpr const char* element_type_mismatch = "%s: expected %s, got %s";

} // namespace tarnel::data_type::messages
