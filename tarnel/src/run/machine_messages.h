/*
 * Holds the fixed wording for the points where the run machine ends a run on a broken rule, as
 * opposed to a RunError that is handed back to the caller. A plain text goes to base::fatal_stop;
 * one with conversion marks goes to base::fatal_stopf, whose arguments must agree with the marks
 * in number, order and type. Each constant is an inline pointer to a literal, so sources that
 * include the header share one definition and nothing is built at run time.
 */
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
// A %zu mark reads a std::size_t, so a narrower number has to be cast at the call, as
// fill_with_scalar does with its 16-bit channel count.
inline constexpr const char* output_not_provided = "Output %zu was not provided to pipeline";

// Operands.
inline constexpr const char* unit_value = "Unit values must be elided at compile time";
inline constexpr const char* zero_lanes = "an event payload needs at least one lane";
// A %.*s mark takes two arguments, an int length and then a character pointer. Callers therefore
// cast the size of a string_view to int, and the text needs no terminating zero.
inline constexpr const char* empty_event_timing = "EmptyEvent atom operand must be event-timed, got %.*s";
inline constexpr const char* read_before_write = "register read before write; this is a compiler bug";
inline constexpr const char* repeat_register_uniform =
    "StreamRepeatOf must read a uniform register; this is a compiler bug";
inline constexpr const char* repeat_input_uniform =
    "StreamRepeatOf must read a uniform pipeline input; this is a compiler bug";
// stream_repeat fills the mark with "register" or "pipeline input", the two sources that can have
// more than one channel.
inline constexpr const char* repeat_multi_channel = "StreamRepeatOf over a multi-channel %s";

// Control flow.
inline constexpr const char* branch_not_scalar = "Branch condition must be scalar (compiler bug)";
inline constexpr const char* switch_not_scalar = "Switch scrutinee must be scalar (compiler bug)";

// Writing outputs.
inline constexpr const char* fill_element_type = "fill element type mismatch: expected %.*s, got %.*s";
// The adjacent literals join into one format; its number is the destination's channel count.
inline constexpr const char* scalar_fill_channels = "compose_from channel mismatch: a scalar cannot fill a "
                                                    "%zu-channel stream; the compiler routes these edges "
                                                    "through `to_stream`";
// fill_with_scalar prints this for structured destinations and for atom events alike.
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

// Value stages.
inline constexpr const char* channels_of_event =
    "typecheck-unreachable: channels are a Uniform/Stream concept";
inline constexpr const char* to_stream_unit =
    "internal error: entered unreachable code: ToStream: unsupported element type %.*s";
inline constexpr const char* to_stream_dense =
    "ToStream needs a uniform, one-frame or broadcast source; the compiler never gives it a stream of "
    "distinct frames";
inline constexpr const char* zero_chunk = "chunk size must be non-zero";
inline constexpr const char* splat_not_scalar = "Splat input must be a scalar";
inline constexpr const char* cast_pair =
    "internal error: entered unreachable code: Cast: unsupported (from, to) pair %s";
inline constexpr const char* structured_element =
    "typecheck-unreachable: a structured event has no single element type";
inline constexpr const char* emit_stream_payload = "EmitEvent payload must be uniform-timed (decision 0016)";
inline constexpr const char* emit_from_frame = "an event is emitted from an active call frame";

// Reductions and search; the formats take the stage's name.
inline constexpr const char* reduce_unit =
    "internal error: entered unreachable code: %s: unsupported element type %.*s";
// Printed for ReduceFirst and ReduceLast. ReduceAt on a source without enough frames ends at
// index_after_clamp instead.
inline constexpr const char* reduce_needs_frame = "%s requires at least one frame";
inline constexpr const char* index_needs_frame = "ReduceAt Value index must have a frame";
// The clamp uses the frame count of the current frame, so the stop is still reached when a source
// channel has fewer frames than that.
inline constexpr const char* index_after_clamp = "ReduceAt index must be within frame range after clamping";
inline constexpr const char* comparand_needs_frame = "FindFirst Value comparand must have a frame";

} // namespace tarnel::run::machine_messages
