/*
 * Checks how a runtime reading, with its numeric kind, scope, values and optional probe, becomes a
 * process record or is dropped. The helpers build a reading with fixed voice, clip, scope, time
 * and frames, so a case states just the kind, the values and, where it matters, the probe. Values
 * and probe are then compared with the address and typed value they should give. Kinds 19 to 24
 * become events instead of reading reports.
 */
#include "backend/src/process_conflation/runtime_reports.h"

#include "backend/tests/process_conflation/fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace process_conflation_runtime_reports_test
{

using namespace backend::process_conflation;
using namespace process_conflation_fixture;
namespace rt = audio_runtime::runtime;

constexpr LoopRunId run = 3;
// Copied into each reading as its time. A position report has to carry it on, so it shows up in
// the expected value too.
const WallInstant heard{std::chrono::milliseconds(1500)};

// The scope of the nested path: the outer instance, then the inner one in loop slot 3.
std::vector<rt::ScopeEntry> nested_scope()
{
    return {rt::ScopeEntry{0, outer.uuid.bytes(), 0}, rt::ScopeEntry{1, inner.uuid.bytes(), 3}};
}

// The index and the meter are what the cases vary; clip, channel and step come from the fixture
// and have to turn up again in the expected address.
corvane::build::ProbeRecord probe(std::uint64_t index = 0, std::string meter = {})
{
    return corvane::build::ProbeRecord{0, clip, index, channel, step, std::move(meter)};
}

// Voice 5 and 128 frames are repeated in the expected records, so changing either here means
// changing it there as well. Passing nullopt for the record stands for a reading without a probe.
rt::Reading reading_of(std::uint8_t kind, rt::ReadingValues values,
                       std::optional<corvane::build::ProbeRecord> record = probe())
{
    rt::Reading reading;
    reading.kind = kind;
    reading.scope = nested_scope();
    reading.values = std::move(values);
    reading.probe = std::move(record);
    reading.clip = clip;
    reading.time = heard;
    reading.frames = 128;
    reading.voice = 5;
    return reading;
}

// The flag says whether the number counts at all: with valid false, a kind that can be empty gives
// no index or count, whatever the number is.
rt::ReadingValues integer(std::int32_t value, bool valid = true)
{
    return rt::ReadingValues{{}, value, valid, std::nullopt};
}

// The integer is marked invalid, so a kind that reads one gets nothing usable from these values.
rt::ReadingValues floats(std::vector<float> values)
{
    return rt::ReadingValues{std::move(values), 0, false, std::nullopt};
}

// The address of the kind as the fixture lays it out, for voice 5 with the probe's step (and meter, index).
ReadingAddress expected_address(ReadingKind kind, std::uint32_t index = 0, std::string meter = {})
{
    return ReadingAddress{5, clip, nested_path(), kind, channel, step, std::move(meter), index};
}

// One conversion and its expected result. The name becomes part of the test's name, for which
// GoogleTest wants letters and digits without spaces.
struct Case
{
    std::string name;
    rt::Reading reading;
    ReadingAddress address;
    ReadingValue value;
};

class ProcessRecordOfReading : public testing::TestWithParam<Case>
{
};

TEST_P(ProcessRecordOfReading, GivesTheAddressValueAndFrames)
{
    const std::optional<ProcessRecord> record = process_record_of(run, GetParam().reading);

    ASSERT_TRUE(record);
    // Comparing the full record also checks that the run is passed through and that the 128 frames
    // aren't lost.
    EXPECT_EQ(*record, (ProcessRecord{run, ReadingReport{GetParam().address, GetParam().value, 128}}));
}

// Has an onset, so the notes case also shows that the conversion keeps onsets.
const auto lanes = note_cells({{60, 100, true}});

// The layer and slot cases expect the probe's index twice, in the address and in the value. A
// count of -3 is valid, while a count of 0 marked invalid becomes none, so the flag decides and
// not the number. Without a probe, the channel, step and meter stay empty and the index is 0, but
// the voice, clip and path are still filled in from the reading.
INSTANTIATE_TEST_SUITE_P(
    ProcessRecordOf, ProcessRecordOfReading,
    testing::Values(
        Case{"Levels", reading_of(2, floats({0.5f, 0.25f})), expected_address(ReadingKind::channel_rms),
             reading::ChannelValues{{0.5f, 0.25f}}},
        Case{"Position", reading_of(4, floats({480.0f, 1.0f})), expected_address(ReadingKind::audio_position),
             reading::Position{480.0f, 1.0f, heard}},
        Case{"StageNone", reading_of(7, integer(-1, false)), expected_address(ReadingKind::sequence_stage),
             reading::OptionalIndex{std::nullopt}},
        Case{"Option", reading_of(9, integer(2)), expected_address(ReadingKind::choice_option),
             reading::OptionalIndex{2}},
        Case{"LayerIsAddressed", reading_of(8, rt::ReadingValues{{}, 0, true, std::nullopt}, probe(4)),
             expected_address(ReadingKind::stack_layer_playing, 4), reading::LayerPlaying{4, true}},
        Case{"SlotIsAddressed", reading_of(11, integer(6), probe(2)),
             expected_address(ReadingKind::loop_slot_iteration, 2), reading::SlotIteration{2, 6}},
        Case{"NegativeCount", reading_of(12, integer(-3)), expected_address(ReadingKind::loop_count),
             reading::LoopCount{-3}},
        Case{"NoCount", reading_of(12, integer(0, false)), expected_address(ReadingKind::loop_count),
             reading::LoopCount{std::nullopt}},
        Case{"Meter", reading_of(15, floats({0.75f}), probe(0, "gain reduction")),
             expected_address(ReadingKind::device_meter, 0, "gain reduction"), reading::MeterValue{0.75f}},
        Case{"Notes", reading_of(18, rt::ReadingValues{{}, 0, false, lanes}),
             expected_address(ReadingKind::device_notes), reading::NoteCells{lanes}},
        Case{"WithoutProbe", reading_of(0, floats({0.1f}), std::nullopt),
             ReadingAddress{5, clip, nested_path(), ReadingKind::channel_input, {}, {}, {}, 0},
             reading::ChannelValues{{0.1f}}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ProcessRecordOf, TurnsTheSixEventKindsIntoEvents)
{
    for (std::uint8_t kind = 19; kind <= 24; ++kind)
    {
        const std::optional<ProcessRecord> record = process_record_of(run, reading_of(kind, {}));
        ASSERT_TRUE(record);
        // The event kind is the reading's kind less 19, so 19 gives the first and 24 gives 5. The
        // probe's channel and step and the frame count have no place in an event.
        EXPECT_EQ(*record,
                  (ProcessRecord{run, ProcessEvent{5, clip, nested_path(), ProcessEventKind(kind - 19)}}));
    }
}

TEST(ProcessRecordOf, DropsUnknownKindsAndValuesOfTheWrongShape)
{
    // One past the last event kind, so the range must end at 24.
    EXPECT_FALSE(process_record_of(run, reading_of(25, {})));
    EXPECT_FALSE(process_record_of(run, reading_of(5, floats({1.0f}))));
    // The kind is known and takes a float, as the meter case above shows, but the list is empty.
    // It has to be dropped before a first element is read.
    EXPECT_FALSE(process_record_of(run, reading_of(15, floats({}))));
    EXPECT_FALSE(process_record_of(run, reading_of(16, floats({0.5f}))));
}

} // namespace process_conflation_runtime_reports_test
