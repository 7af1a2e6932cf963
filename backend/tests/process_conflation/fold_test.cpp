/*
 * Feeds hand-built process records through fold_process_records and checks what the conflation
 * then holds and what its next snapshot sends. The helpers build readings and events on one shared
 * address, so reports of the same kind and voice merge into a single reading unless a test changes
 * the address. Most of the state is inspected before take_process_snapshot, because taking a
 * snapshot hands over the readings and forgets which instances have ended. Records carry the run
 * they belong to, which the fold compares with the active run passed beside them.
 */
#include "backend/src/process_conflation/fold.h"

#include "backend/tests/process_conflation/fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace process_conflation_fold_test
{

using namespace backend::process_conflation;
using namespace process_conflation_fixture;

// The run both the record builders and fold() assume by default. Tests of a run change use run + 1
// for the newer one, and pass the record's run and the active run separately to make them differ.
constexpr LoopRunId run = 7;
const float nan = std::numeric_limits<float>::quiet_NaN();

ProcessRecord reading_record(ReadingAddress at, ReadingValue value, std::uint64_t frames = 64,
                             LoopRunId of_run = run)
{
    return ProcessRecord{of_run, ReadingReport{std::move(at), std::move(value), frames}};
}

ProcessRecord event_record(VoiceId voice, ProcessEventKind kind, InstancePath path, LoopRunId of_run = run)
{
    return ProcessRecord{of_run, ProcessEvent{voice, clip, std::move(path), kind}};
}

// Builds a level report whose frame count is its weight in the merged result. The default kind is
// the root mean square, the one kind here whose expected result depends on frames.
ProcessRecord levels(std::vector<float> values, std::uint64_t frames,
                     ReadingKind kind = ReadingKind::channel_rms)
{
    return reading_record(address(kind), reading::ChannelValues{std::move(values)}, frames);
}

// The parent of nested_path(): the same first segment without the inner one. Ending or starting
// this path therefore concerns everything nested_path() addresses.
InstancePath outer_only()
{
    return InstancePath{{{outer, std::nullopt}}};
}

// The values the next snapshot sends for the only reading.
ReadingValue sent_value(ProcessConflation& conflation)
{
    // Taking the snapshot changes the conflation, so checks on its held readings belong before
    // this call. With anything but one reading the test is marked failed and a meter value is
    // returned as filler; a caller that then asks for channel values gets an exception from
    // std::get.
    std::optional<ProcessSnapshot> snapshot = take_process_snapshot(conflation);
    EXPECT_TRUE(snapshot);
    if (!snapshot || snapshot->readings.size() != 1)
    {
        ADD_FAILURE() << "one reading expected";
        return reading::MeterValue{};
    }
    return snapshot->readings.front().value;
}

// Takes the records by value, since the fold empties the vector it is given. That is checked on
// each call, including those where records are dropped for an old run or for want of an active
// run, so nothing is left behind to be folded twice.
void fold(ProcessConflation& conflation, std::vector<ProcessRecord> records,
          std::optional<LoopRunId> active = run, std::vector<VoiceId> ended_voices = {})
{
    fold_process_records(conflation, active, records, ended_voices);
    EXPECT_TRUE(records.empty());
}

// Levels are merged as squares weighted by frames, with the root taken at the end. On the left
// that is 25 + 300 + 0.4375 over 407 frames, about 0.7996, whose root is about 0.894; on the right
// 28 / 407 gives about 0.262. A plain average of the left levels would give about 0.583.
TEST(FoldProcessRecords, LevelsOfUnequalLengthsGiveTheFrameWeightedRootMeanSquare)
{
    ProcessConflation conflation;
    fold(conflation, {levels({0.5f, 0.1f}, 100), levels({1.0f, 0.3f}, 300), levels({0.25f, 0.0f}, 7)});

    const double frames = 100 + 300 + 7;
    const double left = std::sqrt((0.25 * 100 + 1.0 * 300 + 0.0625 * 7) / frames);
    const double right = std::sqrt((0.01 * 100 + 0.09 * 300 + 0.0 * 7) / frames);
    ASSERT_EQ(conflation.readings.size(), 1u);
    EXPECT_EQ(conflation.readings[0].frames, 407u);
    const auto values = std::get<reading::ChannelValues>(sent_value(conflation)).values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], left, 1e-6);
    EXPECT_NEAR(values[1], right, 1e-6);
}

