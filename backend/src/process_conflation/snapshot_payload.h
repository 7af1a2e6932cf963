#pragma once
// A process snapshot as the records the process-update writer writes: events copied, each reading's keys
// and value by its kind, positions timed against the moment the snapshot goes out, note cells as the held
// pitches. Plain values; any thread.

#include "backend/src/process_conflation/records.h"
#include "backend/src/protocol/answer/process_views.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace backend::process_conflation
{

namespace payload
{
// channel_input, channel_input_peak, channel_rms, channel_peak.
struct ChannelValues
{
    corvane::document::ChannelId channel;
    ChannelValueList values;
    friend bool operator==(const ChannelValues&, const ChannelValues&) = default;
};
// The three position kinds: a frame or a beat, its rate, and the signed seconds until it is heard.
struct Position
{
    float position = 0.0f;
    float rate = 0.0f;
    float audible_in = 0.0f;
    friend bool operator==(const Position&, const Position&) = default;
};
// device_data, device_peak.
struct DeviceValues
{
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    ChannelValueList values;
    friend bool operator==(const DeviceValues&, const DeviceValues&) = default;
};
struct DeviceMeter
{
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    std::string meter;
    float value = 0.0f;
    friend bool operator==(const DeviceMeter&, const DeviceMeter&) = default;
};
// The three note kinds; only device_notes has a step.
struct Notes
{
    corvane::document::ChannelId channel;
    std::optional<corvane::document::StepId> step;
    protocol::answer::NoteActivity activity;
    friend bool operator==(const Notes&, const Notes&) = default;
};
} // namespace payload

// The small integers and flags go out as the snapshot holds them.
using ReadingPayloadValue = std::variant<payload::ChannelValues, payload::Position, reading::OptionalIndex,
                                         reading::LayerPlaying, reading::SlotIteration, reading::LoopCount,
                                         payload::DeviceValues, payload::DeviceMeter, payload::Notes>;

struct ReadingPayload
{
    VoiceId voice = 0;
    corvane::document::ClipId clip;
    InstancePathSegments path;
    ReadingKind kind = ReadingKind::channel_input;
    ReadingPayloadValue value;
    friend bool operator==(const ReadingPayload&, const ReadingPayload&) = default;
};

struct SnapshotPayload
{
    std::vector<ProcessEvent> events;
    std::vector<ReadingPayload> readings;
    friend bool operator==(const SnapshotPayload&, const SnapshotPayload&) = default;
};

// The snapshot's events and readings in its order; `now` is the one clock reading the whole snapshot's
// `audible_in` values count from. A reading whose kind is an event's, or whose value has another kind's
// shape, is a broken invariant of the folding.
SnapshotPayload map_snapshot_events(ProcessSnapshot snapshot, WallInstant now);

// The held pitches in ascending order and the notes below and above the range when held; velocities on a
// scale of 0 to 1 (the stored 7-bit value ÷ 127).
protocol::answer::NoteActivity map_note_activity(const NoteActivityLanes& lanes);

} // namespace backend::process_conflation
