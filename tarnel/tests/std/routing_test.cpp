// Merge, Split, Channel and SpliceAt over arena-allocated port buffers: channel and lane routing across
// block sizes and frame ranges, event windows with drops, splice points per lane, and every stop.

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/std/processors.h"
#include "tarnel/tests/std/processor_stage.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace processor_test
{
namespace std_routing_test
{

namespace standard = tarnel::standard;
using tarnel::run::io::EventCells;
using tarnel::run::io::EventEnvelopeMut;

// Gives interleaved values that rise by one from base, so each channel and frame holds its own
// value and a sample taken from the wrong place shows up.
std::vector<float> ramp(std::size_t frames, std::uint16_t channels, float base)
{
    std::vector<float> values(frames * channels);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = base + static_cast<float>(i);
    return values;
}

TEST(Merge, FillsEachChannelFromItsInputAcrossBlockSizes)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        Ports ports;
        std::vector<float> first = ramp(frames, 1, 0);
        std::vector<float> third = ramp(frames, 1, 1000);
        // Channel k of the output comes from input k. The middle input is uniform, so its 7 has to
        // be repeated on every frame between the two streams.
        Stage stage{{ports.stream<float>(1, first), ports.uniform<float>({7}), ports.stream<float>(1, third)},
                    {ports.stream_out<float>(3, frames)}};
        stage.frames(0, frames);
        {
            // Ports, inputs and outputs have all been allocated by now, so the guard covers just
            // the processor call. The assertions below run after it has ended.
            vessik_testing::ScopedForbidAllocation forbid;
            ASSERT_TRUE(standard::merge(stage.ctx()).ok());
        }
        std::span<float> out = stage.outputs[0].flat_mut<float>();
        for (std::size_t f = 0; f < frames; ++f)
        {
            // Frames are interleaved, so channel c of frame f sits at f * 3 + c.
            ASSERT_EQ(out[f * 3 + 0], first[f]) << "frame " << f;
            ASSERT_EQ(out[f * 3 + 1], 7.0f) << "frame " << f;
            ASSERT_EQ(out[f * 3 + 2], third[f]) << "frame " << f;
        }
    }
}

TEST(Merge, LeavesChannelsWithoutAnInputAlone)
{
    Ports ports;
    // The frame ranges keep their default of 0 to 0. Uniform ports hold one value per channel and
    // not per frame, so they are merged all the same.
    Stage stage{{ports.uniform<std::int64_t>({4}), ports.uniform<std::int64_t>({5})},
                {ports.uniform_out<std::int64_t>(3)}};
    std::span<std::int64_t> out = stage.outputs[0].flat_mut<std::int64_t>();
    // Marks the third channel, which has no input, so that a write to it would be noticed.
    out[2] = -1;
    ASSERT_TRUE(standard::merge(stage.ctx()).ok());
    EXPECT_EQ((std::vector<std::int64_t>(out.begin(), out.end())), (std::vector<std::int64_t>{4, 5, -1}));

    // Inputs beyond the output's channels are ignored.
    Stage narrow{{ports.uniform<bool>({true}), ports.uniform<bool>({false}), ports.uniform<bool>({true})},
                 {ports.uniform_out<bool>(2)}};
    ASSERT_TRUE(standard::merge(narrow.ctx()).ok());
    std::span<bool> flags = narrow.outputs[0].flat_mut<bool>();
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
}

TEST(Merge, WritesOnlyTheOutputRange)
{
    Ports ports;
    std::vector<float> input = ramp(32, 1, 0);
    Stage stage{{ports.stream<float>(1, input), ports.uniform<float>({-2})},
                {ports.stream_out<float>(2, 32)}};
    std::span<float> out = stage.outputs[0].flat_mut<float>();
    // 99 appears in neither input (0 to 31, and -2), so any frame that was written can be told
    // from one left alone.
    std::fill(out.begin(), out.end(), 99.0f);
    // Input and output share the range 8 to 24, end excluded. Frame 8 must therefore hold 8 and
    // -2, while frames 7 and 24 must still hold 99.
    stage.frames(8, 24);
    ASSERT_TRUE(standard::merge(stage.ctx()).ok());
    for (std::size_t f = 0; f < 32; ++f)
    {
        bool inside = f >= 8 && f < 24;
        EXPECT_EQ(out[f * 2], inside ? input[f] : 99.0f) << "frame " << f;
        EXPECT_EQ(out[f * 2 + 1], inside ? -2.0f : 99.0f) << "frame " << f;
    }
}

