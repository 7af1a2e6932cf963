/*
 * Gathers the stop texts as constant strings, so a stop only has to pass on a pointer. Most are
 * printed as they stand; those with placeholders are formats, whose arguments must agree with them
 * in number, order and type. Limits and function names quoted inside a text are plain characters
 * that do not follow the code when it changes.
 */
#pragma once
// Every stop text of the runner, its commands and its audio side, exactly as printed. Any thread: the stops
// that print them allocate nothing.

namespace corvane::run::messages
{

inline constexpr const char* no_event_room = "an audio loop needs event room to count dropped updates in";
// Refers to the checking function by name, so renaming that function means editing this text too.
inline constexpr const char* update_ring_size =
    "the update queue's size was checked with update_ring_capacity";
// Formatted with the link's lifecycle room and the runner's slot count.
inline constexpr const char* lifecycle_room =
    "the update link keeps lifecycle room for as many voices as the runner has slots: lifecycle room %llu, "
    "voice slots %llu";
inline constexpr const char* pool_lanes = "the stream pool has as many lanes as the runner is configured for";
inline constexpr const char* positive_rate = "the audio loop runs at a positive rate";
inline constexpr const char* instant_ahead = "a stream instant a block ahead is representable";
inline constexpr const char* parameter_index =
    "a program parameter index lies within the program's parameters";
// The 64 is written out rather than formatted in, so it has to be kept equal to the limit it
// reports.
inline constexpr const char* slot_events = "a voice queues at most 64 note events between two buffers";
inline constexpr const char* held_notes = "a preview voice holds at most 32 notes";
inline constexpr const char* retire_backlog = "retired values fit the retire ring and its backlog";

// The audio callback and its block reports.
inline constexpr const char* output_channels = "an output stream has at least one channel";
inline constexpr const char* sample_type = "host supplied incorrect sample type";
// Takes one argument, the pipeline index, which live_pipeline casts to unsigned long long to match
// the placeholder.
inline constexpr const char* tombstone = "Pipeline at index %llu is a tombstone";
// Printed when voice_param_type meets an input port that is not an atom.
inline constexpr const char* structured_input = "expected an atom value type, got a structured event";
inline constexpr const char* wide_input = "64-bit element types are not supported";
inline constexpr const char* unit_param = "Unit voice params are not supported";
// Kept apart from the wide input text, so that the printed line tells a voice param from an input.
inline constexpr const char* wide_param = "64-bit voice params are not supported";
inline constexpr const char* interleave = "buffer length must be divisible by channels";
inline constexpr const char* chunk_size = "chunk size must be non-zero";
inline constexpr const char* audio_output = "a voice's audio output is a 32-bit float stream";
inline constexpr const char* output_frames = "a voice's audio output spans the buffer's frames";
inline constexpr const char* unit_payload =
    "internal error: entered unreachable code: Corvane probes never emit unit (bare-trigger) payloads";
inline constexpr const char* wide_payload =
    "internal error: entered unreachable code: Corvane probes never emit 64-bit element types";
inline constexpr const char* event_payload = "typecheck-unreachable: channels are a Uniform/Stream concept";
inline constexpr const char* structured_payload =
    "typecheck-unreachable: a structured event has no single element type";
inline constexpr const char* note_activity_uniform = "a note activity probe emits uniform lanes";
// States a lower bound, not an exact count, so a probe with more than 130 lanes does not
// contradict it.
inline constexpr const char* note_activity_lanes = "a note activity probe emits at least 130 lanes";
// Formatted with the expected and the found element type.
inline constexpr const char* payload_type = "expected %s, got %s";

} // namespace corvane::run::messages
