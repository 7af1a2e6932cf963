#pragma once
// Every stop text of the port views, exactly as printed; printf formats where a text carries values. Any
// thread: the stops that print them allocate nothing.

namespace tarnel::run::io::messages
{

// Frame ranges and shapes.
inline constexpr const char* frame_range_out_of_range = "frame range %zu..%zu out of range for %zu frames";
inline constexpr const char* frame_range_reversed = "frame range %zu..%zu is reversed";
inline constexpr const char* shape_span_overflow = "shape spans more than usize::MAX elements";

// Typed access: the type asked for, then the view's type (text forms).
inline constexpr const char* expected_element_type = "expected %.*s, got %.*s";

// Channels.
inline constexpr const char* one_channel_block =
    "one-channel block accessed by %s(%zu); pre-broadcast the operand at compile time, or read its single "
    "channel at index 0";
inline constexpr const char* channel_index_out_of_range = "channel index %zu out of range for %zu channels";
inline constexpr const char* channel_past_backing = "channel extends past the end of its backing";
inline constexpr const char* channel_stride_zero = "channel stride must be > 0 across multiple frames";
inline constexpr const char* channels_of_event = "typecheck-unreachable: channels are a Uniform/Stream concept";

// Dense-only views of event data.
inline constexpr const char* flat_of_event = "typecheck-unreachable: Event has no flat mutable slice view";
inline constexpr const char* piecewise_of_event =
    "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view";
inline constexpr const char* structured_element_type =
    "typecheck-unreachable: a structured event has no single element type";

// Scalars.
inline constexpr const char* scalar_multi_channel =
    "scalar() requires single-channel data; dispatch on shape with as_piecewise, or read one channel with "
    "channel()";
inline constexpr const char* scalar_mut_multi_channel =
    "scalar_mut() requires single-channel data; dispatch on shape with as_piecewise_mut, or write one channel "
    "with channel_mut()";
inline constexpr const char* into_scalar_multi_channel =
    "into_scalar() requires single-channel data; dispatch on shape with into_piecewise_mut, or write one "
    "channel with into_channel()";
inline constexpr const char* data_ref_not_scalar = "DataRef is not a scalar";
inline constexpr const char* data_mut_not_scalar = "DataMut is not a scalar";

// Copies: the destination's type, then the source's.
inline constexpr const char* copy_element_type_mismatch = "copy_from element type mismatch: dst %.*s, src %.*s";

// Our own wording of the bounds failures that carry no fixed text.
inline constexpr const char* index_out_of_range = "index %zu out of range for %zu elements";
inline constexpr const char* range_out_of_range = "range %zu..%zu out of range for %zu elements";
inline constexpr const char* copy_length_mismatch = "copy between slices of %zu and %zu elements";
inline constexpr const char* fill_from_frames_mismatch =
    "fill_from: a source of %zu frames for a channel of %zu frames";

} // namespace tarnel::run::io::messages