TEST(Split, SpreadsChannelsOverOutputsAcrossBlockSizes)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        Ports ports;
        std::vector<float> input = ramp(frames, 2, 0);
        // Split is the inverse of Merge: output k gets channel k of the one input, so two-channel
        // frames go to two one-channel outputs.
        Stage stage{{ports.stream<float>(2, input)},
                    {ports.stream_out<float>(1, frames), ports.stream_out<float>(1, frames)}};
        stage.frames(0, frames);
        {
            vessik_testing::ScopedForbidAllocation forbid;
            ASSERT_TRUE(standard::split(stage.ctx()).ok());
        }
        std::span<float> left = stage.outputs[0].flat_mut<float>();
        std::span<float> right = stage.outputs[1].flat_mut<float>();
        for (std::size_t f = 0; f < frames; ++f)
        {
            ASSERT_EQ(left[f], input[f * 2]) << "frame " << f;
            ASSERT_EQ(right[f], input[f * 2 + 1]) << "frame " << f;
        }
    }
}

TEST(Split, UniformChannelsGoToAsManyOutputsAsThereAre)
{
    Ports ports;
    // Three channels meet two outputs: 3 and 4 are delivered, and 5 has nowhere to go and is left
    // out without a stop.
    Stage stage{{ports.uniform<std::int32_t>({3, 4, 5})},
                {ports.uniform_out<std::int32_t>(1), ports.uniform_out<std::int32_t>(1)}};
    ASSERT_TRUE(standard::split(stage.ctx()).ok());
    EXPECT_EQ(stage.outputs[0].flat_mut<std::int32_t>()[0], 3);
    EXPECT_EQ(stage.outputs[1].flat_mut<std::int32_t>()[0], 4);
}

// Split of the events (3: 10, 20) and (9: 11, 21) through input and output windows.
struct SplitEventsCase
{
    const char* name;
    // An event inside the input range moves by output_start - input_start and is kept if it then
    // lies inside the output range. With 2 to 14 mapped onto 0 to 12, frame 3 becomes 1 and frame
    // 9 becomes 7.
    std::size_t input_start, input_end, output_start, output_end;
    std::size_t capacity;
    // The events expected in outputs 0 and 1, as output frame and value. Output k receives lane k
    // of each event.
    std::vector<Event<std::int32_t>> lane0, lane1;
    // The count expected on each output separately, not the sum of both.
    std::size_t dropped;

    // Lets GoogleTest print a failing case by its name; it is found through the type of its
    // argument.
    friend void PrintTo(const SplitEventsCase& c, std::ostream* out) { *out << c.name; }
};

class SplitEvents : public testing::TestWithParam<SplitEventsCase>
{
};

TEST_P(SplitEvents, RoutesEachLaneByTheAppendRule)
{
    const SplitEventsCase& c = GetParam();
    Ports ports;
    // Both outputs get the same capacity and each gets one value per event, so they fill up
    // together and must report equal drops.
    Stage stage{{ports.events<std::int32_t>(2, {{3, {10, 20}}, {9, {11, 21}}})},
                {ports.events_out<std::int32_t>(c.capacity), ports.events_out<std::int32_t>(c.capacity)}};
    // The four bounds are set one by one because frames() would give the input and the output the
    // same range.
    stage.input_start = c.input_start;
    stage.input_end = c.input_end;
    stage.output_start = c.output_start;
    stage.output_end = c.output_end;
    {
        vessik_testing::ScopedForbidAllocation forbid;
        ASSERT_TRUE(standard::split(stage.ctx()).ok());
    }
    // Dropped means the event passed both windows but found no room. With capacity 1, the event at
    // 3 is stored and the one at 9 is counted, once on each output.
    EXPECT_EQ(stage.outputs[0].events()->dropped(), c.dropped);
    EXPECT_EQ(stage.outputs[1].events()->dropped(), c.dropped);
    EXPECT_EQ(sealed_events<std::int32_t>(stage.outputs[0]), c.lane0);
    EXPECT_EQ(sealed_events<std::int32_t>(stage.outputs[1]), c.lane1);
}

