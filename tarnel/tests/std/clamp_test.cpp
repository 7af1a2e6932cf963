// Tests of the Clamp kernel: a bitwise table per element type run through every pairing of single values
// and slices at every block size, per-element bounds, and the stops in the kernel's order.

#include "tarnel/src/std/kernels.h"

#include "base/testing/alloc_counter.h"
#include "tarnel/tests/std/kernel_harness.h"

#include <functional>
#include <limits>

namespace std_clamp_test
{

using namespace kernel_test;
namespace standard = tarnel::standard;

// One row of a value table. check_clamp holds every output value to expected whichever way the
// operands are passed, so a row's result must not depend on operand form or block size.
template <class T> struct ClampCase
{
    const char* name;
    T x;
    T lo;
    T hi;
    T expected;
};

// Each of the three operands is a single uniform value or a stream slice: all eight pairings.
template <class T> void check_clamp(const ClampCase<T>& c)
{
    SCOPED_TRACE(c.name);
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        Values<T> one_x{c.x}, one_lo{c.lo}, one_hi{c.hi};
        Values<T> many_x(frames, c.x), many_lo(frames, c.lo), many_hi(frames, c.hi);
        // Bit 0 of shape picks the form of x, bit 1 that of lo and bit 2 that of hi: shape 5,
        // binary 101, streams x and hi and passes lo as a single value.
        for (unsigned shape = 0; shape < 8; ++shape)
        {
            SCOPED_TRACE(shape);
            // A new output per shape keeps a value the kernel failed to write from passing on the
            // previous shape's result.
            Values<T> out(frames);
            Stage stage{{shape & 1 ? stream(many_x) : uniform(one_x),
                         shape & 2 ? stream(many_lo) : uniform(one_lo),
                         shape & 4 ? stream(many_hi) : uniform(one_hi)},
                        {stream_out(out)},
                        frames};
            {
                vessik_testing::ScopedForbidAllocation no_allocation;
                run(standard::Clamp::process, stage);
            }
            // A plain == would reject an expected NaN and accept 0.0 for -0.0. FAIL returns from
            // this function, so the first mismatch ends the row and the calling test goes on with
            // the next one.
            for (std::size_t i = 0; i < frames; ++i)
                if (!same_value(c.expected, out[i]))
                    FAIL() << "value " << i << ": expected " << c.expected << ", got " << out[i];
        }
    }
}

TEST(ClampKernel, IntegerBoundsSignedAndSwapped)
{
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    // Crossed bounds act as if swapped: 3 and 0 give the range 0 to 3, so 5 becomes 3 and -1
    // becomes 0. Read as unsigned, least would lie between the swapped bounds 5 and 4294967291 and
    // come back unchanged instead of as -5.
    const ClampCase<std::int32_t> i32_cases[] = {
        {"AboveRange", 5, 0, 3, 3},
        {"CrossedBounds", 5, 3, 0, 3},
        {"BelowCrossedBounds", -1, 3, 0, 0},
        {"LeastIsSigned", least, -5, 5, -5},
        {"Inside", 2, 0, 3, 2},
    };
    for (const auto& c : i32_cases)
        check_clamp(c);
    constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
    const ClampCase<std::int64_t> i64_cases[] = {
        {"GreatestIsSigned", greatest, -5, 5, 5},
        {"CrossedBounds", -9, 4, -4, -4},
    };
    for (const auto& c : i64_cases)
        check_clamp(c);
}

TEST(ClampKernel, FloatNaNSignedZerosAndInfinities)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows fit one rule: swap the bounds unless lo <= hi, then raise to the lower and cut to
    // the upper, ignoring a NaN operand. A NaN lo with hi 1 swaps to 1 and NaN, leaving only the
    // raise, so 0.5 gives 1 and 2 stays 2. A NaN hi with lo 0 leaves only the cut, so 0.5 gives 0
    // and -1 stays -1. Where value and bound are zeros of opposite sign, the bound's sign wins.
    const ClampCase<float> cases[] = {
        {"NaNValueGivesLower", nan, 0, 1, 0},
        {"PositiveInfinity", inf, 0, 1, 1},
        {"NegativeInfinity", -inf, 0, 1, 0},
        {"Inside", 0.5f, 0, 1, 0.5f},
        {"EqualBounds", 7, 2, 2, 2},
        {"EqualBoundsNaNValue", nan, 2, 2, 2},
        {"ZeroRaisedToNegativeZero", 0.0f, -0.0f, 1, -0.0f},
        {"NegativeZeroRaisedToZero", -0.0f, 0.0f, 1, 0.0f},
        {"NaNLowerInside", 0.5f, nan, 1, 1},
        {"NaNLowerAbove", 2, nan, 1, 2},
        {"NaNLowerNaNValue", nan, nan, 1, 1},
        {"NaNUpperInside", 0.5f, 0, nan, 0},
        {"NaNUpperBelow", -1, 0, nan, -1},
        {"NaNUpperNaNValue", nan, 0, nan, 0},
        {"BothNaN", 3, nan, nan, 3},
        {"BothNaNValueNaN", nan, nan, nan, nan},
        {"CrossedBounds", 5, 1, -1, 1},
    };
    for (const auto& c : cases)
        check_clamp(c);
    const ClampCase<double> wide_cases[] = {
        {"NaNValueGivesLower", std::numeric_limits<double>::quiet_NaN(), -1, 1, -1},
        {"NegativeZeroUpperBound", 0.5, -1, -0.0, -0.0},
        {"BothNaN", -2, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
         -2},
    };
    for (const auto& c : wide_cases)
        check_clamp(c);
}