// Sums for two channels cannot be continued with one, so the first report is dropped together with
// its 100 frames. What remains is (12.5 + 13.5) / 200 = 0.13, whose root is about 0.361; keeping
// the old frame count would divide by 300 instead.
TEST(FoldProcessRecords, ALevelWhoseChannelCountChangesStartsItsSumsAgain)
{
    ProcessConflation conflation;
    fold(conflation, {levels({0.9f, 0.9f}, 100), levels({0.5f}, 50), levels({0.3f}, 150)});

    const auto values = std::get<reading::ChannelValues>(sent_value(conflation)).values;
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], std::sqrt((0.25 * 50 + 0.09 * 150) / 200), 1e-6);
}

// The name becomes part of the test's name, so it may hold only letters and digits and must be
// unique in the table. The expected value is compared with ==, so it must contain no NaN, which is
// unequal even to itself.
struct MergeCase
{
    std::string name;
    ReadingKind kind;
    std::vector<ReadingValue> reports;
    ReadingValue expected;
};

class MergeByKind : public testing::TestWithParam<MergeCase>
{
};

// Each report becomes a record of its own at the same address, in table order, and all are folded
// in one call. Order matters for the kinds where the latest value wins.
TEST_P(MergeByKind, SendsTheFoldedValue)
{
    ProcessConflation conflation;
    std::vector<ProcessRecord> records;
    for (const ReadingValue& value : GetParam().reports)
        records.push_back(reading_record(address(GetParam().kind), value));
    fold(conflation, std::move(records));

    ASSERT_EQ(conflation.readings.size(), 1u);
    EXPECT_EQ(sent_value(conflation), GetParam().expected);
}

std::vector<ReadingValue> peaks(std::initializer_list<std::vector<float>> lists)
{
    std::vector<ReadingValue> out;
    for (const std::vector<float>& list : lists)
        out.push_back(reading::ChannelValues{list});
    return out;
}

