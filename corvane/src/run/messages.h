#pragma once
// Every stop text of the runner, its commands and its audio side, exactly as printed. Any thread: the stops
// that print them allocate nothing.

namespace corvane::run::messages
{

inline constexpr const char* no_event_room = "an audio loop needs event room to count dropped updates in";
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
inline constexpr const char* slot_events = "a voice queues at most 64 note events between two buffers";
inline constexpr const char* held_notes = "a preview voice holds at most 32 notes";
inline constexpr const char* retire_backlog = "retired values fit the retire ring and its backlog";

} // namespace corvane::run::messages
