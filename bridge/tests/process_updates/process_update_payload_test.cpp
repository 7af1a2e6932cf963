/*
 * Checks the JSON text of a process update in two directions: the writer's output must equal a
 * hand-written text, and that text, parsed and rebuilt into records, must equal the records it
 * came from. The expected texts use placeholders such as $clip, which are filled in just before
 * comparing. One table of reading cases feeds both the per-kind test and the last test, which
 * gathers the member names in use and checks that they can be written without escaping.
 */
#include "bridge/src/process_updates/process_update_payload.h"

#include "backend/src/protocol/answer/reply.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/io.h"
#include "base/src/json/value.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace process_updates_process_update_payload_test
{

namespace cd = corvane::document;
namespace pc = backend::process_conflation;
using backend::protocol::answer::InstancePathStep;
using backend::protocol::answer::NoteActivity;
using backend::protocol::answer::NoteActivityEdge;
using bridge::process_updates::serialize_process_update;
using pc::ReadingKind;
using protocol_answer_fixture::golden;
using protocol_answer_fixture::id_of;

const cd::ClipId clip = id_of<cd::ClipId>(0xc1);
const cd::ChannelId channel = id_of<cd::ChannelId>(0x33);
const cd::StepId step = id_of<cd::StepId>(0x44);
// Two steps through the same instance, one without a slot and one with slot 2, so both forms of
// the optional member are written wherever this path is used.
const std::vector<InstancePathStep> path = {{id_of<cd::InstanceId>(0x11), std::nullopt},
                                            {id_of<cd::InstanceId>(0x11), 2}};
// Still holds placeholders, so a text built from it has to pass through golden before it is
// compared.
const std::string path_text =
    R"([{"instance_id":"$instance","slot":null},{"instance_id":"$instance","slot":2}])";

// The inner call needs its namespace: this function has the same name and would otherwise hide the
// fixture's, which supplies the writer and returns the finished text.
std::string written(std::uint32_t sequence, const pc::SnapshotPayload& payload)
{
    return protocol_answer_fixture::written([&](base::json::Writer& writer)
                                            { serialize_process_update(writer, sequence, payload); });
}

// A value that does not fit T is recorded as a failure and replaced by a default T. The helper can
// therefore be used inside an initializer, and the test goes on to show the full mismatch.
template <class T> T read_as(const base::json::Value& tree)
{
    base::Result<T> value = base::json::read_tree<T>(tree, base::json::Flavour::document);
    EXPECT_TRUE(value.ok()) << value.error().message;
    return value.ok() ? std::move(*value) : T{};
}

// A JSON null becomes an empty optional, which keeps "no index" apart from index 0.
std::optional<std::uint32_t> optional_index(const base::json::Value& tree)
{
    return read_as<std::optional<std::uint32_t>>(tree);
}

// The reading's value as the window reads it back, by the kind its "type" names.
pc::ReadingPayloadValue read_reading_value(ReadingKind kind, const base::json::Value& reading)
{
    // Returns a reference into the parsed tree, so nothing is copied; the tree must outlive the
    // call.
    const auto& at = [&](std::string_view key) -> const base::json::Value& { return reading.member(key); };
    // The kind has to be known first, because several kinds share one record type and differ in
    // the key that holds the value. There is no default branch, so a compiler that warns about
    // unhandled enumerators can point out a newly added kind here.
    switch (kind)
    {
    case ReadingKind::channel_input:
    case ReadingKind::channel_input_peak:
    case ReadingKind::channel_rms:
    case ReadingKind::channel_peak:
        return pc::payload::ChannelValues{read_as<cd::ChannelId>(at("channel")),
                                          read_as<std::vector<float>>(at("values"))};
    // The three positions share a record, but an audio position counts frames and the other two
    // count beats, hence the different key for the first member.
    case ReadingKind::audio_position:
    case ReadingKind::notes_beat_position:
    case ReadingKind::timeline_beat_position:
        return pc::payload::Position{
            read_as<float>(at(kind == ReadingKind::audio_position ? "frame" : "beats")),
            read_as<float>(at("rate")), read_as<float>(at("audible_in"))};
    // Stage, option and iteration all land in the same index record. Reading the wrong key would
    // go unnoticed by the type system, so the key is spelled out per kind.
    case ReadingKind::sequence_stage:
        return pc::reading::OptionalIndex{optional_index(at("stage"))};
    case ReadingKind::choice_option:
        return pc::reading::OptionalIndex{optional_index(at("option"))};
    case ReadingKind::loop_iteration:
        return pc::reading::OptionalIndex{optional_index(at("iteration"))};
    case ReadingKind::stack_layer_playing:
        return pc::reading::LayerPlaying{read_as<std::uint32_t>(at("layer")), read_as<bool>(at("playing"))};
    case ReadingKind::loop_slot_iteration:
        return pc::reading::SlotIteration{read_as<std::uint32_t>(at("slot")),
                                          optional_index(at("iteration"))};
    case ReadingKind::loop_count:
        // The count is signed, unlike the indexes above: the cases include the lowest 32-bit
        // value.
        return pc::reading::LoopCount{read_as<std::optional<std::int32_t>>(at("count"))};
    case ReadingKind::device_data:
    case ReadingKind::device_peak:
        return pc::payload::DeviceValues{read_as<cd::ChannelId>(at("channel")),
                                         read_as<cd::StepId>(at("step")),
                                         read_as<std::vector<float>>(at("values"))};
    case ReadingKind::device_meter:
        return pc::payload::DeviceMeter{read_as<cd::ChannelId>(at("channel")),
                                        read_as<cd::StepId>(at("step")), read_as<std::string>(at("meter")),
                                        read_as<float>(at("value"))};
    // Channel notes have no step member in their text, so the step is set to empty here instead of
    // being read. Device notes below do carry one.
    case ReadingKind::channel_input_notes:
    case ReadingKind::channel_notes:
        return pc::payload::Notes{read_as<cd::ChannelId>(at("channel")), std::nullopt,
                                  read_as<NoteActivity>(at("activity"))};
    case ReadingKind::device_notes:
        return pc::payload::Notes{read_as<cd::ChannelId>(at("channel")), read_as<cd::StepId>(at("step")),
                                  read_as<NoteActivity>(at("activity"))};
    }
    // Reached only for a number outside the enumeration, since the branches above all return.
    ADD_FAILURE() << "no such reading kind";
    return {};
}

// Finds a kind by asking the writer's own naming function about the numbers 0 to count - 1 in
// turn. The enumeration must therefore run from 0 without gaps and count must equal its size; a
// count that is too small makes the last kinds unknown. With count 6, a name belonging to the kind
// numbered 5 is found on the sixth step.
template <class Kind, std::size_t count, class Name>
std::optional<Kind> kind_named(const std::string& type, Name name_of)
{
    for (std::size_t i = 0; i < count; ++i)
        if (name_of(static_cast<Kind>(i)) == type)
            return static_cast<Kind>(i);
    // The failure is recorded here, so callers just need some way to carry on without a kind.
    ADD_FAILURE() << "unknown type " << type;
    return std::nullopt;
}

// Sequence and payload are separate arguments to the serializer but share one JSON object, so
// reading back has to return them together.
struct ReadBack
{
    std::uint32_t sequence = 0;
    pc::SnapshotPayload payload;
};

// The whole text read back through the toolkit into the records it was written from.
ReadBack read_back(const std::string& text)
{
    base::Result<base::json::Value> tree = base::json::parse_value(text);
    EXPECT_TRUE(tree.ok()) << tree.error().message;
    // Without a tree there are no members to visit; the empty result then fails the caller's
    // comparison as well.
    if (!tree.ok())
        return {};
    ReadBack out{read_as<std::uint32_t>(tree->member("sequence")), {}};
    for (const base::json::Value& event : tree->member("events").as_array())
    {
        // The 6 is the number of event kinds and has to grow with the enumeration.
        const auto kind = kind_named<pc::ProcessEventKind, 6>(
            event.member("event").member("type").as_string(), bridge::process_updates::event_type_name);
        // An event has no content beyond its kind, so an unknown one can be kept under a
        // substitute kind; the failure is already recorded by then.
        out.payload.events.push_back(pc::ProcessEvent{
            read_as<std::uint32_t>(event.member("voice")), read_as<cd::ClipId>(event.member("clip")),
            pc::InstancePath{read_as<std::vector<InstancePathStep>>(event.member("path"))},
            kind.value_or(pc::ProcessEventKind::instance_started)});
    }
    for (const base::json::Value& reading : tree->member("readings").as_array())
    {
        // The 19 is the number of reading kinds, matching the branches of read_reading_value.
        const auto kind = kind_named<ReadingKind, 19>(reading.member("reading").member("type").as_string(),
                                                      bridge::process_updates::reading_type_name);
        // Unlike an event, a reading cannot be kept without its kind, because the kind decides
        // which members to read. Skipping it also leaves the list short, so the comparison fails
        // too.
        if (!kind)
            continue;
        out.payload.readings.push_back(pc::ReadingPayload{
            read_as<std::uint32_t>(reading.member("voice")), read_as<cd::ClipId>(reading.member("clip")),
            read_as<std::vector<InstancePathStep>>(reading.member("path")), *kind,
            read_reading_value(*kind, reading.member("reading"))});
    }
    return out;
}

// Both comparisons are needed. The exact text pins key order, number format and nulls, which a
// parser would forgive, while the way back shows that no member of the records is lost or swapped
// in writing.
void expect_round_trip(std::uint32_t sequence, const pc::SnapshotPayload& payload,
                       const std::string& expected)
{
    const std::string text = written(sequence, payload);
    EXPECT_EQ(text, expected);
    // Parses what was really written and not the expected text, so a mismatch above does not hide
    // what the records turn into.
    const ReadBack back = read_back(text);
    EXPECT_EQ(back.sequence, sequence);
    EXPECT_EQ(back.payload, payload) << text;
}

TEST(ProcessUpdatePayload, WritesBothArraysEmptyForAnEmptySnapshot)
{
    expect_round_trip(1, {}, R"({"sequence":1,"events":[],"readings":[]})");
    // The highest unsigned 32-bit number must come out in full and positive; a signed conversion
    // would print -1.
    expect_round_trip(4294967295u, {}, R"({"sequence":4294967295,"events":[],"readings":[]})");
}

TEST(ProcessUpdatePayload, WritesEveryEventKindUnderItsAddress)
{
    struct Case
    {
        pc::ProcessEventKind kind;
        std::string type;
    };
    // The names are written out by hand because reading back uses the writer's own naming
    // function: a misspelled name would survive the round trip and is caught by the text alone.
    const Case cases[] = {
        {pc::ProcessEventKind::instance_started, "instance_started"},
        {pc::ProcessEventKind::instance_ended, "instance_ended"},
        {pc::ProcessEventKind::instance_stopped_playing, "instance_stopped_playing"},
        {pc::ProcessEventKind::stream_starved, "stream_starved"},
        {pc::ProcessEventKind::stream_failed, "stream_failed"},
        {pc::ProcessEventKind::stream_lane_exhausted, "stream_lane_exhausted"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The voice is the highest 32-bit value and the path has two steps, so the address is
        // tested at its limits along with the kind.
        const pc::SnapshotPayload payload{{pc::ProcessEvent{4294967295u, clip, {path}, c.kind}}, {}};
        expect_round_trip(2, payload,
                          golden(R"({"sequence":2,"events":[{"voice":4294967295,"clip":"$clip","path":)" +
                                 path_text + R"(,"event":{"type":")" + c.type + R"("}}],"readings":[]})"));
    }
    // Outside any instance, and several in their order.
    const pc::SnapshotPayload two{{pc::ProcessEvent{0, clip, {}, pc::ProcessEventKind::stream_failed},
                                   pc::ProcessEvent{1, clip, {}, pc::ProcessEventKind::instance_ended}},
                                  {}};
    expect_round_trip(3, two,
                      golden(R"({"sequence":3,"events":[{"voice":0,"clip":"$clip","path":[],)"
                             R"("event":{"type":"stream_failed"}},{"voice":1,"clip":"$clip","path":[],)"
                             R"("event":{"type":"instance_ended"}}],"readings":[]})"));
}

// One row of the table. The text covers just the inner object; the tests wrap it in the voice,
// clip and path that go with it.
struct ReadingCase
{
    ReadingKind kind;
    pc::ReadingPayloadValue value;
    // The "reading" object.
    std::string golden;
};

// Every reading kind, each optional member present and absent.
std::vector<ReadingCase> reading_cases()
{
    // Two pitches with nothing outside the range, so both edges are written as null.
    const NoteActivity held{{{60, 1.0f, true}, {64, 0.5f, false}}, std::nullopt, std::nullopt};
    // The reverse: no pitches but activity on both sides. The upper edge has velocity 0.0 and must
    // still appear as an object, since a present edge with a zero velocity differs from an absent
    // one.
    const NoteActivity beyond{{}, NoteActivityEdge{0.25f, false}, NoteActivityEdge{0.0f, true}};
    const std::string held_text = R"({"pitches":[{"pitch":60,"velocity":1.0,"onset":true},)"
                                  R"({"pitch":64,"velocity":0.5,"onset":false}],"below":null,"above":null})";
    const std::string beyond_text =
        R"({"pitches":[],"below":{"velocity":0.25,"onset":false},"above":{"velocity":0.0,"onset":true}})";
    // The numbers also fix the float format. Whole values keep their ".0", and 0.05f is expected
    // as 0.05, the shortest text for that float; widened to a double first it would print as
    // 0.05000000074505806. The count -2147483647 - 1 is written as a subtraction because
    // 2147483648 does not fit an int, so the lowest value cannot be given as one negated int
    // literal.
    return {
        {ReadingKind::channel_input, pc::payload::ChannelValues{channel, {0.5f, 0.25f}},
         R"({"type":"channel_input","channel":"$channel","values":[0.5,0.25]})"},
        {ReadingKind::channel_input_peak, pc::payload::ChannelValues{channel, {1.5f}},
         R"({"type":"channel_input_peak","channel":"$channel","values":[1.5]})"},
        {ReadingKind::channel_rms, pc::payload::ChannelValues{channel, {}},
         R"({"type":"channel_rms","channel":"$channel","values":[]})"},
        {ReadingKind::channel_peak, pc::payload::ChannelValues{channel, {0.0f, 0.75f}},
         R"({"type":"channel_peak","channel":"$channel","values":[0.0,0.75]})"},
        {ReadingKind::audio_position, pc::payload::Position{44100.0f, 1.0f, 0.05f},
         R"({"type":"audio_position","frame":44100.0,"rate":1.0,"audible_in":0.05})"},
        {ReadingKind::notes_beat_position, pc::payload::Position{3.5f, 2.0f, -0.05f},
         R"({"type":"notes_beat_position","beats":3.5,"rate":2.0,"audible_in":-0.05})"},
        {ReadingKind::timeline_beat_position, pc::payload::Position{-1.0f, 0.5f, 0.0f},
         R"({"type":"timeline_beat_position","beats":-1.0,"rate":0.5,"audible_in":0.0})"},
        {ReadingKind::sequence_stage, pc::reading::OptionalIndex{3},
         R"({"type":"sequence_stage","stage":3})"},
        {ReadingKind::sequence_stage, pc::reading::OptionalIndex{std::nullopt},
         R"({"type":"sequence_stage","stage":null})"},
        {ReadingKind::stack_layer_playing, pc::reading::LayerPlaying{2, true},
         R"({"type":"stack_layer_playing","layer":2,"playing":true})"},
        {ReadingKind::stack_layer_playing, pc::reading::LayerPlaying{0, false},
         R"({"type":"stack_layer_playing","layer":0,"playing":false})"},
        {ReadingKind::choice_option, pc::reading::OptionalIndex{0}, R"({"type":"choice_option","option":0})"},
        {ReadingKind::choice_option, pc::reading::OptionalIndex{std::nullopt},
         R"({"type":"choice_option","option":null})"},
        {ReadingKind::loop_iteration, pc::reading::OptionalIndex{4294967295u},
         R"({"type":"loop_iteration","iteration":4294967295})"},
        {ReadingKind::loop_iteration, pc::reading::OptionalIndex{std::nullopt},
         R"({"type":"loop_iteration","iteration":null})"},
        {ReadingKind::loop_slot_iteration, pc::reading::SlotIteration{1, 12},
         R"({"type":"loop_slot_iteration","slot":1,"iteration":12})"},
        {ReadingKind::loop_slot_iteration, pc::reading::SlotIteration{7, std::nullopt},
         R"({"type":"loop_slot_iteration","slot":7,"iteration":null})"},
        {ReadingKind::loop_count, pc::reading::LoopCount{-2147483647 - 1},
         R"({"type":"loop_count","count":-2147483648})"},
        {ReadingKind::loop_count, pc::reading::LoopCount{5}, R"({"type":"loop_count","count":5})"},
        {ReadingKind::loop_count, pc::reading::LoopCount{std::nullopt},
         R"({"type":"loop_count","count":null})"},
        {ReadingKind::device_data, pc::payload::DeviceValues{channel, step, {0.125f}},
         R"({"type":"device_data","channel":"$channel","step":"$step","values":[0.125]})"},
        {ReadingKind::device_peak, pc::payload::DeviceValues{channel, step, {1.0f, 2.0f}},
         R"({"type":"device_peak","channel":"$channel","step":"$step","values":[1.0,2.0]})"},
        {ReadingKind::device_meter, pc::payload::DeviceMeter{channel, step, "gain \"reduction\"", -6.0f},
         R"({"type":"device_meter","channel":"$channel","step":"$step","meter":"gain \"reduction\"",)"
         R"("value":-6.0})"},
        {ReadingKind::channel_input_notes, pc::payload::Notes{channel, std::nullopt, held},
         R"({"type":"channel_input_notes","channel":"$channel","activity":)" + held_text + "}"},
        {ReadingKind::channel_notes, pc::payload::Notes{channel, std::nullopt, beyond},
         R"({"type":"channel_notes","channel":"$channel","activity":)" + beyond_text + "}"},
        {ReadingKind::channel_notes, pc::payload::Notes{channel, std::nullopt, NoteActivity{}},
         R"({"type":"channel_notes","channel":"$channel",)"
         R"("activity":{"pitches":[],"below":null,"above":null}})"},
        {ReadingKind::device_notes, pc::payload::Notes{channel, step, held},
         R"({"type":"device_notes","channel":"$channel","step":"$step","activity":)" + held_text + "}"},
    };
}

TEST(ProcessUpdatePayload, WritesEveryReadingKindWithItsKeysAndEachOptionalMember)
{
    // Collects the readings, and below it their texts, while the loop tests them one by one, so
    // the final snapshot needs no second table.
    pc::SnapshotPayload all;
    std::string all_text;
    for (const ReadingCase& c : reading_cases())
    {
        SCOPED_TRACE(c.golden);
        const pc::ReadingPayload reading{9, clip, path, c.kind, c.value};
        // Kept with its placeholders, because it is used twice: in the single snapshot here and
        // again in the joined text, which is filled in at the end.
        const std::string reading_text =
            R"({"voice":9,"clip":"$clip","path":)" + path_text + R"(,"reading":)" + c.golden + "}";
        expect_round_trip(5, pc::SnapshotPayload{{}, {reading}},
                          golden(R"({"sequence":5,"events":[],"readings":[)" + reading_text + "]}"));
        all.readings.push_back(reading);
        // The comma goes before each text except the first, which leaves none at the end of the
        // array.
        all_text += (all_text.empty() ? "" : ",") + reading_text;
    }
    // All of them in one snapshot keep their order, after an event.
    all.events.push_back(pc::ProcessEvent{3, clip, {}, pc::ProcessEventKind::instance_started});
    expect_round_trip(6, all,
                      golden(R"({"sequence":6,"events":[{"voice":3,"clip":"$clip","path":[],)"
                             R"("event":{"type":"instance_started"}}],"readings":[)" +
                             all_text + "]}"));
}

// Every member name of an update, in every object at any depth.
void collect_keys(const base::json::Value& value, std::set<std::string>& keys)
{
    // Arrays add no names of their own but may hold objects, so they are walked as well. Other
    // kinds of value match neither branch and end the recursion.
    if (value.kind() == base::json::Value::Kind::array)
        for (const base::json::Value& element : value.as_array())
            collect_keys(element, keys);
    if (value.kind() == base::json::Value::Kind::object)
        for (const base::json::Value::Member& member : value.as_object())
        {
            // A set, so a name that occurs in many readings is kept once and the order of the
            // objects does not matter.
            keys.insert(member.key);
            collect_keys(member.value, keys);
        }
}

TEST(ProcessUpdatePayload, EveryKeyCopiedAsItIsWritesWhatTheStringEscapesWrite)
{
    pc::SnapshotPayload all;
    // The event has a path with steps, so the names inside a step are seen under events too.
    all.events.push_back(pc::ProcessEvent{3, clip, {path}, pc::ProcessEventKind::instance_started});
    for (const ReadingCase& c : reading_cases())
        all.readings.push_back(pc::ReadingPayload{9, clip, path, c.kind, c.value});
    // Parsing the real output means that the names come from what was written and not from a list
    // in the writer.
    const base::Result<base::json::Value> tree = base::json::parse_value(written(1, all));
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    std::set<std::string> keys;
    collect_keys(*tree, keys);
    // The update's, an event's and a reading's address, the reading kinds' own and their records'.
    const std::set<std::string> expected = {
        "sequence", "events",   "readings",   "voice",   "clip",    "path",      "instance_id",
        "slot",     "event",    "type",       "reading", "channel", "values",    "frame",
        "beats",    "rate",     "audible_in", "stage",   "option",  "iteration", "layer",
        "playing",  "count",    "step",       "meter",   "value",   "activity",  "pitches",
        "pitch",    "velocity", "onset",      "below",   "above"};
    // Equality works both ways: a name added to the format fails here until it is listed, and a
    // listed name that is no longer written fails as well.
    EXPECT_EQ(keys, expected);
    for (const std::string& key : keys)
    {
        SCOPED_TRACE(key);
        EXPECT_TRUE(base::json::Key(key).plain());
        base::json::Writer by_key;
        by_key.key(key);
        base::json::Writer by_string;
        by_string.string(key);
        // Writing a name as a key may copy it without looking for characters to escape. The string
        // writer does escape, so equal output apart from the colon proves the shortcut changes
        // nothing for this name; a name containing a quote would differ.
        EXPECT_EQ(std::move(by_key).finish().value(), std::move(by_string).finish().value() + ":");
    }
}

} // namespace process_updates_process_update_payload_test
