/*
 * Holds the texts the compilers stop with, as plain C strings passed to checks such as base::check
 * in instruction.cpp or formatted first. Being inline constexpr, they need no source file and each
 * name is one object across the program. A text with conversions needs its arguments in the same
 * order and of matching type, since printf formatting does not convert them.
 */
#pragma once
// The stop texts of the function, instruction and module compilers, exactly as printed; formats take printf
// arguments. Compiling thread.

namespace tarnel::compile::messages
{

// Shared by the asset lookup in compile_apply and by memory_slot; the key itself is not printed.
inline constexpr const char* no_entry_for_key = "no entry found for key";
inline constexpr const char* block_must_exist = "every block the entry reaches is defined in the function";
inline constexpr const char* jump_target_must_exist = "jump target block must exist in function";
inline constexpr const char* block_param_not_register =
    "internal error: entered unreachable code: block param ValueId(%u) mapped to a non-register operand";
inline constexpr const char* redirect_reads_no_register =
    "internal error: entered unreachable code: redirecting an operand that reads no register";
inline constexpr const char* terminal_edge_mismatch =
    "internal error: entered unreachable code: terminal/edge mismatch";
inline constexpr const char* terminator_not_jump =
    "internal error: entered unreachable code: terminator_to_stage must point to a Jump stage";
inline constexpr const char* terminator_not_branch =
    "internal error: entered unreachable code: terminator_to_stage must point to a Branch stage";
inline constexpr const char* terminator_not_switch =
    "internal error: entered unreachable code: terminator_to_stage must point to a Switch stage";
inline constexpr const char* thunk_tail_not_jump =
    "internal error: entered unreachable code: thunk_tail_jumps must point to a Jump stage";
inline constexpr const char* pending_reset_not_reset =
    "internal error: entered unreachable code: pending_resets must point at Stage::ResetState";

inline constexpr const char* structured_event_without_fields = "a structured event needs at least one field";
inline constexpr const char* field_without_lanes =
    "a structured event field needs at least one payload lane, got %u";
inline constexpr const char* event_atom_without_lanes =
    "an event atom needs at least one payload lane, got %u";
// Takes three arguments in this order: a C string, a size_t count and an unsigned limit.
inline constexpr const char* too_many_channels =
    "a %s of %zu channels exceeds the %u channels an element type can carry";

inline constexpr const char* undeclared_parameter = "typecheck should have rejected undeclared parameter";
// Stops a uniform stream constant in compile_constant: 65535 equal channels pass, 65536 stop.
inline constexpr const char* stream_constant_too_wide =
    "a stream constant of more than u16::MAX channels has no element type";
// The same limit for a stream constant whose channels differ, tested before its row is added.
inline constexpr const char* stream_broadcast_too_wide =
    "a stream broadcast of more than u16::MAX channels has no element type";
inline constexpr const char* to_stream_of_structured = "expected an atom value type, got a structured event";
// Guards the agreement between is_stateful_kind and the built processor's state_signature.
inline constexpr const char* stateful_exactly_with_signature =
    "an operator is stateful exactly when its processor declares a state signature";

inline constexpr const char* unbound_resources = "unbound resources: %s";

} // namespace tarnel::compile::messages
