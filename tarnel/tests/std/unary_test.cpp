// Tests of the unary math kernels: edge-case tables per kernel and element type over single values and
// slices at every block size, the event path (lanes, frames, window, capacity, sorted flag), and the stops.

#include "tarnel/src/std/kernels.h"

#include "base/testing/alloc_counter.h"
#include "tarnel/tests/std/kernel_harness.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace std_unary_test
{

using namespace kernel_test;
namespace standard = tarnel::standard;

// tolerance 0: bit for bit (or both NaN); otherwise the absolute error the math library may show.
template <class T> struct UnaryCase
{
    const char* name;
    Kernel kernel;
    T x;
    T expected;
    T tolerance = 0;
};

template <class T> bool matches(const UnaryCase<T>& c, T actual)
{
    if (c.tolerance == 0)
        return same_value(c.expected, actual);
    return std::abs(actual - c.expected) <= c.tolerance;
}

// Runs the case as a single uniform value into a stream, and as a stream slice, at every block size.
template <class T> void check_unary(const UnaryCase<T>& c)
{
    SCOPED_TRACE(c.name);
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        Values<T> one{c.x}, many(frames, c.x);
        for (const DataRef& input : {uniform(one), stream(many)})
        {
            Values<T> out(frames);
            Stage stage{{input}, {stream_out(out)}, frames};
            {
                vessik_testing::ScopedForbidAllocation no_allocation;
                run(c.kernel, stage);
            }
            for (std::size_t i = 0; i < frames; ++i)
                if (!matches(c, out[i]))
                    FAIL() << "value " << i << ": expected " << c.expected << ", got " << out[i];
        }
    }
}

const Kernel abs = standard::Abs::process;
const Kernel negate = standard::Negate::process;
const Kernel sin = standard::Sin::process;
const Kernel cos = standard::Cos::process;
const Kernel tan = standard::Tan::process;
const Kernel exp = standard::Exp::process;
const Kernel log = standard::Log::process;
const Kernel sqrt = standard::Sqrt::process;
const Kernel ceil = standard::Ceil::process;
const Kernel floor = standard::Floor::process;
const Kernel round = standard::Round::process;
const Kernel trunc = standard::Trunc::process;
const Kernel fract = standard::Fract::process;

constexpr float f32_inf = std::numeric_limits<float>::infinity();
constexpr float f32_nan = std::numeric_limits<float>::quiet_NaN();
constexpr double f64_inf = std::numeric_limits<double>::infinity();
constexpr double f64_nan = std::numeric_limits<double>::quiet_NaN();

