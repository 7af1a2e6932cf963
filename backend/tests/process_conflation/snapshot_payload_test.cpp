/*
 * Checks that a process snapshot becomes its payload without losing, reordering or mislabelling
 * anything. The first test sends one reading of each of nineteen kinds through map_snapshot_events
 * and compares whole rows, keys included. The second narrows in on the one value that depends on
 * the time passed in, and the third calls map_note_activity directly on note lanes. Channel, step,
 * path and note cells come from the shared fixture, so the expected rows here hold only as long as
 * the fixture builds its addresses from those same values.
 */
#include "backend/src/process_conflation/snapshot_payload.h"

#include "backend/tests/process_conflation/fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace process_conflation_snapshot_payload_test
{

using namespace backend::process_conflation;
using namespace process_conflation_fixture;
using backend::protocol::answer::InstancePathStep;
using backend::protocol::answer::NoteActivity;
using backend::protocol::answer::NoteActivityEdge;
using std::chrono::milliseconds;

// A fixed instant, one day after the clock's epoch, stands in for the current time, so that every
// audible_in below is an exact difference that does not change between runs.
const WallInstant now{std::chrono::seconds(86400)};

// Device readings are keyed by a step as well as a channel, and meter readings by a meter name
// too, so this fills in what the plain address() leaves to its callers. The meter stays empty for
// device kinds that have none.
ReadingAddress device_address(ReadingKind kind, std::string meter = {})
{
    ReadingAddress at = address(kind);
    at.step = step;
    at.meter = std::move(meter);
    return at;
}

TEST(MapSnapshotEvents, MapsEveryKindWithItsKeysInTheSnapshotsOrder)
{
    struct Case
    {
        ReadingAddress address;
        ReadingValue value;
        ReadingPayloadValue expected;
    };
    // Velocity 127 is the top of the scale and maps to 127 / 127 = 1.0. The flag of the cell is
    // carried over as it is, and the two empty members say that nothing is held below or above the
    // pitch range.
    const NoteActivity one_note{{{60, 1.0f, true}}, std::nullopt, std::nullopt};
    // The position rows are all heard at `now`, which makes their audible_in 0 and leaves the time
    // arithmetic to the next test. Values at the edges are mixed in: an empty channel list, an
    // absent index beside index 0, a negative loop count and a negative beat position. An absent
    // index must stay distinct from 0.
    const Case cases[] = {
        {address(ReadingKind::channel_input), reading::ChannelValues{{0.1f, 0.2f}},
         payload::ChannelValues{channel, {0.1f, 0.2f}}},
        {address(ReadingKind::channel_input_peak), reading::ChannelValues{{0.3f}},
         payload::ChannelValues{channel, {0.3f}}},
        {address(ReadingKind::channel_rms), reading::ChannelValues{{}}, payload::ChannelValues{channel, {}}},
        {address(ReadingKind::channel_peak), reading::ChannelValues{{1.5f, 0.0f}},
         payload::ChannelValues{channel, {1.5f, 0.0f}}},
        {address(ReadingKind::audio_position), reading::Position{44100.0f, 1.0f, now},
         payload::Position{44100.0f, 1.0f, 0.0f}},
        {address(ReadingKind::notes_beat_position), reading::Position{3.5f, 2.0f, now},
         payload::Position{3.5f, 2.0f, 0.0f}},
        {address(ReadingKind::timeline_beat_position), reading::Position{-1.0f, 0.5f, now},
         payload::Position{-1.0f, 0.5f, 0.0f}},
        {address(ReadingKind::sequence_stage), reading::OptionalIndex{std::nullopt},
         reading::OptionalIndex{std::nullopt}},
        {address(ReadingKind::stack_layer_playing), reading::LayerPlaying{2, true},
         reading::LayerPlaying{2, true}},
        {address(ReadingKind::choice_option), reading::OptionalIndex{4}, reading::OptionalIndex{4}},
        {address(ReadingKind::loop_iteration), reading::OptionalIndex{0}, reading::OptionalIndex{0}},
        {address(ReadingKind::loop_slot_iteration), reading::SlotIteration{1, 12},
         reading::SlotIteration{1, 12}},
        {address(ReadingKind::loop_count), reading::LoopCount{-2}, reading::LoopCount{-2}},
        {device_address(ReadingKind::device_data), reading::ChannelValues{{0.25f}},
         payload::DeviceValues{channel, step, {0.25f}}},
        {device_address(ReadingKind::device_peak), reading::ChannelValues{{0.5f, 0.75f}},
         payload::DeviceValues{channel, step, {0.5f, 0.75f}}},
        {device_address(ReadingKind::device_meter, "gain reduction"), reading::MeterValue{-6.0f},
         payload::DeviceMeter{channel, step, "gain reduction", -6.0f}},
        {address(ReadingKind::channel_input_notes), reading::NoteCells{note_cells({{60, 127, true}})},
         payload::Notes{channel, std::nullopt, one_note}},
        {address(ReadingKind::channel_notes), reading::NoteCells{note_cells({{60, 127, true}})},
         payload::Notes{channel, std::nullopt, one_note}},
        {device_address(ReadingKind::device_notes), reading::NoteCells{note_cells({{60, 127, true}})},
         payload::Notes{channel, step, one_note}},
    };
    // Two events of different kinds with numbers out of order (3, then 1) show that events are
    // passed through as they stand and are not sorted.
    ProcessSnapshot snapshot{12, {event(3), event(1, ProcessEventKind::stream_lane_exhausted)}, {}};
    SnapshotPayload expected{snapshot.events, {}};
    // Each address built by the fixture is expected to carry this nested path, so a single copy
    // serves all the rows of the table.
    const InstancePathSegments path = nested_path().segments;
    for (const Case& c : cases)
    {
        // Input and expected row are appended in the same pass, so index i means the same reading
        // on both sides of the comparison below.
        snapshot.readings.push_back({c.address, c.value});
        expected.readings.push_back({c.address.voice, c.address.clip, path, c.address.kind, c.expected});
    }
    // A reading of another voice and clip, outside any instance.
    snapshot.readings.push_back({ReadingAddress{9, other_clip, {}, ReadingKind::loop_count, {}, {}, {}, 0},
                                 reading::LoopCount{std::nullopt}});
    // Its keys differ from those of all the rows before it, so a mapping that reused the voice,
    // clip or path of an earlier reading would fail here.
    expected.readings.push_back(
        {9, other_clip, {}, ReadingKind::loop_count, reading::LoopCount{std::nullopt}});

    const SnapshotPayload payload = map_snapshot_events(snapshot, now);

    // The sizes must agree before the loop indexes both lists, so a mismatch ends the test at this
    // point.
    ASSERT_EQ(payload.readings.size(), expected.readings.size());
    for (std::size_t i = 0; i < payload.readings.size(); ++i)
        EXPECT_EQ(payload.readings[i], expected.readings[i]) << "reading " << i;
    EXPECT_EQ(payload.events, expected.events);
}

TEST(MapSnapshotEvents, CountsAudibleInFromTheSnapshotsTime)
{
    struct Case
    {
        const char* name;
        WallInstant heard_at;
        float audible_in;
    };
    // The value is heard_at minus now in seconds, with its sign kept: 50 ms ahead gives 0.05 and
    // 50 ms ago gives -0.05. Nothing is clamped, so an hour ago gives the full -3600.
    const Case cases[] = {
        {"ahead", now + milliseconds(50), 0.05f},
        {"now", now, 0.0f},
        {"passed", now - milliseconds(50), -0.05f},
        {"an hour passed", now - std::chrono::hours(1), -3600.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProcessSnapshot snapshot{
            1,
            {},
            {{address(ReadingKind::timeline_beat_position), reading::Position{8.0f, 2.0f, c.heard_at}}}};
        const SnapshotPayload payload = map_snapshot_events(snapshot, now);
        ASSERT_EQ(payload.readings.size(), 1u);
        // std::get throws if the payload holds another alternative, which fails the test for a
        // wrongly mapped kind.
        const auto& position = std::get<payload::Position>(payload.readings[0].value);
        // 0.05 has no exact float, so this comparison allows a few units of rounding. Position and
        // rate are only copied and are compared exactly.
        EXPECT_FLOAT_EQ(position.audible_in, c.audible_in);
        EXPECT_EQ(position.position, 8.0f);
        EXPECT_EQ(position.rate, 2.0f);
    }
}

TEST(MapNoteActivity, ListsHeldPitchesAscendingWithVelocitiesOnAUnitScale)
{
    struct Case
    {
        const char* name;
        NoteActivityLanes cells;
        NoteActivity expected;
    };
    // Cells 0 to 127 are pitches, while 128 gathers what is held below the range and 129 what is
    // held above it; those two become the edge members and never enter the list. Being held is
    // separate from velocity, so a cell held at 0 is still listed. Velocities are divided by 127,
    // so 64 becomes about 0.504.
    const Case cases[] = {
        {"nothing held", note_cells({}), {}},
        {"full velocity", note_cells({{60, 127}}), {{{60, 1.0f, false}}, std::nullopt, std::nullopt}},
        {"held at velocity 0", note_cells({{0, 0, true}}), {{{0, 0.0f, true}}, std::nullopt, std::nullopt}},
        {"ascending whatever the order held",
         note_cells({{127, 64}, {3, 1, true}, {64, 100}}),
         {{{3, 1.0f / 127.0f, true}, {64, 100.0f / 127.0f, false}, {127, 64.0f / 127.0f, false}},
          std::nullopt,
          std::nullopt}},
        {"only below held", note_cells({{128, 127, true}}), {{}, NoteActivityEdge{1.0f, true}, std::nullopt}},
        {"only above held", note_cells({{129, 0}}), {{}, std::nullopt, NoteActivityEdge{0.0f, false}}},
        {"both outside and inside",
         note_cells({{128, 10}, {129, 20, true}, {5, 30}}),
         {{{5, 30.0f / 127.0f, false}},
          NoteActivityEdge{10.0f / 127.0f, false},
          NoteActivityEdge{20.0f / 127.0f, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The equality is exact, which is why the expected velocities are written as divisions by
        // 127.0f and not as rounded decimals.
        EXPECT_EQ(map_note_activity(c.cells), c.expected);
    }
}

} // namespace process_conflation_snapshot_payload_test
