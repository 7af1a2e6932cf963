#pragma once
// The payloads of the engine's device and clip operator kinds (45 to 61) and their port functions. Plain
// values built by the clip and mixer compilers; compile side only. The note list and the timeline data are
// shared read-only between copies of an operator and the processors built from it.

#include "base/src/uuid.h"
#include "tarnel/src/ops/operator_kind.h"
#include "tarnel/src/ops/port_type.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarnel::ops
{

// Port functions of the device effects; `kind` is Filter, Compressor, Chorus, Flanger, Delay, Pan, Tremolo,
// Distortion or Bitcrusher. `stereo` selects the audio ports' width: two lanes when set, else one scalar.
InputPortType device_input_port(OperatorKind kind, bool stereo, std::uint64_t index);
PortType device_output_port(OperatorKind kind, bool stereo, std::uint64_t index);
std::uint64_t device_input_count(OperatorKind kind) noexcept;
std::uint64_t device_output_count(OperatorKind kind) noexcept;

template <OperatorKind K> struct DeviceEffect
{
    static constexpr OperatorKind kind = K;
    bool stereo = false;

    InputPortType input_port(std::uint64_t index) const { return device_input_port(K, stereo, index); }
    PortType output_port(std::uint64_t index) const { return device_output_port(K, stereo, index); }

    friend bool operator==(const DeviceEffect&, const DeviceEffect&) = default;
};

using Filter = DeviceEffect<OperatorKind::filter>;
using Compressor = DeviceEffect<OperatorKind::compressor>;
using Chorus = DeviceEffect<OperatorKind::chorus>;
using Flanger = DeviceEffect<OperatorKind::flanger>;
using Delay = DeviceEffect<OperatorKind::delay>;
using Pan = DeviceEffect<OperatorKind::pan>;
using Tremolo = DeviceEffect<OperatorKind::tremolo>;
using Distortion = DeviceEffect<OperatorKind::distortion>;
using Bitcrusher = DeviceEffect<OperatorKind::bitcrusher>;

// Decibels to linear amplitude, one F32 stream in and out.
struct DbToAmp
{
    static constexpr OperatorKind kind = OperatorKind::db_to_amp;

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    friend bool operator==(const DbToAmp&, const DbToAmp&) = default;
};

// A clip's running frame position from its body distance and head duration.
struct Position
{
    static constexpr OperatorKind kind = OperatorKind::position;

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    friend bool operator==(const Position&, const Position&) = default;
};

struct ActivityDetector
{
    static constexpr OperatorKind kind = OperatorKind::activity_detector;
    float threshold_db;
    float hold_seconds;
    std::uint16_t channels;

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    friend bool operator==(const ActivityDetector&, const ActivityDetector&) = default;
};

struct NoteActivityMeter
{
    static constexpr OperatorKind kind = OperatorKind::note_activity_meter;

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    friend bool operator==(const NoteActivityMeter&, const NoteActivityMeter&) = default;
};

// One note of a notes clip, in beats.
struct ClipNote
{
    double start;
    double end; // absolute, not a length
    float pitch;
    float velocity;
    std::uint64_t id;

    friend bool operator==(const ClipNote&, const ClipNote&) = default;
};

// A notes clip: its notes sorted by start beat, and its four boundaries in beats.
struct NotesOperator
{
    static constexpr OperatorKind kind = OperatorKind::notes_operator;
    std::shared_ptr<const std::vector<ClipNote>> notes;
    double head_start;
    double body_start;
    double tail_start;
    double end;

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    // Copies share the note list; equal means the same list.
    friend bool operator==(const NotesOperator&, const NotesOperator&) = default;
};

// What a timeline clock needs of its timeline: the body-start beat of each item, in item order.
struct TimelineData
{
    std::vector<double> item_body_beats;
};

struct TimelineClock
{
    static constexpr OperatorKind kind = OperatorKind::timeline_clock;
    std::shared_ptr<const TimelineData> timeline;
    std::uint64_t extra_outputs; // item body distances behind the three fixed outputs
    double end_beat;

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    // Copies share the timeline data; equal means the same data.
    friend bool operator==(const TimelineClock&, const TimelineClock&) = default;
};

struct SubtractiveOperator
{
    static constexpr OperatorKind kind = OperatorKind::subtractive_operator;
    std::uint64_t voices;

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    friend bool operator==(const SubtractiveOperator&, const SubtractiveOperator&) = default;
};

// The whole asset, converted to the engine rate, lies in memory.
struct InMemoryLoad
{
    friend bool operator==(const InMemoryLoad&, const InMemoryLoad&) = default;
};

// A preloaded prefix in memory, the rest streamed; the window fields key the streamed contents.
struct StreamLoad
{
    std::uint32_t prefetch_ms;
    std::uint64_t start_frame;
    std::uint64_t body_frame;

    friend bool operator==(const StreamLoad&, const StreamLoad&) = default;
};

using LoadMode = std::variant<InMemoryLoad, StreamLoad>;

// An audio clip: one span of one asset, boundaries in asset frames.
struct AudioOperator
{
    static constexpr OperatorKind kind = OperatorKind::audio_operator;
    LoadMode load_mode;
    base::Uuid asset; // the asset's identifier
    std::uint64_t head_start;
    std::uint64_t body_start;
    std::uint64_t tail_start;
    std::uint64_t tail_end;
    std::uint32_t asset_rate; // Hz
    bool stereo;              // two channels on the audio output, else one

    InputPortType input_port(std::uint64_t index) const;
    PortType output_port(std::uint64_t index) const;

    friend bool operator==(const AudioOperator&, const AudioOperator&) = default;
};

// One audio operator's use of one asset (the operator's first two fields): the key of its loaded contents.
// Ordered by the asset's bytes, then in-memory before streamed, then start frame, body frame and prefetch.
struct AssetUse
{
    LoadMode load_mode;
    base::Uuid asset;

    friend bool operator==(const AssetUse&, const AssetUse&) = default;
    friend std::strong_ordering operator<=>(const AssetUse& a, const AssetUse& b);
};

AssetUse asset_use(const AudioOperator& op);

// "AssetUse { load_mode: InMemory, asset: AssetId(…) }"; a streamed mode prints its three fields.
std::string debug_text(const AssetUse& use);

} // namespace tarnel::ops