INSTANTIATE_TEST_SUITE_P(
    Split, SplitEvents,
    testing::Values(
        SplitEventsCase{"SameWindows", 0, 16, 0, 16, 4, {{3, 10}, {9, 11}}, {{3, 20}, {9, 21}}, 0},
        // The second event finds each output full: counted once per output.
        SplitEventsCase{"FullOutputsCountDrops", 0, 16, 0, 16, 1, {{3, 10}}, {{3, 20}}, 1},
        // Frame 9 lies past the output window: skipped, not dropped.
        SplitEventsCase{"OutsideTheWindowIsSkipped", 0, 16, 0, 8, 4, {{3, 10}}, {{3, 20}}, 0},
        // Re-based from the input's window at frame 2 to the output's at frame 0.
        SplitEventsCase{"RebasedBetweenWindows", 2, 14, 0, 12, 4, {{1, 10}, {7, 11}}, {{1, 20}, {7, 21}}, 0},
        // The input window starting at 4 leaves the event at 3 out.
        SplitEventsCase{"InputWindowLeavesEventsOut", 4, 16, 4, 16, 4, {{9, 11}}, {{9, 21}}, 0}),
    [](const testing::TestParamInfo<SplitEventsCase>& info) { return std::string(info.param.name); });

TEST(Split, EventsWithNoEventsIntoMoreOutputsThanLanes)
{
    Ports ports;
    // One lane and three outputs would stop the process if there were an event to route, as a
    // death case below shows. Lanes are looked up per event, so an empty input passes and leaves
    // every output empty.
    Stage stage{{ports.events<float>(1, {})},
                {ports.events_out<float>(4), ports.events_out<float>(4), ports.events_out<float>(4)}};
    stage.frames(0, 16);
    ASSERT_TRUE(standard::split(stage.ctx()).ok());
    for (const DataMut& output : stage.outputs)
        EXPECT_EQ(output.events()->count(), 0u);
}

TEST(Channel, PicksOneChannelOfDenseData)
{
    Ports ports;
    Stage uniform{{ports.uniform<double>({1.5, 2.5, 3.5, 4.5})}, {ports.uniform_out<double>(1)}};
    // Channels count from zero, so 2 picks the third value, 3.5.
    ASSERT_TRUE(standard::channel(2, uniform.ctx()).ok());
    EXPECT_EQ(uniform.outputs[0].flat_mut<double>()[0], 3.5);

    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        std::vector<float> input = ramp(frames, 3, 0);
        // A three-channel stream narrows to one channel: output frame f is input value f * 3 + 1,
        // the middle one of each frame.
        Stage stream{{ports.stream<float>(3, input)}, {ports.stream_out<float>(1, frames)}};
        stream.frames(0, frames);
        {
            vessik_testing::ScopedForbidAllocation forbid;
            ASSERT_TRUE(standard::channel(1, stream.ctx()).ok());
        }
        std::span<float> out = stream.outputs[0].flat_mut<float>();
        for (std::size_t f = 0; f < frames; ++f)
            ASSERT_EQ(out[f], input[f * 3 + 1]) << "frame " << f;
    }
}

TEST(Channel, PicksOneLaneOfEvents)
{
    Ports ports;
    // Three events of three lanes at frames 1, 5 and 12. The same input serves both stages below.
    DataRef input = ports.events<std::int64_t>(3, {{1, {1, 2, 3}}, {5, {4, 5, 6}}, {12, {7, 8, 9}}});
    Stage stage{{input}, {ports.events_out<std::int64_t>(4)}};
    stage.input_start = stage.output_start = 0;
    stage.input_end = stage.output_end = 8;
    // The range ends at 8, so the event at 12 is left out. Lane 2 of the other two holds 3 and 6.
    ASSERT_TRUE(standard::channel(2, stage.ctx()).ok());
    EXPECT_EQ(sealed_events<std::int64_t>(stage.outputs[0]),
              (std::vector<Event<std::int64_t>>{{1, 3}, {5, 6}}));

    // Now the range covers all three events but the output has room for one. Lane 0 gives 1, which
    // is stored, then 4 and 7, which make the two drops.
    Stage full{{input}, {ports.events_out<std::int64_t>(1)}};
    full.frames(0, 16);
    ASSERT_TRUE(standard::channel(0, full.ctx()).ok());
    EXPECT_EQ(full.outputs[0].events()->dropped(), 2u);
    EXPECT_EQ(sealed_events<std::int64_t>(full.outputs[0]), (std::vector<Event<std::int64_t>>{{1, 1}}));
}