// Every element is clamped with its own bounds; values past the shortest slice keep what they held.
TEST(ClampKernel, PerElementBoundsAndShortSlices)
{
    // The third upper bound differs so that reusing the first would show: 5 must become 4, not 1.
    // The single lower bound serves all four elements.
    Values<float> x{-5, 0.5f, 5, 2}, lo{0}, hi{1, 1, 4, 1};
    Values<float> out(4);
    Stage stage{{stream(x), uniform(lo), stream(hi)}, {stream_out(out)}, 4};
    run(standard::Clamp::process, stage);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 4.0f);
    EXPECT_EQ(out[3], 1.0f);

    // Three channels meet two upper bounds, so index 2 has no bound and keeps its 77. The
    // one-element zero doesn't shorten the run: it is repeated, and -9 at index 1 still becomes 0.
    Values<std::int32_t> channels{9, -9, 9}, short_hi{3, 3}, zero{0};
    Values<std::int32_t> uniform_out3(3, 77);
    Stage short_stage{{uniform(channels), uniform(zero), uniform(short_hi)}, {uniform_out(uniform_out3)}, 1};
    run(standard::Clamp::process, short_stage);
    EXPECT_EQ(uniform_out3[0], 3);
    EXPECT_EQ(uniform_out3[1], 0);
    EXPECT_EQ(uniform_out3[2], 77);
}

struct DeathCase
{
    const char* name;
    // A function rather than a ready Stage, so that the stage is built inside the EXPECT_DEATH
    // statement, in the process that is meant to die.
    std::function<Stage()> stage;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeathCase.
void PrintTo(const DeathCase& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others, so the suffix matters.
class ClampKernelDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(ClampKernelDeathTest, StopsWithTheExactText)
{
    const DeathCase& c = GetParam();
    EXPECT_DEATH(
        {
            Stage stage = c.stage();
            run(standard::Clamp::process, stage);
        },
        stop_pattern(c.message));
}

// Static storage lets the lambdas below use these operands without captures and keeps them alive
// after a lambda has returned its Stage.
Values<bool> bool_out(2);
Values<std::int32_t> i32_in{1, 2};
Values<float> f32_in{1, 2};
Values<float> f32_out(2);
Events<float> f32_events{{0}, {1}};
EventBuffer<float> f32_buffer(4, 1);

INSTANTIATE_TEST_SUITE_P(
    Stops, ClampKernelDeathTest,
    testing::Values(
        DeathCase{"NoOutput",
                  [] {
                      // An input is present, so index 0 of 0 elements can only mean the missing
                      // output.
                      return Stage{{stream(f32_in)}, {}, 2};
                  },
                  "index 0 out of range for 0 elements"},
        DeathCase{"BoolOutput",
                  [] {
                      // With no inputs either, the type message shows that the output's element
                      // type is examined before input 0 is fetched.
                      return Stage{{}, {stream_out(bool_out)}, 2};
                  },
                  "internal error: entered unreachable code: Clamp only supports I32/I64/F32/F64, got Bool"},
        DeathCase{"NoInput",
                  [] {
                      return Stage{{}, {stream_out(f32_out)}, 2};
                  },
                  "index 0 out of range for 0 elements"},
        DeathCase{"EventValue",
                  [] {
                      return Stage{{f32_events.view()}, {stream_out(f32_out)}, 2};
                  },
                  "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
        DeathCase{"LowerOfAnotherType",
                  [] {
                      // The output is f32 and sets the expected type; the value passes and the
                      // lower bound is the first operand to differ.
                      return Stage{{stream(f32_in), stream(i32_in)}, {stream_out(f32_out)}, 2};
                  },
                  "expected f32, got i32"},
        DeathCase{"NoUpperBound",
                  [] {
                      return Stage{{stream(f32_in), stream(f32_in)}, {stream_out(f32_out)}, 2};
                  },
                  "index 2 out of range for 2 elements"},
        // The inputs are all read before output 0's flat values are taken.
        DeathCase{"EventOutput",
                  [] {
                      return Stage{{stream(f32_in), stream(f32_in), stream(f32_in)}, {f32_buffer.view()}, 2};
                  },
                  "typecheck-unreachable: Event has no flat mutable slice view"}),
    [](const testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

} // namespace std_clamp_test