// Peaks and meters keep the larger number and ignore a NaN on either side: channel 0 sees NaN,
// 0.3, 0.2 and gives 0.3. A changed channel count replaces the peaks even when the new one is
// smaller, 0.1 after 0.9. Note cell 60 keeps its onset and velocity 90 over a later 70 without
// onset, while cell 62 rises from 40 to 80. Positions and indices take the last report, so an
// empty index overwrites 3.
INSTANTIATE_TEST_SUITE_P(
    FoldProcessRecords, MergeByKind,
    testing::Values(
        MergeCase{"PeaksKeepTheLargerPerChannel", ReadingKind::channel_peak,
                  peaks({{0.2f, 0.1f}, {0.9f, 0.05f}, {0.1f, 0.4f}, {0.3f, 0.2f}}),
                  reading::ChannelValues{{0.9f, 0.4f}}},
        MergeCase{"APeakNaNKeepsTheOtherSide", ReadingKind::device_peak,
                  peaks({{nan, 0.6f}, {0.3f, nan}, {0.2f, 0.1f}}), reading::ChannelValues{{0.3f, 0.6f}}},
        MergeCase{"APeakChannelCountChangeReplaces", ReadingKind::channel_input_peak,
                  peaks({{0.9f, 0.9f}, {0.1f}}), reading::ChannelValues{{0.1f}}},
        MergeCase{"MetersKeepTheLarger",
                  ReadingKind::device_meter,
                  {reading::MeterValue{0.4f}, reading::MeterValue{nan}, reading::MeterValue{0.7f},
                   reading::MeterValue{0.2f}},
                  reading::MeterValue{0.7f}},
        MergeCase{"NotesMergeCellByCell",
                  ReadingKind::channel_notes,
                  {reading::NoteCells{note_cells({{60, 90, true}, {62, 40}})},
                   reading::NoteCells{note_cells({{60, 70}, {64, 50, true}, {128, 9}})},
                   reading::NoteCells{note_cells({{62, 80}})}},
                  reading::NoteCells{note_cells({{60, 90, true}, {62, 80}, {64, 50, true}, {128, 9}})}},
        MergeCase{"PositionsTakeTheLatest",
                  ReadingKind::audio_position,
                  {reading::Position{10.0f, 1.0f, {}}, reading::Position{5.0f, 2.0f, {}}},
                  reading::Position{5.0f, 2.0f, {}}},
        MergeCase{"IndicesTakeTheLatestEvenWhenNone",
                  ReadingKind::sequence_stage,
                  {reading::OptionalIndex{3}, reading::OptionalIndex{std::nullopt}},
                  reading::OptionalIndex{std::nullopt}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

// Ending outer in voice 1 removes the readings whose path begins with outer in that voice. The
// path holding inner alone and the same path in voice 2 stay. The later report of 0.7 is dropped
// too, since it arrives after the end.
TEST(FoldProcessRecords, AnEndedInstanceDropsItsReadingsUntilTheNextSnapshot)
{
    ProcessConflation conflation;
    const ReadingAddress below = address(ReadingKind::channel_peak); // outer → inner
    ReadingAddress beside = below;                                   // inner alone
    beside.path = InstancePath{{{inner, std::nullopt}}};
    ReadingAddress other_voice = below;
    other_voice.voice = 2;
    conflation.sent_notes.emplace(address(ReadingKind::channel_notes), note_cells({{60, 1}}));

    fold(conflation, {reading_record(below, reading::ChannelValues{{0.5f}}),
                      reading_record(beside, reading::ChannelValues{{0.5f}}),
                      reading_record(other_voice, reading::ChannelValues{{0.5f}}),
                      event_record(1, ProcessEventKind::instance_ended, outer_only()),
                      reading_record(below, reading::ChannelValues{{0.7f}})});

    ASSERT_EQ(conflation.readings.size(), 2u);
    EXPECT_EQ(conflation.readings[0].address, beside);
    EXPECT_EQ(conflation.readings[1].address, other_voice);
    // Removing the first of three readings shifts the others down, so the index must follow: voice
    // 2 goes from 2 to 1. A stale entry would send its next report to the wrong reading or past
    // the end.
    EXPECT_EQ(conflation.reading_index.at(other_voice), 1u);
    EXPECT_TRUE(conflation.sent_notes.empty());
    EXPECT_EQ(conflation.ended, (std::vector<EndedInstance>{{1, outer_only()}}));
    ASSERT_EQ(conflation.events.size(), 1u);
    EXPECT_EQ(conflation.events[0].kind, ProcessEventKind::instance_ended);

    // The snapshot clears the list of ended instances, so the same address is accepted again
    // without a start event. It also takes the held readings, which is why just one is present
    // afterwards.
    ASSERT_TRUE(take_process_snapshot(conflation));
    fold(conflation, {reading_record(below, reading::ChannelValues{{0.7f}})});
    ASSERT_EQ(conflation.readings.size(), 1u);
    EXPECT_EQ(conflation.readings[0].address, below);
}

// Starting either outer or outer → inner lifts the end recorded for outer, even though the second
// is only a part of it. The start in voice 2 comes first to show that ends are kept per voice: it
// leaves voice 1 ended and the 0.1 is dropped. No snapshot is taken between the folds, so all
// three events are still held.
TEST(FoldProcessRecords, AnInstanceStartedAtOrBelowAnEndedOneLetsItsReadingsPass)
{
    const InstancePath nested = nested_path();
    for (const InstancePath& started : {outer_only(), nested})
    {
        SCOPED_TRACE(started.segments.size());
        ProcessConflation conflation;
        fold(conflation,
             {event_record(1, ProcessEventKind::instance_ended, outer_only()),
              event_record(2, ProcessEventKind::instance_started, nested),
              reading_record(address(ReadingKind::channel_peak), reading::ChannelValues{{0.1f}})});
        EXPECT_TRUE(conflation.readings.empty());

        fold(conflation,
             {event_record(1, ProcessEventKind::instance_started, started),
              reading_record(address(ReadingKind::channel_peak), reading::ChannelValues{{0.2f}})});
        EXPECT_TRUE(conflation.ended.empty());
        ASSERT_EQ(conflation.readings.size(), 1u);
        EXPECT_EQ(conflation.events.size(), 3u);
    }
}

// The empty path lies above every instance, but it does not begin with the ended path, so its
// start does not lift that end. The reading below is still dropped.
TEST(FoldProcessRecords, AnInstanceStartedAboveAnEndedOneLeavesItEnded)
{
    ProcessConflation conflation;
    fold(conflation, {event_record(1, ProcessEventKind::instance_ended, nested_path()),
                      event_record(1, ProcessEventKind::instance_started, InstancePath{}),
                      reading_record(address(ReadingKind::channel_peak), reading::ChannelValues{{0.1f}})});
    EXPECT_EQ(conflation.ended.size(), 1u);
    EXPECT_TRUE(conflation.readings.empty());
}

TEST(FoldProcessRecords, TheFirstRecordOfANewRunEmptiesEverythingAndOldRunsAreDropped)
{
    ProcessConflation conflation;
    fold(conflation, {levels({0.5f}, 10), event_record(2, ProcessEventKind::instance_ended, nested_path())});
    conflation.sent_notes.emplace(address(ReadingKind::channel_notes), note_cells({}));
    ASSERT_EQ(conflation.run_id, run);

    // Records of the old run still in flight change nothing; the new run's first record clears all.
    fold(conflation,
         {reading_record(address(ReadingKind::channel_peak), reading::ChannelValues{{0.9f}}, 64, run)},
         run + 1);
    // Passing a new active run does not switch the conflation by itself; it stays on the old run,
    // with its reading, until a record of the new run is folded.
    EXPECT_EQ(conflation.run_id, run);
    EXPECT_EQ(conflation.readings.size(), 1u);

    fold(conflation,
         {reading_record(address(ReadingKind::channel_peak), reading::ChannelValues{{0.3f}}, 64, run + 1)},
         run + 1);
    EXPECT_EQ(conflation.run_id, run + 1);
    EXPECT_TRUE(conflation.events.empty());
    EXPECT_TRUE(conflation.ended.empty());
    EXPECT_TRUE(conflation.sent_notes.empty());
    // The old reading was a root mean square and the new one is a peak, so they have different
    // addresses. A count of one in both the readings and the index shows that the old one was
    // cleared and not merely overwritten.
    ASSERT_EQ(conflation.readings.size(), 1u);
    EXPECT_EQ(conflation.readings[0].value, ReadingValue(reading::ChannelValues{{0.3f}}));
    EXPECT_EQ(conflation.reading_index.size(), 1u);
}

// Ended voices are handled apart from the records, so they are cleaned up even with no active run.
// Voice 1 loses its reading and its sent notes, and the reading of voice 2 moves from position 1
// to 0 in the list and the index alike. The level and the start event leave no trace.
TEST(FoldProcessRecords, WithoutARunReportsAreDroppedButEndedVoicesStillForgotten)
{
    ProcessConflation conflation;
    const ReadingAddress voice_two = address(ReadingKind::channel_peak, 2);
    fold(conflation, {levels({0.5f}, 10), reading_record(voice_two, reading::ChannelValues{{0.4f}})});
    conflation.sent_notes.emplace(address(ReadingKind::channel_notes), note_cells({}));

    fold(conflation, {levels({0.9f}, 10), event_record(1, ProcessEventKind::instance_started, {})},
         std::nullopt, {1});

    ASSERT_EQ(conflation.readings.size(), 1u);
    EXPECT_EQ(conflation.readings[0].address, voice_two);
    EXPECT_EQ(conflation.reading_index.at(voice_two), 0u);
    EXPECT_TRUE(conflation.sent_notes.empty());
    EXPECT_TRUE(conflation.events.empty());
}

// The second path is the prefix: the empty path fits any path, and a path fits itself, but a
// longer one does not fit a shorter. A missing slot is a value of its own and no wildcard, so it
// matches neither slot 0 nor slot 3, whichever side it is on.
TEST(PathBeginsWith, ComparesSegmentBySegmentWithTheirSlots)
{
    const InstancePath nested = nested_path();
    EXPECT_TRUE(path_begins_with(nested, InstancePath{}));
    EXPECT_TRUE(path_begins_with(nested, outer_only()));
    EXPECT_TRUE(path_begins_with(nested, nested));
    EXPECT_FALSE(path_begins_with(outer_only(), nested));
    EXPECT_FALSE(path_begins_with(nested, InstancePath{{{outer, 0}}}));
    InstancePath other_slot = nested;
    other_slot.segments[1].slot = 4;
    EXPECT_FALSE(path_begins_with(nested, other_slot));
    other_slot.segments[1].slot = std::nullopt;
    EXPECT_FALSE(path_begins_with(nested, other_slot));
}

} // namespace process_conflation_fold_test
