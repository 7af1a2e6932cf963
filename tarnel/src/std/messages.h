#pragma once
// Every stop text of the element-wise kernels, exactly as printed; printf formats where a text carries
// values. Any thread: the stops that print them allocate nothing. The view stops the kernels share (element
// types, event views, index bounds) live with the views in run/io/messages.h.

namespace tarnel::standard::messages
{

// The kind, its element types joined by "/", then the debug name of the type found.
inline constexpr const char* only_supports =
    "internal error: entered unreachable code: %s only supports %s, got %.*s";

// The event path of the unary loop.
inline constexpr const char* expected_event_port = "expected an event-timed port";
inline constexpr const char* event_width_mismatch = "%s: a source of width %u for a payload of width %u";
inline constexpr const char* extend_mapped = "extend_mapped";
inline constexpr const char* zero_chunk = "chunk size must be non-zero";

// Our own wording where no text is fixed: a first fold operand that is not as long as the output.
inline constexpr const char* fold_length_mismatch =
    "variadic_fold: a first operand of %zu values for an output of %zu values";

} // namespace tarnel::standard::messages