// SpliceAt over 64 frames, index per lane: output frames before the splice from input 0, the rest from the
// same frames of input 1.
struct SpliceCase
{
    const char* name;
    std::vector<std::int32_t> index; // one value for every lane, or one per lane
    // This is the index after clamping to the block: -5 gives 0, so the whole lane comes from
    // input 1, and 100 gives 64, so the whole lane comes from input 0.
    std::vector<std::size_t> splice; // expected splice frame per lane

    friend void PrintTo(const SpliceCase& c, std::ostream* out) { *out << c.name; }
};

class SpliceAtLanes : public testing::TestWithParam<SpliceCase>
{
};

TEST_P(SpliceAtLanes, TakesFramesBeforeTheSpliceFromInputZero)
{
    const SpliceCase& c = GetParam();
    constexpr std::size_t frames = 64;
    Ports ports;
    std::vector<float> before = ramp(frames, 2, 0);
    // The first ramp ends at 127 and this one starts at 1000, so a value tells which source it
    // came from.
    std::vector<float> after = ramp(frames, 2, 1000);
    // The index has one or two channels depending on the case, and its values come from a vector,
    // so the buffer is filled by hand and not through Ports::uniform.
    DataMut index = ports.uniform_out<std::int32_t>(static_cast<std::uint16_t>(c.index.size()));
    std::copy(c.index.begin(), c.index.end(), index.flat_mut<std::int32_t>().begin());
    Stage stage{{ports.stream<float>(2, before), ports.stream<float>(2, after), index.into_ref()},
                {ports.stream_out<float>(2, frames)}};
    stage.frames(0, frames);
    {
        vessik_testing::ScopedForbidAllocation forbid;
        // The element type is an argument of its own and describes the two sources and the output;
        // the index is I32 whatever it says.
        ASSERT_TRUE(standard::splice_at(PrimitiveType::f32, stage.ctx()).ok());
    }
    std::span<float> out = stage.outputs[0].flat_mut<float>();
    for (std::size_t lane = 0; lane < 2; ++lane)
        for (std::size_t f = 0; f < frames; ++f)
        {
            std::size_t i = f * 2 + lane;
            // Input 1 is read at the output's own frame and does not start over at the splice.
            // With index 16, lane 0 holds before[30] = 30 at frame 15 and after[32] = 1032 at
            // frame 16.
            ASSERT_EQ(out[i], f < c.splice[lane] ? before[i] : after[i]) << "lane " << lane << " frame " << f;
        }
}

// The cases walk the index across both ends of the 64-frame block. The per-lane ones give the two
// lanes different splices, which a kernel reading only the first index value would fail.
INSTANTIATE_TEST_SUITE_P(
    SpliceAt, SpliceAtLanes,
    testing::Values(SpliceCase{"Negative", {-5}, {0, 0}}, SpliceCase{"Zero", {0}, {0, 0}},
                    SpliceCase{"InRange", {16}, {16, 16}}, SpliceCase{"LastFrame", {63}, {63, 63}},
                    SpliceCase{"AtTheEnd", {64}, {64, 64}}, SpliceCase{"PastTheEnd", {100}, {64, 64}},
                    SpliceCase{"PerLane", {-5, 100}, {0, 64}},
                    SpliceCase{"PerLaneInRange", {16, 40}, {16, 40}}),
    [](const testing::TestParamInfo<SpliceCase>& info) { return std::string(info.param.name); });

TEST(SpliceAt, UniformSourcesFillTheirPartOfEachLane)
{
    Ports ports;
    // The sources are opposites in each lane. Lane 0 turns from true to false at frame 3 and lane
    // 1 from false to true, so swapped lanes or swapped sources would both show.
    Stage stage{{ports.uniform<bool>({true, false}), ports.uniform<bool>({false, true}),
                 ports.uniform<std::int32_t>({3})},
                {ports.stream_out<bool>(2, 8)}};
    stage.frames(0, 8);
    ASSERT_TRUE(standard::splice_at(PrimitiveType::bool_, stage.ctx()).ok());
    std::span<bool> out = stage.outputs[0].flat_mut<bool>();
    for (std::size_t f = 0; f < 8; ++f)
    {
        EXPECT_EQ(out[f * 2], f < 3) << "frame " << f;
        EXPECT_EQ(out[f * 2 + 1], f >= 3) << "frame " << f;
    }
}

