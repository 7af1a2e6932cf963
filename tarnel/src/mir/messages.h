/*
 * Fixed texts are string_views, while texts with a number are const char*, because printf-style
 * formatting needs a null-terminated format; each %u takes a 32-bit id and each %zu a std::size_t,
 * so arguments must keep those types and their order.
 */
#pragma once
// Every stop message of the MIR function form, exactly as printed (printf formats where a number follows).

#include <string_view>

namespace tarnel::mir::messages
{

inline constexpr std::string_view output_inits_per_output =
    "CallSegment::output_inits must have one entry per output value";
inline constexpr const char* block_never_defined = "block %u was declared but never defined";
// 65535 is the largest 16-bit count, so 65536 channels is the first refused.
inline constexpr const char* memory_too_wide =
    "a memory of %zu channels exceeds the 65535 channels an element type can carry";
inline constexpr std::string_view memory_count_wider_than_u16 = "new_memory rejects a count wider than u16";
inline constexpr const char* cannot_remove_entry = "cannot remove the entry block (id %u)";
// Ids count from 0: in a table of 9 values, ValueId(9) is already outside.
inline constexpr const char* value_out_of_range = "ValueId(%u) is outside the value table of %zu values";
inline constexpr const char* block_out_of_range = "BlockId(%u) is outside the %zu block slots";
// A ValueName holds just an offset and a length, not its owner, so a foreign name is inferred from
// its range.
inline constexpr std::string_view value_name_outside_text =
    "a value's name lies outside its function's names: it was made by another function";
inline constexpr const char* memory_out_of_range = "MirMemoryId(%u) is outside the %zu memories";

} // namespace tarnel::mir::messages
