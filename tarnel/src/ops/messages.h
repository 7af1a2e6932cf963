#pragma once
// Every stop message of the operator enumeration and its port queries, exactly as printed, with the stops
// that complete them with a kind name and an index. Compile side only.

#include <cstdint>
#include <string_view>

namespace tarnel::ops::messages
{

inline constexpr std::string_view has_no_input_at_index = " has no input at index ";
inline constexpr std::string_view has_no_output_at_index = " has no output at index ";
inline constexpr std::string_view signature_has_no_input_at_index =
    "element-wise signature has no input at index ";
inline constexpr std::string_view audio_operator_has_no_inputs = "AudioOperator has no inputs";
inline constexpr std::string_view invalid_output_index = "Invalid output index: ";
inline constexpr std::string_view min_only_supports =
    "internal error: entered unreachable code: Min only supports I32/I64/F32/F64";
inline constexpr std::string_view max_only_supports =
    "internal error: entered unreachable code: Max only supports I32/I64/F32/F64";
inline constexpr std::string_view latch_value_timing = "a Latch value input is uniform- or stream-timed";
inline constexpr std::string_view not_a_device_kind =
    "tarnel::ops: device port functions serve only the device kinds";
inline constexpr std::string_view payload_of_another_kind =
    "tarnel::ops: operator payload asked of another kind";

// "<kind> has no input at index <index>".
[[noreturn]] void stop_no_input(std::string_view kind, std::uint64_t index) noexcept;
// "<kind> has no output at index <index>".
[[noreturn]] void stop_no_output(std::string_view kind, std::uint64_t index) noexcept;
// <text><index>, for the messages that end in an index.
[[noreturn]] void stop_with_index(std::string_view text, std::uint64_t index) noexcept;

} // namespace tarnel::ops::messages