TEST(SpliceAt, OneChannelSourceServesEveryLane)
{
    Ports ports;
    std::vector<std::int64_t> before = {1, 2, 3, 4};
    // Input 0 has a single channel for two output lanes, so both lanes read it; input 1 has a
    // value for each lane. The splices are frame 2 for lane 0 and frame 1 for lane 1.
    Stage stage{{ports.stream<std::int64_t>(1, before), ports.uniform<std::int64_t>({-7, -8}),
                 ports.uniform<std::int32_t>({2, 1})},
                {ports.stream_out<std::int64_t>(2, 4)}};
    stage.frames(0, 4);
    ASSERT_TRUE(standard::splice_at(PrimitiveType::i64, stage.ctx()).ok());
    std::span<std::int64_t> out = stage.outputs[0].flat_mut<std::int64_t>();
    // By frames this reads (1, 1), (2, -8), (-7, -8), (-7, -8). At frame 1, lane 0 is still on
    // input 0 while lane 1 has already switched.
    EXPECT_EQ((std::vector<std::int64_t>(out.begin(), out.end())),
              (std::vector<std::int64_t>{1, 1, 2, -8, -7, -8, -7, -8}));
}

TEST(SpliceAt, SplicesWithinTheFrameRange)
{
    // Frames 16 to 48 of a 64-frame block: the index counts from the range's first frame and clamps to its
    // 32 frames.
    Ports ports;
    std::vector<double> before(64, 1.0);
    std::vector<double> after(64);
    for (std::size_t f = 0; f < 64; ++f)
        after[f] = static_cast<double>(f);
    // One index inside the range and one beyond its 32 frames.
    for (std::int32_t index : {8, 40})
    {
        SCOPED_TRACE(index);
        // Each pass allocates a new output, so the second index is not checked against frames left
        // over from the first.
        Stage stage{{ports.stream<double>(1, before), ports.stream<double>(1, after),
                     ports.uniform<std::int32_t>({index})},
                    {ports.stream_out<double>(1, 64)}};
        stage.frames(16, 48);
        ASSERT_TRUE(standard::splice_at(PrimitiveType::f64, stage.ctx()).ok());
        std::span<double> out = stage.outputs[0].flat_mut<double>();
        // Index 8 gives a splice at frame 24. Index 40 is cut to 32, which gives 48, the end of
        // the range, so the whole range then comes from input 0.
        std::size_t splice = 16 + std::min<std::size_t>(static_cast<std::size_t>(index), 32);
        for (std::size_t f = 0; f < 64; ++f)
        {
            // The 0.0 outside 16 to 48 is what the new buffer held before the run. The test thus
            // relies on the arena handing out zeroed values as well as on the range being
            // respected.
            double expected = f < 16 || f >= 48 ? 0.0 : f < splice ? 1.0 : static_cast<double>(f);
            ASSERT_EQ(out[f], expected) << "frame " << f;
        }
    }
}

// An atom event view of no lanes, which no assembled view can have.
DataRef zero_lane_events()
{
    // Static, because the returned view refers to these after the function has returned. Locals
    // would leave it dangling.
    static std::uint32_t offsets[1];
    static std::uint32_t permutation[1];
    static EventCells cells;
    EventEnvelopeMut envelope{offsets, permutation, &cells, 1, 0, UINT32_MAX};
    EventDataMut buffer(envelope, tarnel::run::io::ElementSliceMut(PrimitiveType::f32, nullptr, 0), 0);
    return DataRef::event(buffer.as_ref());
}

struct DeathCase
{
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything and each one builds its own
    // Ports and Stage.
    void (*run)();
    const char* message;

    friend void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }
};

// As with the other death suites, the ending DeathTest makes GoogleTest run these cases before the
// ordinary ones.
class RoutingDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(RoutingDeathTest, StopsWithItsMessage)
{
    // The case runs in a child process, so the test program itself carries on after the stop.
    EXPECT_DEATH(GetParam().run(), stop_pattern(GetParam().message));
}