TEST(UnaryKernels, IntegerEdgeCases)
{
    const UnaryCase<std::int32_t> i32_cases[] = {
        {"AbsLeastWraps", abs, std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::min()},
        {"AbsNegative", abs, -5, 5},
        {"NegateLeastWraps", negate, std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::min()},
        {"NegateGreatest", negate, std::numeric_limits<std::int32_t>::max(),
         -std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : i32_cases)
        check_unary(c);
    const UnaryCase<std::int64_t> i64_cases[] = {
        {"AbsLeastWraps", abs, std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min()},
        {"NegateLeastWraps", negate, std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min()},
        {"NegateZero", negate, 0, 0},
    };
    for (const auto& c : i64_cases)
        check_unary(c);
}

TEST(UnaryKernels, F32EdgeCases)
{
    const UnaryCase<float> cases[] = {
        {"AbsNegativeZero", abs, -0.0f, 0.0f},
        {"AbsNegativeInfinity", abs, -f32_inf, f32_inf},
        {"NegatePositiveZero", negate, 0.0f, -0.0f},
        {"NegateInfinity", negate, f32_inf, -f32_inf},
        {"SinQuarterTurn", sin, 0.25f, 1.0f, 1e-7f},
        {"CosHalfTurn", cos, 0.5f, -1.0f, 1e-7f},
        // 2π rounded to f32 lies above 2π, so a whole turn leaves a small positive sine.
        {"SinWholeTurn", sin, 1.0f, 1.7484555e-07f, 1e-12f},
        {"TanEighthTurn", tan, 0.125f, 1.0f, 1e-6f},
        {"ExpZero", exp, 0.0f, 1.0f},
        {"ExpOverflows", exp, 100.0f, f32_inf},
        {"ExpNegativeInfinity", exp, -f32_inf, 0.0f},
        {"LogZero", log, 0.0f, -f32_inf},
        {"LogNegative", log, -1.0f, f32_nan},
        {"LogOne", log, 1.0f, 0.0f},
        {"SqrtNegative", sqrt, -1.0f, f32_nan},
        {"SqrtNegativeZero", sqrt, -0.0f, -0.0f},
        {"SqrtTwoCorrectlyRounded", sqrt, 2.0f, 1.41421354f},
        {"CeilKeepsNegativeZero", ceil, -0.0f, -0.0f},
        {"CeilToNegativeZero", ceil, -0.5f, -0.0f},
        {"CeilInfinity", ceil, f32_inf, f32_inf},
        {"FloorKeepsNegativeZero", floor, -0.0f, -0.0f},
        {"FloorNegative", floor, -0.5f, -1.0f},
        {"FloorNaN", floor, f32_nan, f32_nan},
        {"TruncNegative", trunc, -1.5f, -1.0f},
        {"TruncKeepsNegativeZero", trunc, -0.0f, -0.0f},
        {"TruncNegativeInfinity", trunc, -f32_inf, -f32_inf},
        {"RoundHalfUp", round, 0.5f, 1.0f},
        {"RoundHalfDown", round, -0.5f, -1.0f},
        {"RoundHalfAwayNotEven", round, 2.5f, 3.0f},
        {"RoundNegativeHalfAway", round, -2.5f, -3.0f},
        {"RoundJustBelowHalf", round, 0.49999997f, 0.0f},
        {"FractNegative", fract, -1.25f, -0.25f},
        {"FractWhole", fract, 3.0f, 0.0f},
        {"FractInfinity", fract, f32_inf, f32_nan},
        {"FractNegativeHalf", fract, -0.5f, -0.5f},
    };
    for (const auto& c : cases)
        check_unary(c);
}

TEST(UnaryKernels, F64EdgeCases)
{
    const UnaryCase<double> cases[] = {
        {"AbsNegativeZero", abs, -0.0, 0.0},
        {"NegatePositiveZero", negate, 0.0, -0.0},
        {"SinQuarterTurn", sin, 0.25, 1.0, 1e-15},
        {"CosHalfTurn", cos, 0.5, -1.0, 1e-15},
        // 2π rounded to f64 lies below 2π: a whole turn leaves a small negative sine.
        {"SinWholeTurn", sin, 1.0, -2.4492935982947064e-16, 1e-30},
        {"ExpOverflows", exp, 1000.0, f64_inf},
        {"LogZero", log, 0.0, -f64_inf},
        {"SqrtNegative", sqrt, -1.0, f64_nan},
        {"SqrtTwoCorrectlyRounded", sqrt, 2.0, 1.4142135623730951},
        {"CeilToNegativeZero", ceil, -0.25, -0.0},
        {"FloorNaN", floor, f64_nan, f64_nan},
        {"RoundHalfAwayNotEven", round, 2.5, 3.0},
        {"RoundNegativeHalf", round, -0.5, -1.0},
        {"TruncNegative", trunc, -2.75, -2.0},
        {"FractNegative", fract, -1.25, -0.25},
        {"FractNegativeInfinity", fract, -f64_inf, f64_nan},
    };
    for (const auto& c : cases)
        check_unary(c);
}

// Abs and Negate touch only the sign bit: a NaN keeps its payload.
TEST(UnaryKernels, SignOperationsKeepNaNPayloads)
{
    const float negative_nan = std::bit_cast<float>(0xFFC01234u);
    Values<float> input{negative_nan};
    Values<float> out(1);
    Stage stage{{uniform(input)}, {uniform_out(out)}, 1};
    run(abs, stage);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out[0]), 0x7FC01234u);
    run(negate, stage);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out[0]), 0x7FC01234u);

    Values<double> wide{std::bit_cast<double>(0x7FF8000000000042ull)};
    Values<double> wide_out(1);
    Stage wide_stage{{uniform(wide)}, {uniform_out(wide_out)}, 1};
    run(negate, wide_stage);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(wide_out[0]), 0xFFF8000000000042ull);
}

