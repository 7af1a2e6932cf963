// Writing a snapshot's payload records.

#include "bridge/src/process_updates/process_update_payload.h"

#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/answer/process_views.h"
#include "base/src/overloaded.h"

#include <array>
#include <optional>
#include <variant>

namespace bridge::process_updates
{

namespace
{

namespace pc = backend::process_conflation;
namespace answer = backend::protocol::answer;

// Turns one mapped snapshot into a single JSON object. serialize_process_update walks the events
// and then the readings, opening an object for each, writing its address and then a nested object
// that starts with "type". For a reading, the remaining keys come from visiting its value with
// ReadingMembers. The only state passed along is the writer, so calls must keep JSON order: a key
// before its value, and an end for each begin. Both name tables are indexed by the enumerator's
// numeric value, so their order must match the enums.
constexpr std::array<std::string_view, 6> event_type_names = {
    "instance_started", "instance_ended", "instance_stopped_playing",
    "stream_starved",   "stream_failed",  "stream_lane_exhausted",
};

// A new reading kind needs its name at the enumerator's own position. The size is fixed by hand:
// one name too many does not compile, but one too few does and leaves an empty name at the end.
constexpr std::array<std::string_view, 19> reading_type_names = {
    "channel_input",
    "channel_input_peak",
    "channel_rms",
    "channel_peak",
    "audio_position",
    "notes_beat_position",
    "timeline_beat_position",
    "sequence_stage",
    "stack_layer_playing",
    "choice_option",
    "loop_iteration",
    "loop_slot_iteration",
    "loop_count",
    "device_data",
    "device_peak",
    "device_meter",
    "channel_input_notes",
    "channel_notes",
    "device_notes",
};

// The key is written even when there is no index, so the reader finds null and not a missing key.
void serialize_optional_index(base::json::Writer& writer, base::json::Key key,
                              const std::optional<std::uint32_t>& index)
{
    writer.key(key);
    if (index)
        writer.unsigned_integer(*index);
    else
        writer.null_value();
}

void serialize_f32(base::json::Writer& writer, base::json::Key key, float value)
{
    writer.key(key);
    writer.f32(value);
}

// What the window needs to tell an optional index apart: the kinds sharing the shape name it differently.
base::json::Key optional_index_key(pc::ReadingKind kind) noexcept
{
    switch (kind)
    {
    case pc::ReadingKind::sequence_stage:
        return "stage";
    case pc::ReadingKind::choice_option:
        return "option";
    // A kind without a case lands here, so a new kind that carries an OptionalIndex goes out as
    // "iteration" unless it gets a case above.
    default:
        return "iteration";
    }
}

// The reading's keys after "type"; the kind picks the names that a shared shape goes under.
struct ReadingMembers
{
    // Held by reference: the visitor is a temporary made for one visit and must not outlive the
    // writer.
    base::json::Writer& writer;
    pc::ReadingKind kind;

    // std::visit needs an overload for each alternative of the reading's value, so a new shape has
    // to be given one here before the code compiles.
    void operator()(const pc::payload::ChannelValues& v) const
    {
        answer::serialize_channel_field(writer, v.channel);
        answer::serialize_reading_values(writer, v.values);
    }
    void operator()(const pc::payload::Position& v) const
    {
        // Only audio_position is named in frames. A notes_beat_position of 4.5 goes out under
        // "beats", as does any other kind with this shape.
        serialize_f32(writer,
                      kind == pc::ReadingKind::audio_position ? base::json::Key("frame")
                                                              : base::json::Key("beats"),
                      v.position);
        serialize_f32(writer, "rate", v.rate);
        serialize_f32(writer, "audible_in", v.audible_in);
    }
    void operator()(const pc::reading::OptionalIndex& v) const
    {
        serialize_optional_index(writer, optional_index_key(kind), v.index);
    }
    void operator()(const pc::reading::LayerPlaying& v) const
    {
        answer::serialize_u32_field(writer, "layer", v.layer);
        writer.key("playing");
        writer.boolean(v.playing);
    }
    void operator()(const pc::reading::SlotIteration& v) const
    {
        answer::serialize_u32_field(writer, "slot", v.slot);
        serialize_optional_index(writer, "iteration", v.iteration);
    }
    void operator()(const pc::reading::LoopCount& v) const
    {
        // Written as a signed number, unlike the indices, and as null when there is no count.
        writer.key("count");
        if (v.count)
            writer.signed_integer(*v.count);
        else
            writer.null_value();
    }
    void operator()(const pc::payload::DeviceValues& v) const
    {
        answer::serialize_channel_field(writer, v.channel);
        answer::serialize_step_field(writer, v.step);
        answer::serialize_reading_values(writer, v.values);
    }
    void operator()(const pc::payload::DeviceMeter& v) const
    {
        answer::serialize_channel_field(writer, v.channel);
        answer::serialize_step_field(writer, v.step);
        answer::serialize_text_field(writer, "meter", v.meter);
        serialize_f32(writer, "value", v.value);
    }
    void operator()(const pc::payload::Notes& v) const
    {
        answer::serialize_channel_field(writer, v.channel);
        // Without a step the key is left out altogether, where the optional index and the loop
        // count write null.
        if (v.step)
            answer::serialize_step_field(writer, *v.step);
        answer::serialize_note_activity(writer, v.activity);
    }
};

// Writes into an object the caller has already opened and leaves it open, so that "event" or
// "reading" can follow at the same level.
void serialize_address(base::json::Writer& writer, pc::VoiceId voice, const corvane::document::ClipId& clip,
                       std::span<const answer::InstancePathStep> path)
{
    answer::serialize_u32_field(writer, "voice", voice);
    answer::serialize_uuid_field(writer, "clip", clip.uuid);
    answer::serialize_instance_path(writer, path);
}

} // namespace

std::string_view event_type_name(pc::ProcessEventKind kind) noexcept
{
    // The index is not checked, so the kind must be one of the enumerators the table covers.
    return event_type_names[static_cast<std::size_t>(kind)];
}

std::string_view reading_type_name(pc::ReadingKind kind) noexcept
{
    return reading_type_names[static_cast<std::size_t>(kind)];
}

void serialize_process_update(base::json::Writer& writer, std::uint32_t sequence,
                              const pc::SnapshotPayload& payload)
{
    writer.begin_object();
    answer::serialize_u32_field(writer, "sequence", sequence);
    writer.key("events");
    writer.begin_array();
    for (const pc::ProcessEvent& event : payload.events)
    {
        writer.begin_object();
        serialize_address(writer, event.voice, event.clip, event.path.segments);
        writer.key("event");
        writer.begin_object();
        // An event carries nothing beyond its type: a kind with value 1 gives
        // {"type":"instance_ended"}.
        answer::serialize_text_field(writer, "type", event_type_name(event.kind));
        writer.end_object();
        writer.end_object();
    }
    writer.end_array();
    writer.key("readings");
    writer.begin_array();
    for (const pc::ReadingPayload& reading : payload.readings)
    {
        writer.begin_object();
        serialize_address(writer, reading.voice, reading.clip, reading.path);
        writer.key("reading");
        writer.begin_object();
        answer::serialize_text_field(writer, "type", reading_type_name(reading.kind));
        // Adds its keys to the object that already holds "type". The kind goes along because the
        // value's shape alone cannot tell a sequence_stage from a choice_option.
        std::visit(ReadingMembers{writer, reading.kind}, reading.value);
        writer.end_object();
        writer.end_object();
    }
    writer.end_array();
    writer.end_object();
}

} // namespace bridge::process_updates
