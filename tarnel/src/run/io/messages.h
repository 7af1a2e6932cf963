/*
 * Holds the wording for failed frame ranges, channel access, copies, event payloads and field
 * queries, with no logic of its own. A caller supplies the values in the order of a text's
 * conversions: %zu takes a std::size_t, %u an unsigned int, and %.*s an int length followed by a
 * character pointer. A text and its callers have to change together, because a conversion that
 * does not match its argument is undefined behaviour, and two swapped counts of the same type
 * still print, with the meaning reversed.
 */
#pragma once
// Every stop text of the port views, exactly as printed; printf formats where a text carries values. Any
// thread: the stops that print them allocate nothing.

namespace tarnel::run::io::messages
{

// Frame ranges and shapes.
inline constexpr const char* frame_range_out_of_range = "frame range %zu..%zu out of range for %zu frames";
// Start, then end: a range from 8 to 3 prints "frame range 8..3 is reversed". The frame count is
// not an argument here, unlike in the text above.
inline constexpr const char* frame_range_reversed = "frame range %zu..%zu is reversed";
inline constexpr const char* shape_span_overflow = "shape spans more than usize::MAX elements";

// Typed access: the type asked for, then the view's type (text forms).
inline constexpr const char* expected_element_type = "expected %.*s, got %.*s";

// Channels.
inline constexpr const char* one_channel_block =
    "one-channel block accessed by %s(%zu); pre-broadcast the operand at compile time, or read its single "
    "channel at index 0";
// Valid indices end one below the count, so index 2 of 2 channels is already out of range.
inline constexpr const char* channel_index_out_of_range = "channel index %zu out of range for %zu channels";
inline constexpr const char* channel_past_backing = "channel extends past the end of its backing";
// A stride of 0 would put every frame of the channel on the same element; a single frame takes no
// step, hence "multiple".
inline constexpr const char* channel_stride_zero = "channel stride must be > 0 across multiple frames";
// The "typecheck-unreachable" prefix marks a question that makes no sense for the port's timing,
// which the type checker rules out before a run, unlike a bad size or index.
inline constexpr const char* channels_of_event =
    "typecheck-unreachable: channels are a Uniform/Stream concept";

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
    "scalar_mut() requires single-channel data; dispatch on shape with as_piecewise_mut, or write one "
    "channel with channel_mut()";
inline constexpr const char* into_scalar_multi_channel =
    "into_scalar() requires single-channel data; dispatch on shape with into_piecewise_mut, or write one "
    "channel with into_channel()";
inline constexpr const char* data_ref_not_scalar = "DataRef is not a scalar";
inline constexpr const char* data_mut_not_scalar = "DataMut is not a scalar";

// Copies: the destination's type, then the source's.
inline constexpr const char* copy_element_type_mismatch =
    "copy_from element type mismatch: dst %.*s, src %.*s";

// Our own wording of the bounds failures that carry no fixed text.
inline constexpr const char* index_out_of_range = "index %zu out of range for %zu elements";
// Counts elements, not frames: an interleaved stream of 4 frames and 2 channels has a limit of 8
// here.
inline constexpr const char* range_out_of_range = "range %zu..%zu out of range for %zu elements";
inline constexpr const char* copy_length_mismatch = "copy between slices of %zu and %zu elements";
inline constexpr const char* fill_from_frames_mismatch =
    "fill_from: a source of %zu frames for a channel of %zu frames";

// Event payloads assembled from parts (the texts of EventPayloadError).
inline constexpr const char* payload_zero_lanes = "an event payload needs at least one lane";
inline constexpr const char* payload_overflow = "event payload spans more than usize::MAX elements";
// The count found comes first, then the count needed.
inline constexpr const char* payload_length = "payload of %zu elements is not the %zu the timeline needs";
inline constexpr const char* permutation_length = "permutation of %zu elements is not the capacity of %zu";
// Field index, elements held, elements needed, lanes: 4 events of 2 lanes need 8, so 6 held in
// field 1 prints "field 1 holds 6 elements, not the 8 its 2 lanes per event need".
inline constexpr const char* field_length =
    "field %zu holds %zu elements, not the %zu its %zu lanes per event need";
// Equal neighbours are in order: 0, 3, 3, 7 is sorted, 0, 5, 3 is not.
inline constexpr const char* offsets_unsorted = "event offsets are not sorted non-decreasing";
inline constexpr const char* count_exceeds_capacity = "live event count %zu exceeds capacity %zu";
// The first capacity this describes is 4294967296, which no longer fits 32 bits, so it needs %zu.
inline constexpr const char* capacity_exceeds_u32 = "event capacity %zu exceeds u32::MAX";

// Appending events.
inline constexpr const char* push_scalar_only =
    "push is scalar-only, but this payload has %u lanes; use push_lanes";
inline constexpr const char* push_row_length =
    "push: a row of length %zu for a structured event of arity %zu";
// A scalar row has one value per field, too few for a field of several lanes. The dash is not an
// ASCII hyphen, so a search for this text must use the same character.
inline constexpr const char* push_multi_lane_field =
    "push: a scalar row for a structured event with a field of more than one lane — use push_row";
inline constexpr const char* field_element_type_mismatch = "structured event field element type mismatch";
inline constexpr const char* extend_kind_mismatch = "extend_from: structured/atom event mismatch";
inline constexpr const char* extend_element_type_mismatch =
    "extend_from element type mismatch: dst %.*s, src %.*s";
// The source's width comes first here, while the element type text above names the destination
// first.
inline constexpr const char* extend_width_mismatch =
    "extend_from: a source of width %u for a payload of width %u";
inline constexpr const char* extend_arity_mismatch =
    "extend_from: a source of arity %zu for a structured event of arity %zu";
// Mixes conversions: the field index is a %zu, both widths are %u.
inline constexpr const char* extend_field_width_mismatch =
    "extend_from: a source whose field %zu has width %u for a field of width %u";
inline constexpr const char* declared_events_out_of_range =
    "%zu events out of range: empty structured event has no events";

// Read-only views of buffers.
inline constexpr const char* as_ref_unsorted =
    "as_ref requires sorted state; use into_ref to seal an unsorted buffer";
inline constexpr const char* structured_as_ref = "structured-event as_ref needs an owned ref; use into_ref";
inline constexpr const char* structured_slice_as_ref =
    "structured-event slice_frames needs an owned ref; use into_ref";

// Field queries.
inline constexpr const char* field_out_of_range = "field %zu out of range for an event of arity %zu";
// Fields count from 0, so field 2 of an event of arity 2 gets this text.
inline constexpr const char* lanes_of_dense = "typecheck-unreachable: lanes are an event concept";
inline constexpr const char* field_of_dense = "typecheck-unreachable: an event field is an event concept";
inline constexpr const char* arity_of_dense = "typecheck-unreachable: arity is an event concept";

// Our own wording where no text is fixed: appending to or from dense data, and a lane run of the wrong
// length.
inline constexpr const char* extend_dense = "typecheck-unreachable: extend_from is an event concept";
inline constexpr const char* push_lanes_length = "push_lanes: a run of %zu values for a payload of %u lanes";
// The width needed comes before the length given, the reverse of push_lanes_length: 3 values for a
// 2-lane field 1 prints "push_row: field 1 takes 2 values per event, not 3".
inline constexpr const char* push_row_field_length = "push_row: field %zu takes %u values per event, not %zu";

} // namespace tarnel::run::io::messages
