#pragma once
// Every stop message of the value vocabulary, exactly as printed.

#include <string_view>

namespace tarnel::data_type::messages
{

inline constexpr std::string_view broadcast_requires_length_one = "ElementVec::broadcast requires a length-1 vec";
inline constexpr std::string_view repeated_length_overflow = "ElementVec::repeated length overflow";
inline constexpr std::string_view capacity_overflow = "capacity overflow";
inline constexpr std::string_view concat_checked_element_type =
    "internal error: entered unreachable code: concat checked element_type";
inline constexpr std::string_view no_multiplicative_identity = "PrimitiveType has no multiplicative identity";

} // namespace tarnel::data_type::messages
