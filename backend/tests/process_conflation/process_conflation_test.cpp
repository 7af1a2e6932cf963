/*
 * Checks how the folded state of a conflation becomes one snapshot, and how the index of its
 * readings is rebuilt. Taking a snapshot empties the events, readings, index and ended list,
 * finishes level sums into root mean squares, and leaves out note readings equal to those last
 * sent. The notes last sent outlive the snapshot, because the next one is compared with them.
 * Tests fill the conflation by hand, some calling the reindex step after assigning the readings,
 * and then look at both the snapshot and what stayed behind.
 */
#include "backend/src/process_conflation/process_conflation.h"

#include "backend/tests/process_conflation/fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace process_conflation_process_conflation_test
{

using namespace backend::process_conflation;
using namespace process_conflation_fixture;

// One report folded into a level reading: its level per audio channel and the frames it covered.
struct LevelReport
{
    std::vector<float> levels;
    std::uint64_t frames = 0;
};

// A level reading after its reports were folded: the latest value, and the sums weighted by frames.
ConflatedReading folded_levels(ReadingAddress at, const std::vector<LevelReport>& reports)
{
    // The first report sets the channel count, so there must be at least one report, and no later
    // one may have more channels.
    LevelSums sums{std::vector<double>(reports.front().levels.size(), 0.0), 0};
    for (const LevelReport& report : reports)
    {
        // Squares are weighted by frames and summed in double. Level 0.5 over 100 frames adds 25
        // and level 1.0 over 300 frames adds 300, which leaves 325 over 400 frames.
        for (std::size_t i = 0; i < report.levels.size(); ++i)
            sums.squares[i] +=
                double{report.levels[i]} * report.levels[i] * static_cast<double>(report.frames);
        sums.frames += report.frames;
    }
    // The value is the last report's level alone. It differs from the mean of the sums, so a test
    // can tell which of the two ended up in the snapshot.
    ConflatedReading reading = conflated(std::move(at), reading::ChannelValues{reports.back().levels});
    reading.frames = sums.frames;
    reading.levels = std::move(sums);
    return reading;
}

// Copies the values into a plain vector for comparing. A reading that holds another kind of value
// makes std::get throw, which fails the test.
std::vector<float> values_of(const SnapshotReading& reading)
{
    const ChannelValueList& values = std::get<reading::ChannelValues>(reading.value).values;
    return {values.begin(), values.end()};
}

TEST(TakeProcessSnapshot, MovesEverythingOutInOrderAndKeepsTheSentNotes)
{
    ProcessConflation conflation;
    // The run and the sequence are not zero, so a snapshot step that reset or advanced them would
    // be noticed below.
    conflation.run_id = 4;
    conflation.sequence = 9;
    conflation.events = {event(2), event(1, ProcessEventKind::instance_ended)};
    conflation.readings = {
        conflated(address(ReadingKind::channel_peak), reading::ChannelValues{{0.9f, 0.2f}}),
        conflated(address(ReadingKind::loop_count), reading::LoopCount{-3})};
    // The readings were assigned directly, so the index has to be built before the test can show
    // that it is emptied.
    reindex_readings(conflation);
    conflation.ended = {EndedInstance{1, nested_path()}};
    conflation.sent_notes.emplace(address(ReadingKind::channel_notes), note_cells({{60, 100}}));

    std::optional<ProcessSnapshot> snapshot = take_process_snapshot(conflation);

    ASSERT_TRUE(snapshot);
    // The snapshot's number is still 0 although the conflation is at 9: taking a snapshot doesn't
    // number it.
    const ProcessSnapshot expected{
        0,
        {event(2), event(1, ProcessEventKind::instance_ended)},
        {{address(ReadingKind::channel_peak), reading::ChannelValues{{0.9f, 0.2f}}},
         {address(ReadingKind::loop_count), reading::LoopCount{-3}}}};
    EXPECT_EQ(*snapshot, expected);
    EXPECT_TRUE(conflation.events.empty());
    EXPECT_TRUE(conflation.readings.empty());
    EXPECT_TRUE(conflation.reading_index.empty());
    EXPECT_TRUE(conflation.ended.empty());
    // Kept for the next comparison. If it were emptied, an unchanged held note would go out again.
    EXPECT_EQ(conflation.sent_notes.size(), 1u);
    EXPECT_EQ(conflation.run_id, 4u);
    EXPECT_EQ(conflation.sequence, 9u);
}

TEST(TakeProcessSnapshot, NothingNewTakesNoSnapshotButEndsTheEndedList)
{
    ProcessConflation conflation;
    // An untouched conflation gives no snapshot at all, rather than one with empty lists.
    EXPECT_FALSE(take_process_snapshot(conflation));

    // A note reading equal to the one last sent is all there is.
    conflation.sent_notes.emplace(address(ReadingKind::channel_notes), note_cells({{60, 100}}));
    conflation.readings = {
        conflated(address(ReadingKind::channel_notes), reading::NoteCells{note_cells({{60, 100}})})};
    reindex_readings(conflation);
    conflation.ended = {EndedInstance{1, nested_path()}};
    // The equal note reading is dropped, which leaves nothing to send. The readings, their index
    // and the ended list are emptied all the same, so they can't leak into the next snapshot.
    EXPECT_FALSE(take_process_snapshot(conflation));
    EXPECT_TRUE(conflation.readings.empty());
    EXPECT_TRUE(conflation.reading_index.empty());
    EXPECT_TRUE(conflation.ended.empty());
}

TEST(TakeProcessSnapshot, FinishesLevelsAsTheRootMeanSquareWeightedByFrames)
{
    struct Case
    {
        const char* name;
        ReadingKind kind;
        std::vector<LevelReport> reports;
        std::vector<float> expected;
    };
    // The expected values come from √(sum of level² × frames ÷ total frames), taken per channel.
    // For the first case that is √(325 ÷ 400) = √0.8125.
    const Case cases[] = {
        // √((0.25 × 100 + 1 × 300) ÷ 400); counting reports instead would give √0.625 ≈ 0.791.
        {"two reports of unequal length",
         ReadingKind::channel_rms,
         {{{0.5f}, 100}, {{1.0f}, 300}},
         {0.9013878f}},
        // Left: √((0.04 × 64 + 0.64 × 192) ÷ 256) = √0.49; right: √((1 × 64) ÷ 256).
        {"stereo input", ReadingKind::channel_input, {{{0.2f, 1.0f}, 64}, {{0.8f, 0.0f}, 192}}, {0.7f, 0.5f}},
        {"one report is its own level",
         ReadingKind::device_data,
         {{{0.3f, 0.4f, 0.5f}, 480}},
         {0.3f, 0.4f, 0.5f}},
        {"silence", ReadingKind::channel_rms, {{{0.0f}, 128}, {{0.0f}, 128}}, {0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProcessConflation conflation;
        // The index is left empty here, as finishing the levels works on the list of readings
        // alone.
        conflation.readings = {folded_levels(address(c.kind), c.reports)};
        std::optional<ProcessSnapshot> snapshot = take_process_snapshot(conflation);
        ASSERT_TRUE(snapshot);
        ASSERT_EQ(snapshot->readings.size(), 1u);
        const std::vector<float> values = values_of(snapshot->readings[0]);
        ASSERT_EQ(values.size(), c.expected.size());
        // The squares are summed in double and the root ends as a float, so the values are
        // compared within a tolerance and not exactly.
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-6f) << "channel " << i;
    }
}

TEST(TakeProcessSnapshot, KeepsEachReadingsChannelCountAndTheLatestValueWithoutSums)
{
    ProcessConflation conflation;
    // Has a value but no sums, so its latest value has to pass through unchanged.
    ConflatedReading without_sums =
        conflated(address(ReadingKind::channel_rms, 3), reading::ChannelValues{{0.7f}});
    // Sums over 0 frames would divide zero by zero, so the latest value has to be used here as
    // well.
    ConflatedReading no_frames = folded_levels(address(ReadingKind::channel_rms, 4), {{{0.6f, 0.1f}, 0}});
    // Peaks are never summed, so sums on one would be left alone.
    ConflatedReading peak = folded_levels(address(ReadingKind::channel_peak), {{{0.9f}, 100}, {{0.1f}, 100}});
    // Mono and stereo levels stand side by side, so a channel count carried over from the reading
    // before would show in the sizes.
    conflation.readings = {folded_levels(address(ReadingKind::channel_rms, 1), {{{0.5f}, 10}}),
                           folded_levels(address(ReadingKind::channel_rms, 2), {{{0.5f, 0.5f}, 10}}),
                           without_sums, no_frames, peak};

    std::optional<ProcessSnapshot> snapshot = take_process_snapshot(conflation);

    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->readings.size(), 5u);
    EXPECT_EQ(values_of(snapshot->readings[0]), (std::vector<float>{0.5f}));
    EXPECT_EQ(values_of(snapshot->readings[1]), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(values_of(snapshot->readings[2]), (std::vector<float>{0.7f}));
    EXPECT_EQ(values_of(snapshot->readings[3]), (std::vector<float>{0.6f, 0.1f}));
    // The latest peak. Finishing its sums like a level would give √((0.81 × 100 + 0.01 × 100) ÷
    // 200) = √0.41 ≈ 0.64.
    EXPECT_EQ(values_of(snapshot->readings[4]), (std::vector<float>{0.1f}));
}

TEST(TakeProcessSnapshot, SendsANoteReadingOnlyWhenItDiffersFromTheLastSent)
{
    // One snapshot per step, each with one reading of the same channel notes address.
    struct Step
    {
        const char* name;
        NoteActivityLanes cells;
        bool sent;
    };
    // The steps run in order on one conflation, and each is compared with what the steps before it
    // left as last sent. Moving or removing a step can change what the later ones expect.
    const Step steps[] = {
        {"a first onset", note_cells({{60, 100, true}}), true},
        {"the same note held: its onset went out already", note_cells({{60, 100}}), false},
        {"a new onset of the held note", note_cells({{60, 100, true}}), true},
        {"the velocity changes", note_cells({{60, 90}}), true},
        {"a note below the range joins", note_cells({{60, 90}, {128, 40}}), true},
        {"unchanged", note_cells({{60, 90}, {128, 40}}), false},
        {"all released", note_cells({}), true},
        {"still nothing", note_cells({}), false},
        {"an empty cell's velocity byte means nothing",
         []
         {
             // These lanes differ from the empty ones in their bytes but hold no note, so they
             // must compare equal. Comparing raw bytes would send a snapshot here.
             NoteActivityLanes cells = note_cells({});
             cells[12] = {2, 99};
             cells[129] = {7, 1};
             return cells;
         }(),
         false},
        {"held at velocity 0 is not empty", note_cells({{12, 0}}), true},
    };
    ProcessConflation conflation;
    const ReadingAddress at = address(ReadingKind::channel_notes);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The step before emptied the readings, so this is the one reading in the conflation and a
        // missing snapshot means that it was dropped.
        conflation.readings = {conflated(at, reading::NoteCells{step.cells})};
        reindex_readings(conflation);
        std::optional<ProcessSnapshot> snapshot = take_process_snapshot(conflation);
        ASSERT_EQ(snapshot.has_value(), step.sent);
        if (step.sent)
        {
            ASSERT_EQ(snapshot->readings.size(), 1u);
            // The snapshot carries the cells as they were folded, onsets included.
            EXPECT_EQ(std::get<reading::NoteCells>(snapshot->readings[0].value).lanes, step.cells);
            // The stored copy has its onsets removed. With them kept, the second step's held note
            // would differ from the first and go out again, while a new onset of the same note
            // would look equal and be dropped.
            EXPECT_EQ(conflation.sent_notes.at(at), without_onsets(step.cells));
        }
    }
}

TEST(TakeProcessSnapshot, ComparesNoteReadingsOfEachAddressApart)
{
    ProcessConflation conflation;
    ReadingAddress device = address(ReadingKind::device_notes);
    device.step = step;
    ReadingAddress other_voice = address(ReadingKind::channel_notes, 2);
    // One of the four addresses has notes on record. The other readings hold the same cells, so a
    // comparison that ignored the voice or the kind would drop them too.
    conflation.sent_notes.emplace(address(ReadingKind::channel_notes), note_cells({{60, 100}}));
    conflation.readings = {
        conflated(address(ReadingKind::channel_notes), reading::NoteCells{note_cells({{60, 100}})}),
        conflated(device, reading::NoteCells{note_cells({{60, 100}})}),
        conflated(other_voice, reading::NoteCells{note_cells({{60, 100}})}),
        conflated(address(ReadingKind::channel_input_notes), reading::NoteCells{note_cells({{60, 100}})})};

    std::optional<ProcessSnapshot> snapshot = take_process_snapshot(conflation);

    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->readings.size(), 3u);
    EXPECT_EQ(snapshot->readings[0].address, device);
    EXPECT_EQ(snapshot->readings[1].address, other_voice);
    EXPECT_EQ(snapshot->readings[2].address, address(ReadingKind::channel_input_notes));
    // The entry from before, plus one for each of the three readings sent.
    EXPECT_EQ(conflation.sent_notes.size(), 4u);
}