const DeathCase routing_death_cases[] = {
    {"MergeOfUnit",
     []
     {
         // Merge takes its element type from the output: there is no input at all here, yet the
         // stop names Unit.
         Ports ports;
         Stage stage{{}, {ports.uniform_out<tarnel::data_type::UnitElement>(1)}};
         (void)standard::merge(stage.ctx());
     },
     "internal error: entered unreachable code: Merge supports Bool/I32/I64/F32/F64, got Unit"},
    {"SplitOfUnit",
     []
     {
         // Split takes its type from the input instead, and rejects it before it needs any output.
         Stage stage{{DataRef::uniform(tarnel::run::io::ElementSlice::unit(2))}, {}};
         (void)standard::split(stage.ctx());
     },
     "internal error: entered unreachable code: Split supports Bool/I32/I64/F32/F64, got Unit"},
    {"ChannelOfUnit",
     []
     {
         // As for Split, the input decides and the missing output is not reached. The channel
         // number plays no part in this stop.
         Stage stage{{DataRef::uniform(tarnel::run::io::ElementSlice::unit(2))}, {}};
         (void)standard::channel(0, stage.ctx());
     },
     "internal error: entered unreachable code: Channel supports Bool/I32/I64/F32/F64, got Unit"},
    {"SpliceAtOfUnit",
     []
     {
         // The type comes from the argument, so a completely empty stage is enough to reach this
         // stop.
         Stage stage;
         (void)standard::splice_at(PrimitiveType::unit, stage.ctx());
     },
     "internal error: entered unreachable code: SpliceAt supports Bool/I32/I64/F32/F64, got Unit"},
    {"MergeIntoStructuredEvents",
     []
     {
         Ports ports;
         const tarnel::data_type::DataType fields[] = {
             tarnel::data_type::DataType::primitive(PrimitiveType::f32)};
         // Since Merge asks the output for its element type, an output made of fields has no
         // answer to give, even with no inputs to merge.
         Stage stage{{}, {tarnel::run::alloc_structured_event(ports.arena, 4, fields)}};
         (void)standard::merge(stage.ctx());
     },
     "typecheck-unreachable: a structured event has no single element type"},
    {"MergeIntoEvents",
     []
     {
         Ports ports;
         // Both sides are F32, so the types agree and the stop is about timing: events have lanes,
         // not the channels that Merge fills.
         Stage stage{{ports.uniform<float>({1})}, {ports.events_out<float>(4)}};
         (void)standard::merge(stage.ctx());
     },
     "typecheck-unreachable: channels are a Uniform/Stream concept"},
    {"MergeOfAnotherType",
     []
     {
         Ports ports;
         // The output's type is the expected one and the input's is the one found, in line with
         // Merge taking its type from the output.
         Stage stage{{ports.uniform<std::int32_t>({1})}, {ports.uniform_out<float>(1)}};
         (void)standard::merge(stage.ctx());
     },
     "expected f32, got i32"},
    {"SplitEventsIntoDenseOutput",
     []
     {
         Ports ports;
         // Event input needs event outputs. A uniform output of the same element type is no
         // substitute.
         Stage stage{{ports.events<float>(1, {{0, {1}}})}, {ports.uniform_out<float>(1)}};
         stage.frames(0, 4);
         (void)standard::split(stage.ctx());
     },
     "expected an event-timed port"},
    {"SplitEventsIntoAnotherType",
     []
     {
         Ports ports;
         // Expected and found are the other way round from Merge: for Split the input's F32 is
         // expected and the output's F64 is rejected.
         Stage stage{{ports.events<float>(1, {{0, {1}}})}, {ports.events_out<double>(4)}};
         stage.frames(0, 4);
         (void)standard::split(stage.ctx());
     },
     "expected f32, got f64"},
    {"SplitEventsIntoTwoLanes",
     []
     {
         Ports ports;
         // Each output receives one lane as a scalar, so its events must be one lane wide, even if
         // the input has more lanes.
         Stage stage{{ports.events<float>(1, {{0, {1}}})}, {ports.events_out<float>(4, 2)}};
         stage.frames(0, 4);
         (void)standard::split(stage.ctx());
     },
     "push is scalar-only, but this payload has 2 lanes; use push_lanes"},
    {"SplitEventsIntoMoreOutputsThanLanes",
     []
     {
         Ports ports;
         // The second output asks for lane 1 of an event that has only lane 0. Dense data differs:
         // there, outputs and channels are paired only as far as both go.
         Stage stage{{ports.events<float>(1, {{0, {1}}})},
                     {ports.events_out<float>(4), ports.events_out<float>(4)}};
         // The range has to take in the event at frame 0, because without an event to route no
         // lane would be looked up.
         stage.frames(0, 4);
         (void)standard::split(stage.ctx());
     },
     "index 1 out of range for 1 elements"},
    {"SplitOfZeroLanes",
     []
     {
         Ports ports;
         // The payload is cut into pieces of one event's lanes each, which a width of zero makes
         // impossible. The ranges stay at 0 to 0, so the stop does not depend on any frame being
         // asked for.
         Stage stage{{zero_lane_events()}, {ports.events_out<float>(4)}};
         (void)standard::split(stage.ctx());
     },
     "chunk size must be non-zero"},
    {"ChannelOfZeroLanes",
     []
     {
         Ports ports;
         // The same rule reached through Channel; it comes before the check of the channel number,
         // which would not fit zero lanes either.
         Stage stage{{zero_lane_events()}, {ports.events_out<float>(4)}};
         (void)standard::channel(0, stage.ctx());
     },
     "chunk size must be non-zero"},
    {"ChannelPastTheLanes",
     []
     {
         Ports ports;
         // Two lanes allow channels 0 and 1, so 3 is out of range for the event at frame 0.
         Stage stage{{ports.events<float>(2, {{0, {1, 2}}})}, {ports.events_out<float>(4)}};
         stage.frames(0, 4);
         (void)standard::channel(3, stage.ctx());
     },
     "index 3 out of range for 2 elements"},
    {"SpliceBeyondTheOutputChannel",
     []
     {
         Ports ports;
         std::vector<float> source(64, 0.0f);
         Stage stage{{ports.stream<float>(1, source), ports.stream<float>(1, source),
                      ports.uniform<std::int32_t>({16})},
                     {ports.stream_out<float>(1, 4)}};
         // The ranges differ on purpose: the index 16 lies within the 64 input frames but past the
         // 4 frames of the output, so the part before the splice does not fit.
         stage.input_end = 64;
         stage.output_end = 4;
         (void)standard::splice_at(PrimitiveType::f32, stage.ctx());
     },
     "assertion failed: start <= end && end <= self.frame_count"},
    {"SpliceSourceTooShort",
     []
     {
         Ports ports;
         std::vector<float> source(8, 0.0f);
         Stage stage{{ports.stream<float>(1, source), ports.stream<float>(1, source),
                      ports.uniform<std::int32_t>({100})},
                     {ports.stream_out<float>(1, 64)}};
         // Here the sources are the short side. They hold 8 frames for an output of 64, so
         // whatever the index is clamped to, frames 8 to 63 have nothing to be read from.
         stage.input_end = 8;
         stage.output_end = 64;
         (void)standard::splice_at(PrimitiveType::f32, stage.ctx());
     },
     "assertion failed: start <= end && end <= self.frame_count"},
    {"SpliceIndexWithoutAFrame",
     []
     {
         Ports ports;
         // The index is a stream this time, and the stage's ranges stay at 0 to 0. The buffer
         // holds four values, but none of its frames falls in the range, so there is no index to
         // read for the lane.
         std::vector<std::int32_t> index(4, 0);
         Stage stage{
             {ports.uniform<float>({1}), ports.uniform<float>({2}), ports.stream<std::int32_t>(1, index)},
             {ports.stream_out<float>(1, 4)}};
         (void)standard::splice_at(PrimitiveType::f32, stage.ctx());
     },
     "a uniform index holds one frame per lane"},
};

// GoogleTest builds the test names from these, so each case name must be unique in the table and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Routing, RoutingDeathTest, testing::ValuesIn(routing_death_cases),
                         [](const testing::TestParamInfo<DeathCase>& info)
                         { return std::string(info.param.name); });

} // namespace std_routing_test
} // namespace processor_test
