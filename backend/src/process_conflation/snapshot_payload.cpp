// Mapping a snapshot into its payload records.

#include "backend/src/process_conflation/snapshot_payload.h"

#include "backend/src/process_conflation/messages.h"
#include "base/src/stop.h"

#include <chrono>
#include <utility>

namespace backend::process_conflation
{

namespace
{

// The pitches take cells 0 to 127, so this count is also the number of the first cell after them,
// the one for notes below the range.
constexpr std::size_t pitch_cells = 128;
constexpr std::size_t below_cell = 128;
constexpr std::size_t above_cell = 129;
constexpr float velocity_scale = 127.0f;

// Gives access to the alternative the reading's kind calls for and checks it before the
// dereference. The reference is not const, so that callers can move lists out of the snapshot.
template <class Shape> Shape& shape_of(ReadingValue& value)
{
    Shape* shape = std::get_if<Shape>(&value);
    base::check(shape != nullptr, messages::value_fits_kind);
    return *shape;
}

// Seconds on a double scale from the clock's origin, so that instants far apart subtract without overflow.
double seconds_since_origin(WallInstant instant)
{
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

// A cell without a note gives none rather than a zero velocity. {1, 127} gives velocity 1.0 with
// the onset set, {0, 0} a held note of velocity 0.
std::optional<protocol::answer::NoteActivityEdge> edge_of(const NoteCell& cell)
{
    if (!holds_note(cell))
        return std::nullopt;
    return protocol::answer::NoteActivityEdge{static_cast<float>(cell[1]) / velocity_scale, has_onset(cell)};
}

// Chooses by the address's kind, not by the value's alternative, because several kinds share one
// shape but need different keys. It moves value lists and the meter name out of the reading, so it
// can run only once per reading.
ReadingPayloadValue payload_value(SnapshotReading& reading, double now_seconds)
{
    ReadingAddress& address = reading.address;
    switch (address.kind)
    {
    case ReadingKind::channel_input:
    case ReadingKind::channel_input_peak:
    case ReadingKind::channel_rms:
    case ReadingKind::channel_peak:
        return payload::ChannelValues{address.channel,
                                      std::move(shape_of<reading::ChannelValues>(reading.value).values)};
    case ReadingKind::audio_position:
    case ReadingKind::notes_beat_position:
    case ReadingKind::timeline_beat_position:
    {
        const reading::Position& position = shape_of<reading::Position>(reading.value);
        // The difference is taken in double and narrowed last: heard at 1000.25 s with now at
        // 1000.00 s gives 0.25, and a past instant gives a negative value. Narrowed first, times
        // near a billion seconds would fall on steps of 64 s.
        return payload::Position{position.position, position.rate,
                                 static_cast<float>(seconds_since_origin(position.heard_at) - now_seconds)};
    }
    case ReadingKind::sequence_stage:
    case ReadingKind::choice_option:
    case ReadingKind::loop_iteration:
        return shape_of<reading::OptionalIndex>(reading.value);
    case ReadingKind::stack_layer_playing:
        return shape_of<reading::LayerPlaying>(reading.value);
    case ReadingKind::loop_slot_iteration:
        return shape_of<reading::SlotIteration>(reading.value);
    case ReadingKind::loop_count:
        return shape_of<reading::LoopCount>(reading.value);
    case ReadingKind::device_data:
    case ReadingKind::device_peak:
        return payload::DeviceValues{address.channel, address.step,
                                     std::move(shape_of<reading::ChannelValues>(reading.value).values)};
    case ReadingKind::device_meter:
        return payload::DeviceMeter{address.channel, address.step, std::move(address.meter),
                                    shape_of<reading::MeterValue>(reading.value).value};
    case ReadingKind::channel_input_notes:
    case ReadingKind::channel_notes:
        // The absent step is what tells a channel's notes from a device's in the payload, besides
        // the kind.
        return payload::Notes{address.channel, std::nullopt,
                              map_note_activity(shape_of<reading::NoteCells>(reading.value).lanes)};
    case ReadingKind::device_notes:
        return payload::Notes{address.channel, address.step,
                              map_note_activity(shape_of<reading::NoteCells>(reading.value).lanes)};
    }
    // Each enumerator returns above, so only a kind number outside the enumeration gets here.
    base::fatal_stop(messages::events_go_out_as_events);
}

} // namespace

SnapshotPayload map_snapshot_events(ProcessSnapshot snapshot, WallInstant now)
{
    // Converted once, so that all positions in the snapshot count from the same moment.
    const double now_seconds = seconds_since_origin(now);
    SnapshotPayload out;
    out.events = std::move(snapshot.events);
    out.readings.reserve(snapshot.readings.size());
    for (SnapshotReading& reading : snapshot.readings)
    {
        // Voice, clip, path and kind are still whole after this call, which takes only the value
        // and the meter name; the path is moved out next.
        ReadingPayloadValue value = payload_value(reading, now_seconds);
        out.readings.push_back(ReadingPayload{reading.address.voice, reading.address.clip,
                                              std::move(reading.address.path.segments), reading.address.kind,
                                              std::move(value)});
    }
    return out;
}

protocol::answer::NoteActivity map_note_activity(const NoteActivityLanes& lanes)
{
    protocol::answer::NoteActivity activity;
    // Walking the cells upwards gives the ascending order. Cell 60 holding {1, 64} becomes pitch
    // 60, velocity 64 / 127 ≈ 0.504, with an onset.
    for (std::size_t pitch = 0; pitch < pitch_cells; ++pitch)
    {
        const NoteCell& cell = lanes[pitch];
        if (holds_note(cell))
            activity.pitches.push_back({static_cast<std::uint8_t>(pitch),
                                        static_cast<float>(cell[1]) / velocity_scale, has_onset(cell)});
    }
    activity.below = edge_of(lanes[below_cell]);
    activity.above = edge_of(lanes[above_cell]);
    return activity;
}

} // namespace backend::process_conflation