TEST(ReindexReadings, GivesEveryAddressThatDiffersInOneKeyItsOwnPosition)
{
    const ReadingAddress base = address(ReadingKind::device_meter);
    std::vector<ReadingAddress> addresses = {base};
    // Changes one thing in a copy of the base and appends it, so an address's place in the list is
    // also the position the index should give it.
    auto vary = [&](auto change)
    {
        ReadingAddress changed = base;
        change(changed);
        addresses.push_back(changed);
    };
    vary([](ReadingAddress& a) { a.voice = 2; });
    vary([](ReadingAddress& a) { a.clip = other_clip; });
    vary([](ReadingAddress& a) { a.path.segments.pop_back(); });
    vary([](ReadingAddress& a) { a.path.segments.clear(); });
    vary([](ReadingAddress& a) { a.path.segments[1].slot = 4; });
    // No slot has to differ from the base's slot and from the slot 4 tried just before.
    vary([](ReadingAddress& a) { a.path.segments[1].slot = std::nullopt; });
    // Slot 0 has to stay apart from what the base holds here; a hash that treats a missing slot as
    // 0 could mix the two up.
    vary([](ReadingAddress& a) { a.path.segments[0].slot = 0; });
    // The same ids in the other order. A hash that merely added up the segments' ids would not
    // notice the swap.
    vary([](ReadingAddress& a)
         { std::swap(a.path.segments[0].instance_id, a.path.segments[1].instance_id); });
    vary([](ReadingAddress& a) { a.kind = ReadingKind::device_peak; });
    vary([](ReadingAddress& a) { a.channel = other_channel; });
    vary([](ReadingAddress& a) { a.step = other_step; });
    vary([](ReadingAddress& a) { a.meter = "gain reduction"; });
    vary([](ReadingAddress& a) { a.index = 1; });

    ProcessConflation conflation;
    for (const ReadingAddress& at : addresses)
        conflation.readings.push_back(conflated(at, reading::MeterValue{0.5f}));
    // A leftover entry for the base with a wrong position. Reindexing has to replace it with 0;
    // inserting into an index that wasn't emptied would keep 99.
    conflation.reading_index.emplace(base, 99);
    reindex_readings(conflation);

    // Equal sizes mean that no two addresses were taken for the same key.
    ASSERT_EQ(conflation.reading_index.size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i)
        EXPECT_EQ(conflation.reading_index.at(addresses[i]), i);
    // The map finds every entry through == even when hashes collide: the hash must tell them apart itself.
    for (std::size_t i = 1; i < addresses.size(); ++i)
        EXPECT_NE(ReadingAddressHash{}(addresses[i]), ReadingAddressHash{}(base)) << "variation " << i;
}

} // namespace process_conflation_process_conflation_test
