// The timing, context and upmix writers: the records that hold findings written member by member, the plain
// ones through the toolkit's tables.

#include "backend/src/protocol/answer/timing_views.h"

#include "backend/src/protocol/answer/diagnostic_views.h"
#include "backend/src/protocol/answer/members.h"
#include "base/src/json/io.h"

#include <charconv>

namespace backend::protocol::answer
{

namespace
{

// A timing or tempo number as a member name: its decimal digits.
void serialize_number_key(base::json::Writer& writer, std::uint32_t number)
{
    char digits[10];
    // Ten digits hold every u32, so the conversion cannot run out of room.
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    // to_chars writes no terminating zero, so the length comes from its end pointer: 42 gives a
    // key of two characters.
    writer.key(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// {"type":"known","value":…} or {"type":"unknown","because":…}, the value written by `known`.
template <class Known, class Variant, class WriteKnown>
void serialize_knowable(base::json::Writer& writer, const Variant& value, WriteKnown write_known)
{
    writer.begin_object();
    // The lookup is by type, so Known must be exactly one of the variant's alternatives. The other
    // must be TimingUnknown, or the std::get below would not fit.
    if (const auto* known = std::get_if<Known>(&value))
    {
        serialize_text_field(writer, "type", "known");
        writer.key("value");
        write_known(*known);
    }
    else
    {
        serialize_text_field(writer, "type", "unknown");
        serialize_because_field(writer, std::get<TimingUnknown>(value).because);
    }
    writer.end_object();
}

// A timing or tempo number.
template <class Variant> void serialize_numbered_knowable(base::json::Writer& writer, const Variant& value)
{
    // Known is named explicitly because it cannot be deduced from the arguments. A clip status
    // holding 3 is written {"type":"known","value":3}.
    serialize_knowable<std::uint32_t>(writer, value,
                                      [&](std::uint32_t number) { writer.unsigned_integer(number); });
}

void serialize_instance_timing(base::json::Writer& writer, const InstanceTimingView& instance)
{
    // Two levels can be unknown independently: the instance as a whole here, and its extent inside
    // a known instance.
    serialize_knowable<InstanceTimingKnown>(writer, instance,
                                            [&](const InstanceTimingKnown& known)
                                            {
                                                writer.begin_object();
                                                serialize_timing_field(writer, "extent", known.extent);
                                                serialize_u32_field(writer, "timing", known.timing);
                                                writer.key("tempi");
                                                writer.begin_object();
                                                // The key is the tempo number in the played clip's
                                                // own timing and the value is the number it stands
                                                // for inside the instance. The pair 0 to 2 is
                                                // written "0":2.
                                                for (const auto& [own, caller] : known.tempi)
                                                {
                                                    serialize_number_key(writer, own);
                                                    writer.unsigned_integer(caller);
                                                }
                                                writer.end_object();
                                                writer.end_object();
                                            });
}

void serialize_timing_entry(base::json::Writer& writer, const TimingEntryView& entry)
{
    writer.begin_object();
    serialize_timing_field(writer, "own", entry.own);
    // The key is written even without a clock. Null means the clip keeps no clock, while "unknown"
    // means it has one whose tempo could not be stated.
    writer.key("clock");
    if (entry.clock)
        serialize_numbered_knowable(writer, *entry.clock);
    else
        writer.null_value();
    writer.key("instances");
    writer.begin_object();
    for (const auto& [instance, timing] : entry.instances)
    {
        writer.uuid_key(instance.uuid);
        serialize_instance_timing(writer, timing);
    }
    writer.end_object();
    writer.end_object();
}

} // namespace

// The key "timings" appears twice: the outer one names the whole member, the inner one the records
// by number. The three maps refer to each other by number: a clip whose known value is 4 has its
// record under "4" in the inner "timings", and a known clock value is a key of "tempi".
void serialize_clip_timings(base::json::Writer& writer, const ClipTimingsView& timings)
{
    writer.key("timings");
    writer.begin_object();
    writer.key("clips");
    writer.begin_object();
    for (const auto& [clip, status] : timings.clips)
    {
        writer.uuid_key(clip.uuid);
        serialize_numbered_knowable(writer, status);
    }
    writer.end_object();
    writer.key("timings");
    writer.begin_object();
    for (const auto& [number, entry] : timings.timings)
    {
        serialize_number_key(writer, number);
        serialize_timing_entry(writer, entry);
    }
    writer.end_object();
    writer.key("tempi");
    writer.begin_object();
    for (const auto& [number, tempo] : timings.tempi)
    {
        serialize_number_key(writer, number);
        // TempoRangeView holds plain doubles, so an infinite bound becomes null only because
        // answer_writer sets the writer to write non-finite numbers that way.
        base::json::write_value(writer, tempo);
    }
    writer.end_object();
    writer.end_object();
}

// An array rather than an object keyed by clip, which keeps the caller's order. An empty span
// still writes the key, with an empty array.
void serialize_clip_contexts(base::json::Writer& writer, std::span<const ClipContextView> contexts)
{
    writer.key("contexts");
    writer.begin_array();
    for (const ClipContextView& context : contexts)
    {
        writer.begin_object();
        serialize_uuid_field(writer, "clip", context.clip.uuid);
        serialize_context_kinds(writer, "needs", context.needs);
        serialize_context_kinds(writer, "provides", context.provides);
        writer.end_object();
    }
    writer.end_array();
}

void serialize_channel_upmixes(base::json::Writer& writer, std::span<const ChannelUpmixView> upmixes)
{
    writer.key("upmixes");
    writer.begin_array();
    // The fields come from the json_record of ChannelUpmixView in the header, so a member added to
    // the struct is not written until it is listed there.
    for (const ChannelUpmixView& upmix : upmixes)
        base::json::write_value(writer, upmix);
    writer.end_array();
}

void serialize_timing_field(base::json::Writer& writer, base::json::Key key, const TimingView& timing)
{
    writer.key(key);
    // The three ranges are known or unknown together: there is one tag for all of them, and a
    // finding replaces the whole set.
    serialize_knowable<TimingSpans>(writer, timing,
                                    [&](const TimingSpans& spans)
                                    {
                                        writer.begin_object();
                                        serialize_timing_range_field(writer, "head", spans.head);
                                        serialize_timing_range_field(writer, "tail_start", spans.tail_start);
                                        serialize_timing_range_field(writer, "tail_end", spans.tail_end);
                                        writer.end_object();
                                    });
}

void serialize_timing_range_field(base::json::Writer& writer, base::json::Key key,
                                  const TimingRangeView& range)
{
    writer.key(key);
    // Each range carries its own domain, so the head may be in beats while the tail is in seconds.
    base::json::write_value(writer, range);
}

// Writes an empty array for a clip with no kinds, so the key is present either way.
void serialize_context_kinds(base::json::Writer& writer, base::json::Key key,
                             std::span<const corvane::document::clip::context::ContextKind> kinds)
{
    writer.key(key);
    writer.begin_array();
    for (auto kind : kinds)
        base::json::write_value(writer, kind);
    writer.end_array();
}

} // namespace backend::protocol::answer