// A multi-channel uniform input maps channel by channel; a stereo stream value by value.
TEST(UnaryKernels, MapsEveryValueOfMultiChannelPorts)
{
    Values<std::int32_t> channels{-1, 2, -3};
    Values<std::int32_t> out(3);
    Stage stage{{uniform(channels)}, {uniform_out(out)}, 16};
    run(abs, stage);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 3);

    for (std::size_t frames : block_sizes())
    {
        Values<double> stereo(frames * 2), stereo_out(frames * 2);
        for (std::size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = static_cast<double>(i) * 0.75 - 3.0;
        Stage stream_stage{{stream(stereo, 2)}, {stream_out(stereo_out, 2)}, frames};
        run(floor, stream_stage);
        for (std::size_t i = 0; i < stereo.size(); ++i)
            ASSERT_EQ(stereo_out[i], std::floor(stereo[i])) << frames << " " << i;
    }
}

// The event path keeps every event's frame and lanes and maps each lane's payload value.
TEST(UnaryKernelsEvents, NegateMapsEveryLaneAtTheSameFrames)
{
    Events<float> events{{2, 5, 9}, {1, -2, 3, -4, 0, 6}, 2};
    EventBuffer<float> buffer(8, 2);
    Stage stage{{events.view()}, {buffer.view()}, 12};
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        run(negate, stage);
    }
    ASSERT_EQ(buffer.cells.count, 3u);
    EXPECT_EQ(buffer.offsets[0], 2u);
    EXPECT_EQ(buffer.offsets[1], 5u);
    EXPECT_EQ(buffer.offsets[2], 9u);
    const float expected[] = {-1, 2, -3, 4, -0.0f, -6};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(same_value(expected[i], buffer.payload[i])) << i;
    EXPECT_TRUE(buffer.cells.sorted);
    EXPECT_EQ(buffer.cells.dropped, 0u);
}

