#pragma once
// The stop texts of the run machine, exactly as printed; formats take printf arguments. Any thread: the stops
// that print them allocate nothing.

namespace tarnel::run::machine_messages
{

// Frames and the call stack.
inline constexpr const char* callee_has_link = "a callee frame has a call link";
inline constexpr const char* segment_from_active_frame = "a segment is read from an active call frame";
inline constexpr const char* frame_to_pop = "a frame to pop";
inline constexpr const char* call_needs_state = "Call stage must have state";
inline constexpr const char* frame_count_range = "frame_count exceeds i32 range";
inline constexpr const char* event_capacity_overflow =
    "event buffer capacity is checked against the run's largest span";
inline constexpr const char* suspended_on_call =
    "internal error: entered unreachable code: a suspended frame waits on a Call stage";
inline constexpr const char* no_return = "Pipeline finished without a Return stage";
inline constexpr const char* output_not_provided = "Output %zu was not provided to pipeline";

// Operands.
inline constexpr const char* unit_value = "Unit values must be elided at compile time";
inline constexpr const char* zero_lanes = "an event payload needs at least one lane";
inline constexpr const char* empty_event_timing = "EmptyEvent atom operand must be event-timed, got %.*s";
inline constexpr const char* read_before_write = "register read before write; this is a compiler bug";
inline constexpr const char* repeat_register_uniform =
    "StreamRepeatOf must read a uniform register; this is a compiler bug";
inline constexpr const char* repeat_input_uniform =
    "StreamRepeatOf must read a uniform pipeline input; this is a compiler bug";
inline constexpr const char* repeat_multi_channel = "StreamRepeatOf over a multi-channel %s";

// Control flow.
inline constexpr const char* branch_not_scalar = "Branch condition must be scalar (compiler bug)";
inline constexpr const char* switch_not_scalar = "Switch scrutinee must be scalar (compiler bug)";

// Writing outputs.
inline constexpr const char* fill_element_type = "fill element type mismatch: expected %.*s, got %.*s";
inline constexpr const char* scalar_fill_channels = "compose_from channel mismatch: a scalar cannot fill a "
                                                    "%zu-channel stream; the compiler routes these edges "
                                                    "through `to_stream`";
inline constexpr const char* event_scalar_fill = "typecheck-unreachable: Event has no scalar-fill semantics";
inline constexpr const char* compose_timing = "compose_from timing mismatch: dst %.*s, src %.*s";

// State slots and memories.
inline constexpr const char* reset_needs_state = "ResetState target slot must have allocated state";
inline constexpr const char* unit_memory = "Unit memories must be elided at compile time";
inline constexpr const char* store_structured =
    "typecheck-unreachable: a structured event has no single element type";
inline constexpr const char* store_element_type = "Store: element type mismatch — input %.*s, memory %.*s";
inline constexpr const char* store_stream = "Store: stream-rate input not supported for memories";
inline constexpr const char* store_event = "Store: event-rate input not supported for memories";
inline constexpr const char* store_length = "Store: a value of %zu channels for a memory of length %zu";

} // namespace tarnel::run::machine_messages
