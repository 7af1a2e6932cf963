#pragma once
// Every stop text of the routing, source, state, event and level processors, exactly as printed; printf
// formats where a text carries values. Any thread: the stops that print them allocate nothing. The view
// stops they share (element types, channels, appends) live with the views in run/io/messages.h.

namespace tarnel::standard::processor_messages
{

// The kind, then the debug name of the element type found ("Unit").
inline constexpr const char* routing_unit =
    "internal error: entered unreachable code: %s supports Bool/I32/I64/F32/F64, got %.*s";
// The kind, then the debug name of the element type found.
inline constexpr const char* level_only_floats =
    "internal error: entered unreachable code: %s only supports F32/F64, got %.*s";

// Routing.
inline constexpr const char* expected_event_port = "expected an event-timed port";
inline constexpr const char* zero_chunk = "chunk size must be non-zero";
inline constexpr const char* splice_range = "assertion failed: start <= end && end <= self.frame_count";
inline constexpr const char* splice_index_frame = "a uniform index holds one frame per lane";

// Sources.
inline constexpr const char* constant_unit =
    "internal error: entered unreachable code: Constant cannot have a Unit value";

// Latch.
inline constexpr const char* latch_requires_state = "Latch requires state";
inline constexpr const char* latch_state_type = "Latch state must be LatchState";
inline constexpr const char* latch_unit =
    "internal error: entered unreachable code: Latch rejects Unit at construction";
inline constexpr const char* latch_input_frame = "a non-empty input holds frame 0";
inline constexpr const char* latch_initial_frame = "a uniform initial holds one frame per channel";

} // namespace tarnel::standard::processor_messages
