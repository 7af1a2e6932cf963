// Turning the runtime's readings into process records.

#include "backend/src/process_conflation/runtime_reports.h"

#include "corvane/src/build/core/shared_pieces.h"

#include <utility>

namespace backend::process_conflation
{

namespace
{

using audio_runtime::runtime::Reading;
using audio_runtime::runtime::ReadingValues;

// The first kind number of the six voice events.
constexpr std::uint8_t first_event_kind = 19;
// 19 + 5 = 24, which is also the highest kind number process_record_of accepts.
constexpr std::uint8_t last_event_kind = first_event_kind + 5;

// The sign test has to come before the cast: an integer of -1 would otherwise turn into index
// 4294967295.
std::optional<std::uint32_t> index_if(const ReadingValues& values)
{
    if (!values.flag || values.integer < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(values.integer);
}

// The value of a reading kind, with the address keys the probe names; none when the values do not fit.
std::optional<ReadingValue> reading_value(const Reading& reading, ReadingAddress& address)
{
    const ReadingValues& values = reading.values;
    // Stays 0 without a probe; only the layer and slot kinds below use it.
    const std::uint32_t probe_index = reading.probe ? static_cast<std::uint32_t>(reading.probe->index) : 0;
    switch (address.kind)
    {
    case ReadingKind::audio_position:
    case ReadingKind::notes_beat_position:
    case ReadingKind::timeline_beat_position:
        // Position and rate are read by index, so both floats must be there; further floats are
        // ignored.
        if (values.floats.size() < 2)
            return std::nullopt;
        return reading::Position{values.floats[0], values.floats[1], reading.time};
    case ReadingKind::sequence_stage:
    case ReadingKind::choice_option:
    case ReadingKind::loop_iteration:
        return reading::OptionalIndex{index_if(values)};
    case ReadingKind::stack_layer_playing:
        // The index goes into both the address and the value: the address keeps the layers of one
        // stack apart, the value carries the layer number to the reader.
        address.index = probe_index;
        return reading::LayerPlaying{probe_index, values.flag};
    case ReadingKind::loop_slot_iteration:
        address.index = probe_index;
        return reading::SlotIteration{probe_index, index_if(values)};
    case ReadingKind::loop_count:
        // Unlike index_if, a negative integer passes through here as a count; only the flag
        // decides whether there is one.
        return reading::LoopCount{values.flag ? std::optional<std::int32_t>(values.integer) : std::nullopt};
    case ReadingKind::device_meter:
        if (values.floats.empty())
            return std::nullopt;
        return reading::MeterValue{values.floats.front()};
    case ReadingKind::channel_input_notes:
    case ReadingKind::channel_notes:
    case ReadingKind::device_notes:
        if (!values.lanes)
            return std::nullopt;
        return reading::NoteCells{*values.lanes};
    default:
        // The six level and peak kinds of channels and devices end up here. A list of any length
        // is accepted, an empty one too.
        return reading::ChannelValues{values.floats};
    }
}

} // namespace

InstancePath instance_path_of(std::span<const audio_runtime::runtime::ScopeEntry> scope)
{
    InstancePath path;
    path.segments.reserve(scope.size());
    for (const audio_runtime::runtime::ScopeEntry& entry : scope)
    {
        std::optional<std::uint32_t> slot;
        // The index of any other scope entry is dropped, so it cannot make two paths through the
        // same instances unequal.
        if (entry.kind == corvane::build::core::loop_slot_origin_kind)
            slot = entry.index;
        path.segments.push_back({corvane::document::InstanceId{base::Uuid(entry.identifier)}, slot});
    }
    return path;
}

std::optional<ProcessRecord> process_record_of(LoopRunId run, const Reading& reading)
{
    // Rejecting kinds above 24 first bounds the subtraction below: kind 21 becomes event 2,
    // instance_stopped_playing, and nothing beyond event 5 can arise.
    if (reading.kind > last_event_kind)
        return std::nullopt;
    if (reading.kind >= first_event_kind)
        return ProcessRecord{run, ProcessEvent{reading.voice, reading.clip, instance_path_of(reading.scope),
                                               ProcessEventKind(reading.kind - first_event_kind)}};
    // The keys start at their defaults and are filled in two steps: channel, step and meter from
    // the probe, then the index by reading_value, which picks its case by the kind set here.
    ReadingAddress address{reading.voice,
                           reading.clip,
                           instance_path_of(reading.scope),
                           ReadingKind(reading.kind),
                           {},
                           {},
                           {},
                           0};
    if (reading.probe)
    {
        address.channel = reading.probe->channel.value_or(corvane::document::ChannelId{});
        address.step = reading.probe->step.value_or(corvane::document::StepId{});
        address.meter = reading.probe->meter;
    }
    std::optional<ReadingValue> value = reading_value(reading, address);
    if (!value)
        return std::nullopt;
    // The address may be moved only now, after reading_value has written its index.
    return ProcessRecord{run, ReadingReport{std::move(address), std::move(*value), reading.frames}};
}

} // namespace backend::process_conflation