// Inputs are cut to the input range, frames counted from its start and re-based on the output window; events
// at or past the window's limit are skipped uncounted, events finding the buffer full are counted.
TEST(UnaryKernelsEvents, WindowAndCapacityRules)
{
    struct Case
    {
        const char* name;
        std::size_t input_start, input_end, output_start, output_end, capacity;
        std::vector<std::uint32_t> offsets; // written, in order
        std::size_t dropped;
    };
    const Case cases[] = {
        {"WholeRange", 0, 16, 0, 16, 8, {1, 4, 9, 12}, 0},
        {"InputCutToRange", 4, 10, 4, 10, 8, {4, 9}, 0},
        {"OutputWindowShorter", 0, 16, 0, 10, 8, {1, 4, 9}, 0},
        {"RebasedOnOutputStart", 4, 16, 0, 12, 8, {0, 5, 8}, 0},
        {"FullBufferCounts", 0, 16, 0, 16, 2, {1, 4}, 2},
        {"ZeroFrames", 5, 5, 5, 5, 8, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Events<std::int32_t> events{{1, 4, 9, 12}, {10, 40, 90, 120}};
        EventBuffer<std::int32_t> buffer(c.capacity, 1);
        std::vector<DataRef> inputs{events.view()};
        std::vector<DataMut> outputs{buffer.view()};
        ProcessorCtx ctx{inputs, c.input_start, c.input_end, outputs, c.output_start, c.output_end};
        standard::Negate::process(ctx);
        ASSERT_EQ(buffer.cells.count, c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
        {
            EXPECT_EQ(buffer.offsets[i], c.offsets[i]) << i;
            EXPECT_EQ(buffer.payload[i],
                      -10 * static_cast<std::int32_t>(c.offsets[i] + c.input_start - c.output_start))
                << i;
        }
        EXPECT_EQ(buffer.cells.dropped, c.dropped);
    }
}

// An event earlier than the buffer's last one is appended after it and clears the sorted flag; one at the
// same frame or later keeps the flag.
TEST(UnaryKernelsEvents, AppendingBeforeTheLastEventClearsSorted)
{
    for (std::uint32_t frame : {5u, 10u, 11u})
    {
        SCOPED_TRACE(frame);
        EventBuffer<float> buffer(4, 1);
        DataMut view = buffer.view();
        view.events()->push<float>(10, 1.0f);
        Events<float> events{{frame}, {2.0f}};
        Stage stage{{events.view()}, {view}, 16};
        run(abs, stage);
        ASSERT_EQ(buffer.cells.count, 2u);
        EXPECT_EQ(buffer.offsets[1], frame);
        EXPECT_EQ(buffer.payload[1], 2.0f);
        EXPECT_EQ(buffer.cells.sorted, frame >= 10);
    }
}

struct DeathCase
{
    std::string name;
    Kernel kernel;
    std::function<Stage()> stage;
    std::string message;
};

void PrintTo(const DeathCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnaryKernelsDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(UnaryKernelsDeathTest, StopsWithTheExactText)
{
    const DeathCase& c = GetParam();
    EXPECT_DEATH(
        {
            Stage stage = c.stage();
            run(c.kernel, stage);
        },
        stop_pattern(c.message));
}

// Storage the death rows point into; it outlives every row.
Values<bool> bool_out(2);
Values<std::int32_t> i32_out(2);
Values<std::int64_t> i64_out(2);
Values<float> f32_in{1, 2};
Values<float> f32_out(2);
Values<double> f64_in{1, 2};
Events<float> f32_events{{0, 1}, {1, 2, 3, 4}, 2};
EventBuffer<float> one_lane_buffer(4, 1);
const tarnel::data_type::DataType note_fields[] = {
    tarnel::data_type::DataType::primitive(PrimitiveType::i32),
    tarnel::data_type::DataType::primitive(PrimitiveType::f32)};

std::vector<DeathCase> death_cases()
{
    const std::string unreachable = "internal error: entered unreachable code: ";
    std::vector<DeathCase> cases = {
        {"AbsBool", abs,
         [] {
             return Stage{{}, {stream_out(bool_out)}, 2};
         },
         unreachable + "Abs only supports I32/I64/F32/F64, got Bool"},
        {"NegateBool", negate,
         [] {
             return Stage{{}, {stream_out(bool_out)}, 2};
         },
         unreachable + "Negate only supports I32/I64/F32/F64, got Bool"},
        {"NoInput", abs,
         [] {
             return Stage{{}, {stream_out(f32_out)}, 2};
         },
         "index 0 out of range for 0 elements"},
        {"InputOfAnotherType", abs,
         [] {
             return Stage{{stream(f64_in)}, {stream_out(f32_out)}, 2};
         },
         "expected f32, got f64"},
        {"DenseOutputForEvents", negate,
         [] {
             return Stage{{f32_events.view()}, {stream_out(f32_out)}, 2};
         },
         "expected an event-timed port"},
        {"EventOutputForDenseInput", negate,
         [] {
             return Stage{{stream(f32_in)}, {one_lane_buffer.view()}, 2};
         },
         "typecheck-unreachable: Event has no flat mutable slice view"},
        {"StructuredEventInput", negate,
         [] {
             return Stage{{DataRef::event(EventDataRef::declared(note_fields))}, {stream_out(f32_out)}, 2};
         },
         "typecheck-unreachable: a structured event has no single element type"},
        {"EventWidths", negate,
         [] {
             return Stage{{f32_events.view()}, {one_lane_buffer.view()}, 2};
         },
         "extend_mapped: a source of width 2 for a payload of width 1"},
    };
    const std::pair<const char*, Kernel> float_only[] = {
        {"Sin", sin},     {"Cos", cos},     {"Tan", tan},     {"Exp", exp},
        {"Log", log},     {"Sqrt", sqrt},   {"Ceil", ceil},   {"Floor", floor},
        {"Round", round}, {"Trunc", trunc}, {"Fract", fract},
    };
    for (const auto& [name, kernel] : float_only)
    {
        bool wide = std::string(name) < "M"; // alternate I32 and I64 across the rows
        cases.push_back({std::string(name) + (wide ? "I64" : "I32"), kernel,
                         [wide] {
                             return Stage{{}, {wide ? stream_out(i64_out) : stream_out(i32_out)}, 2};
                         },
                         unreachable + name + " only supports F32/F64, got " + (wide ? "I64" : "I32")});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stops, UnaryKernelsDeathTest, testing::ValuesIn(death_cases()),
                         [](const testing::TestParamInfo<DeathCase>& info) { return info.param.name; });

} // namespace std_unary_test
