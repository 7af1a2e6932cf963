#pragma once
// What the back end keeps of the runtime's process reports between two snapshots, and the snapshot itself:
// voice events, reading addresses and the values read there. Plain values; the state thread owns them.

#include "audio_runtime/src/runtime/runtime_update.h"
#include "backend/src/protocol/answer/process_views.h"
#include "base/src/small_vector.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/run/commands.h"
#include "corvane/src/run/updates.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace backend::process_conflation
{

using audio_runtime::runtime::WallInstant;
using corvane::run::VoiceId;
using corvane::run::updates::NoteActivityLanes;

// The runtime sends reports by the million and the drain releases each one: a path a few instances deep and
// the values of up to eight channels live inside the report rather than in heap blocks of their own.
using InstancePathSegments = base::SmallVector<protocol::answer::InstancePathStep, 4>;
using ChannelValueList = base::SmallVector<float, 8>;

// Where in a voice a report comes from: the instances passed through below the voice's clip, outermost
// first. Two paths are equal when every segment's instance and slot are.
struct InstancePath
{
    InstancePathSegments segments;

    friend bool operator==(const InstancePath&, const InstancePath&) = default;
};

enum class ProcessEventKind : std::uint8_t
{
    instance_started = 0,
    instance_ended = 1,
    instance_stopped_playing = 2,
    stream_starved = 3,
    stream_failed = 4,
    stream_lane_exhausted = 5,
};

struct ProcessEvent
{
    VoiceId voice = 0;
    corvane::document::ClipId clip;
    InstancePath path;
    ProcessEventKind kind = ProcessEventKind::instance_started;

    friend bool operator==(const ProcessEvent&, const ProcessEvent&) = default;
};

// The report kinds 0 to 18; the runtime numbers its six instance events after them, 19 to 24.
enum class ReadingKind : std::uint8_t
{
    channel_input = 0,
    channel_input_peak = 1,
    channel_rms = 2,
    channel_peak = 3,
    audio_position = 4,
    notes_beat_position = 5,
    timeline_beat_position = 6,
    sequence_stage = 7,
    stack_layer_playing = 8,
    choice_option = 9,
    loop_iteration = 10,
    loop_slot_iteration = 11,
    loop_count = 12,
    device_data = 13,
    device_peak = 14,
    device_meter = 15,
    channel_input_notes = 16,
    channel_notes = 17,
    device_notes = 18,
};

// The kinds whose reports between two snapshots are summed into a level: channel_input, channel_rms and
// device_data.
bool is_level_kind(ReadingKind kind) noexcept;
bool is_note_kind(ReadingKind kind) noexcept;

// Two reports with equal addresses read the same thing. A kind leaves the keys it does not have (channel,
// step, meter name, index) at their defaults.
struct ReadingAddress
{
    VoiceId voice = 0;
    corvane::document::ClipId clip;
    InstancePath path;
    ReadingKind kind = ReadingKind::channel_input;
    corvane::document::ChannelId channel;
    corvane::document::StepId step;
    std::string meter;
    // The stack's layer (stack_layer_playing) or the loop's slot (loop_slot_iteration): the layers of one
    // stack report from the same place and are told apart only by it.
    std::uint32_t index = 0;

    friend bool operator==(const ReadingAddress&, const ReadingAddress&) = default;
};

struct ReadingAddressHash
{
    std::size_t operator()(const ReadingAddress& address) const noexcept;
};

// The value shapes of the nineteen kinds.
namespace reading
{
// One value per audio channel: the levels and peaks of channels and devices.
struct ChannelValues
{
    ChannelValueList values;
    friend bool operator==(const ChannelValues&, const ChannelValues&) = default;
};
// A frame (audio_position) or a beat, its rate, and the instant it is heard.
struct Position
{
    float position = 0.0f;
    float rate = 0.0f;
    WallInstant heard_at;
    friend bool operator==(const Position&, const Position&) = default;
};
// sequence_stage, choice_option and loop_iteration: none when there is nothing to show.
struct OptionalIndex
{
    std::optional<std::uint32_t> index;
    friend bool operator==(const OptionalIndex&, const OptionalIndex&) = default;
};
struct LayerPlaying
{
    std::uint32_t layer = 0;
    bool playing = false;
    friend bool operator==(const LayerPlaying&, const LayerPlaying&) = default;
};
struct SlotIteration
{
    std::uint32_t slot = 0;
    std::optional<std::uint32_t> iteration;
    friend bool operator==(const SlotIteration&, const SlotIteration&) = default;
};
struct LoopCount
{
    std::optional<std::int32_t> count;
    friend bool operator==(const LoopCount&, const LoopCount&) = default;
};
struct MeterValue
{
    float value = 0.0f;
    friend bool operator==(const MeterValue&, const MeterValue&) = default;
};
// Cells 0 to 127 the pitches, 128 the notes below the shown range, 129 those above; each (state, velocity),
// the state 0 held, 1 held with its onset in this report, anything else (2) no note.
struct NoteCells
{
    NoteActivityLanes lanes{};
    friend bool operator==(const NoteCells&, const NoteCells&) = default;
};
} // namespace reading

using ReadingValue =
    std::variant<reading::ChannelValues, reading::Position, reading::OptionalIndex, reading::LayerPlaying,
                 reading::SlotIteration, reading::LoopCount, reading::MeterValue, reading::NoteCells>;

// The running sums of a level reading since the last snapshot: per audio channel the sum of level² × frames,
// and the frames summed. Weighting by frames keeps a long report from counting as much as a short one.
struct LevelSums
{
    std::vector<double> squares;
    std::uint64_t frames = 0;
    friend bool operator==(const LevelSums&, const LevelSums&) = default;
};

// One address's reports since the last snapshot, folded: the latest value, the frames the reports covered,
// and the sums of a level kind.
struct ConflatedReading
{
    ReadingAddress address;
    ReadingValue value;
    std::uint64_t frames = 0;
    std::optional<LevelSums> levels;
    friend bool operator==(const ConflatedReading&, const ConflatedReading&) = default;
};

struct SnapshotReading
{
    ReadingAddress address;
    ReadingValue value;
    friend bool operator==(const SnapshotReading&, const SnapshotReading&) = default;
};

// What the window receives: everything new since the previous snapshot, numbered.
struct ProcessSnapshot
{
    std::uint32_t sequence = 0;
    std::vector<ProcessEvent> events;
    std::vector<SnapshotReading> readings;
    friend bool operator==(const ProcessSnapshot&, const ProcessSnapshot&) = default;
};

using NoteCell = std::array<std::uint8_t, 2>;

inline bool holds_note(const NoteCell& cell) noexcept
{
    return cell[0] == 0 || cell[0] == 1;
}
inline bool has_onset(const NoteCell& cell) noexcept
{
    return cell[0] == 1;
}

// Note cells compared as a window sees them: a cell without a note equals only another cell without one,
// whatever its velocity byte holds.
bool same_note_cells(const NoteActivityLanes& a, const NoteActivityLanes& b) noexcept;
// The cells with every onset turned into a plain hold.
NoteActivityLanes without_onsets(NoteActivityLanes lanes) noexcept;

} // namespace backend::process_conflation
