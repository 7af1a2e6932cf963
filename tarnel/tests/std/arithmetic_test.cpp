// Tests of the arithmetic kernels: bitwise edge-case tables per kernel and element type run through every
// operand shape and block size, fold identities and operand counts, broadcast operands against stereo
// streams, and the stops of the kernel frame.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/math/numeric.h"
#include "tarnel/src/std/math/stream_kernels.h"

#include "base/testing/alloc_counter.h"
#include "tarnel/tests/std/kernel_harness.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

namespace std_arithmetic_test
{

using namespace kernel_test;
namespace standard = tarnel::standard;

// One table row: a kernel, its two operands in port order and the value every output frame must
// hold. The element type T fixes the type of both the operands and the output, so a kernel that
// handles several types needs rows in several tables.
template <class T> struct PairCase
{
    const char* name;
    Kernel kernel;
    T a;
    T b;
    T expected;
};

// Runs f(a, b) as every pairing of single values and slices (uniform of one channel, or a stream of N
// frames), for every block size, and checks each output value bit for bit.
template <class T> void check_pair(const PairCase<T>& c)
{
    // The row name and the block size go on the trace, so a mismatch reported from the shared
    // helper still says which row and size it came from.
    SCOPED_TRACE(c.name);
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        // Braces make a one-element list and parentheses make `frames` copies, so the two
        // spellings must not be swapped: `many_a{frames, c.a}` would hold two values instead of a
        // whole run.
        Values<T> one_a{c.a}, one_b{c.b}, many_a(frames, c.a), many_b(frames, c.b);
        // The views point into the four buffers above, which must stay alive and keep their size
        // until the last shape has run. The first shape has no stream operand at all, so there one
        // computed value has to fill the whole output stream.
        const std::pair<DataRef, DataRef> shapes[] = {
            {uniform(one_a), uniform(one_b)},
            {stream(many_a), stream(many_b)},
            {stream(many_a), uniform(one_b)},
            {uniform(one_a), stream(many_b)},
        };
        for (const auto& [a, b] : shapes)
        {
            // A fresh output for each shape means that values left by the previous shape cannot
            // satisfy the check for this one.
            Values<T> out(frames);
            Stage stage{{a, b}, {stream_out(out)}, frames};
            {
                // The guard covers just the kernel call. The output buffer and the stage are built
                // before it, and the failure message is formatted after it, because those steps
                // may allocate.
                vessik_testing::ScopedForbidAllocation no_allocation;
                run(c.kernel, stage);
            }
            // FAIL returns from this helper at the first wrong value, which skips the remaining
            // shapes and sizes of this row. The calling loop then goes on to the next row.
            for (std::size_t i = 0; i < frames; ++i)
                if (!same_value(c.expected, out[i]))
                    FAIL() << "value " << i << ": expected " << c.expected << ", got " << out[i];
        }
    }
}

// The least value has no positive counterpart in its own type: 2147483648 does not fit in I32. The
// tables use it where a quotient, a negation or the size of a divisor would overflow.
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr float f32_inf = std::numeric_limits<float>::infinity();
constexpr float f32_nan = std::numeric_limits<float>::quiet_NaN();
constexpr double f64_inf = std::numeric_limits<double>::infinity();
constexpr double f64_nan = std::numeric_limits<double>::quiet_NaN();

// Inside this namespace plain `min`, `max`, `pow` and the other names mean these kernels. Code
// below that works on single values therefore has to write `std::max` or `standard::math::min` in
// full.
const Kernel add = standard::Add::process;
const Kernel sub = standard::Sub::process;
const Kernel mul = standard::Mul::process;
const Kernel div = standard::Div::process;
const Kernel modulo = standard::Modulo::process;
const Kernel remainder = standard::Remainder::process;
const Kernel min = standard::Min::process;
const Kernel max = standard::Max::process;
const Kernel pow = standard::Pow::process;
const Kernel atan2 = standard::Atan2::process;

TEST(ArithmeticKernels, I32EdgeCasesBitForBit)
{
    // Integer arithmetic wraps: 65536 * 65536 is 2^32, whose low 32 bits are 0, and i32_max * 2 is
    // 4294967294, read back as -2. Division by zero gives 0, while modulo and remainder by zero
    // give the dividend. Modulo is never negative here, whatever the divisor's sign: -7 by -3
    // leaves -1, and adding 3 gives 2. By the least value, -1 becomes -1 + 2^31, which is i32_max.
    const PairCase<std::int32_t> cases[] = {
        {"AddWraps", add, i32_max, 1, i32_min},
        {"AddWrapsDown", add, i32_min, -1, i32_max},
        {"SubWraps", sub, i32_min, 1, i32_max},
        {"Sub", sub, 10, 3, 7},
        {"MulWraps", mul, 65536, 65536, 0},
        {"MulWrapsNegative", mul, i32_max, 2, -2},
        {"DivByZero", div, 7, 0, 0},
        {"DivZeroByZero", div, 0, 0, 0},
        {"DivLeastByMinusOne", div, i32_min, -1, i32_min},
        {"DivByMinusOne", div, 7, -1, -7},
        {"DivTruncatesNegativeDividend", div, -7, 2, -3},
        {"DivTruncatesNegativeDivisor", div, 7, -2, -3},
        {"ModuloByZero", modulo, 7, 0, 7},
        {"ModuloNegativeDividend", modulo, -7, 3, 2},
        {"ModuloBothNegative", modulo, -7, -3, 2},
        {"ModuloNegativeDivisor", modulo, 7, -3, 1},
        {"ModuloLeastByMinusOne", modulo, i32_min, -1, 0},
        {"ModuloByLeast", modulo, -1, i32_min, i32_max},
        {"ModuloExact", modulo, -6, 3, 0},
        {"RemainderNegativeDividend", remainder, -7, 3, -1},
        {"RemainderNegativeDivisor", remainder, 7, -3, 1},
        {"RemainderByZero", remainder, 7, 0, 7},
        {"RemainderLeastByMinusOne", remainder, i32_min, -1, 0},
        {"MaxSigned", max, -1, 1, 1},
        {"MinSigned", min, -1, 1, -1},
        {"MinExtremes", min, i32_max, i32_min, i32_min},
    };
    // Each row is checked on its own, so one failing row does not hide the ones after it.
    for (const auto& c : cases)
        check_pair(c);
}

TEST(ArithmeticKernels, I64EdgeCasesBitForBit)
{
    // The same rules at 64 bits. The MulWraps operand is 2^62, so doubling it gives 2^63, one past
    // i64_max, which wraps to i64_min. The least value divided by -1 has that same quotient, which
    // C++ signed division leaves undefined, so the rows pin the result to i64_min and the modulo
    // and remainder to 0.
    const PairCase<std::int64_t> cases[] = {
        {"AddWraps", add, i64_max, 1, i64_min},
        {"SubWraps", sub, i64_min, 1, i64_max},
        {"MulWraps", mul, 4611686018427387904, 2, i64_min},
        {"DivByZero", div, -7, 0, 0},
        {"DivLeastByMinusOne", div, i64_min, -1, i64_min},
        {"DivTruncates", div, -7, 2, -3},
        {"ModuloByZero", modulo, -7, 0, -7},
        {"ModuloNegativeDividend", modulo, -7, 3, 2},
        {"ModuloByLeast", modulo, -1, i64_min, i64_max},
        {"ModuloLeastByMinusOne", modulo, i64_min, -1, 0},
        {"RemainderByZero", remainder, -7, 0, -7},
        {"RemainderNegative", remainder, -7, 3, -1},
        {"RemainderLeastByMinusOne", remainder, i64_min, -1, 0},
        {"MaxSigned", max, i64_min, 0, 0},
        {"MinSigned", min, i64_min, 0, i64_min},
    };
    for (const auto& c : cases)
        check_pair(c);
}

// Add and Mul over I64 run eight elements at a time where the processor can: every element of distinct
// operands, at every block size (tails included), as a run against a run or a single value on either side,
// must be the wrapping sum or product of its own pair.
TEST(ArithmeticKernels, I64AddAndMulOfDistinctValuesWrapPairByPair)
{
    const std::int64_t awkward[] = {i64_min, i64_max, -1, 0, 1, 3037000500, -4294967296, 0x7F00FF00FF00FF01};
    // Every third element comes from the awkward list and the rest are mixed from the index. The
    // salt shifts the list, so the two operands differ: at i = 3, salt 1 picks entry (1 + 1) % 8 =
    // 2, which is -1, and salt 2 picks entry 3, which is 0. The mixing is done in unsigned
    // arithmetic, where overflow is defined.
    auto element = [&](std::size_t i, std::uint64_t salt)
    {
        std::uint64_t mixed = (i + 1) * 0x9E3779B97F4A7C15u ^ salt;
        return i % 3 == 0 ? awkward[(i / 3 + salt) % std::size(awkward)] : static_cast<std::int64_t>(mixed);
    };
    struct Kind
    {
        const char* name;
        Kernel kernel;
        // The reference for one pair of elements, kept as a plain function pointer. The lambdas
        // that fill it must therefore capture nothing.
        std::int64_t (*wrapping)(std::int64_t, std::int64_t);
    };
    const Kind kinds[] = {
        {"Add", add,
         [](std::int64_t x, std::int64_t y) {
             // The sum is taken on unsigned values because signed overflow is undefined in C++.
             // The cast back gives the two's complement reading, so i64_max + 1 comes out as
             // i64_min.
             return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(y));
         }},
        {"Mul", mul,
         [](std::int64_t x, std::int64_t y) {
             // The low 64 bits of a product are the same for signed and unsigned operands, so the
             // unsigned product cast back is the wrapping signed one.
             return static_cast<std::int64_t>(static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(y));
         }},
    };
    // Besides the usual block sizes, the lengths around one run of eight: seven alone (no full run), eight
    // exactly, eight and one, and eight and the longest tail.
    std::vector<std::size_t> lengths = block_sizes();
    lengths.insert(lengths.end(), {7, 8, 9, 15});
    for (const Kind& kind : kinds)
        for (std::size_t frames : lengths)
        {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(frames);
            // Index 7 is not a multiple of 3, so the single value is a mixed one rather than an
            // entry of the awkward list. A product with it depends on many bits of the other
            // operand, which 0 or 1 would not show.
            Values<std::int64_t> a(frames), b(frames), value{element(7, 5)};
            for (std::size_t i = 0; i < frames; ++i)
                a[i] = element(i, 1), b[i] = element(i, 2);
            const std::int64_t v = value[0];
            struct Shape
            {
                const char* name;
                DataRef left;
                DataRef right;
                // Computes the reference for element i on demand. The lambdas below hold
                // references to `a`, `b`, `v` and `kind`, which is sound because the shapes are
                // rebuilt for each length and used up before those variables go out of scope.
                std::function<std::int64_t(std::size_t)> expected;
            };
            const Shape shapes[] = {
                {"runs", stream(a), stream(b), [&](std::size_t i) { return kind.wrapping(a[i], b[i]); }},
                {"run, value", stream(a), uniform(value),
                 [&](std::size_t i) { return kind.wrapping(a[i], v); }},
                {"value, run", uniform(value), stream(b),
                 [&](std::size_t i) { return kind.wrapping(v, b[i]); }},
            };
            for (const Shape& shape : shapes)
            {
                SCOPED_TRACE(shape.name);
                Values<std::int64_t> out(frames);
                Stage stage{{shape.left, shape.right}, {stream_out(out)}, frames};
                run(kind.kernel, stage);
                // Every element is compared with its own pair. Neighbouring pairs differ, so a
                // result written to the wrong place within a group of eight would show up, which a
                // run of equal values could not reveal.
                for (std::size_t i = 0; i < frames; ++i)
                    ASSERT_EQ(out[i], shape.expected(i)) << "element " << i;
            }
        }
}

TEST(ArithmeticKernels, F32EdgeCasesBitForBit)
{
    // Float modulo adds the size of the divisor to a negative remainder: -1 by 3 gives 2, and -1
    // by infinity gives infinity. The result can equal the divisor, since -1e-30 + 1 rounds to 1.
    // A negative zero dividend is kept as it is. For Min and Max a NaN loses to a number, and of
    // two equal zeros the right operand wins. Atan2 takes y first and x second, so (1, 0) is a
    // quarter turn.
    const PairCase<float> cases[] = {
        {"AddInfinities", add, f32_inf, -f32_inf, f32_nan},
        {"AddSignedZeros", add, -0.0f, -0.0f, -0.0f},
        {"AddOppositeZeros", add, -0.0f, 0.0f, 0.0f},
        {"SubZeros", sub, 0.0f, 0.0f, 0.0f},
        {"MulZeroByInfinity", mul, 0.0f, f32_inf, f32_nan},
        {"MulSignOfZero", mul, -2.0f, 0.0f, -0.0f},
        {"DivByZero", div, 1.0f, 0.0f, f32_inf},
        {"DivNegativeByZero", div, -1.0f, 0.0f, -f32_inf},
        {"DivZeroByZero", div, 0.0f, 0.0f, f32_nan},
        {"ModuloNegativeDividend", modulo, -1.0f, 3.0f, 2.0f},
        {"ModuloNegativeDivisor", modulo, 7.0f, -3.0f, 1.0f},
        {"ModuloKeepsNegativeZero", modulo, -0.0f, 3.0f, -0.0f},
        {"ModuloByZero", modulo, 5.0f, 0.0f, f32_nan},
        {"ModuloInfiniteDividend", modulo, f32_inf, 3.0f, f32_nan},
        {"ModuloByInfinity", modulo, -1.0f, f32_inf, f32_inf},
        {"ModuloTinyNegativeRoundsToDivisor", modulo, -1e-30f, 1.0f, 1.0f},
        {"ModuloNaN", modulo, f32_nan, 3.0f, f32_nan},
        {"RemainderNegative", remainder, -7.0f, 3.0f, -1.0f},
        {"RemainderByZero", remainder, 5.0f, 0.0f, f32_nan},
        {"MaxSkipsNaNFirst", max, f32_nan, 1.0f, 1.0f},
        {"MaxSkipsNaNSecond", max, 1.0f, f32_nan, 1.0f},
        {"MaxAllNaN", max, f32_nan, f32_nan, f32_nan},
        {"MaxLaterZeroWinsNegative", max, 0.0f, -0.0f, -0.0f},
        {"MaxLaterZeroWinsPositive", max, -0.0f, 0.0f, 0.0f},
        {"MinLaterZeroWinsNegative", min, 0.0f, -0.0f, -0.0f},
        {"MinLaterZeroWinsPositive", min, -0.0f, 0.0f, 0.0f},
        {"MinSkipsNaN", min, f32_nan, -f32_inf, -f32_inf},
        {"MinInfinity", min, f32_inf, 3.0f, 3.0f},
        {"Pow", pow, 2.0f, 10.0f, 1024.0f},
        {"PowZeroExponentOfNaN", pow, f32_nan, 0.0f, 1.0f},
        {"PowNegativeBaseFraction", pow, -8.0f, 0.5f, f32_nan},
        {"Atan2QuarterTurn", atan2, 1.0f, 0.0f, std::numbers::pi_v<float> / 2},
        {"Atan2HalfTurn", atan2, 0.0f, -1.0f, std::numbers::pi_v<float>},
    };
    for (const auto& c : cases)
        check_pair(c);
}

TEST(ArithmeticKernels, F64EdgeCasesBitForBit)
{
    // The F64 rows repeat the rules with other operands. 1e200 * 1e200 is 1e400, past the largest
    // double, so it becomes infinity. Modulo of -1 by negative infinity is positive infinity,
    // because the size of the divisor is what gets added and its sign plays no part.
    const PairCase<double> cases[] = {
        {"AddInfinities", add, f64_inf, -f64_inf, f64_nan},
        {"SubSignedZero", sub, -0.0, 0.0, -0.0},
        {"MulOverflow", mul, 1e200, 1e200, f64_inf},
        {"DivByNegativeZero", div, 1.0, -0.0, -f64_inf},
        {"ModuloNegative", modulo, -7.0, 3.0, 2.0},
        {"ModuloByNegativeInfinity", modulo, -1.0, -f64_inf, f64_inf},
        {"ModuloByZero", modulo, 5.0, 0.0, f64_nan},
        {"RemainderNegative", remainder, -7.0, 3.0, -1.0},
        {"MaxSkipsNaN", max, f64_nan, -1.0, -1.0},
        {"MinLaterZeroWins", min, 0.0, -0.0, -0.0},
        {"Pow", pow, 2.0, 10.0, 1024.0},
        {"Atan2HalfTurn", atan2, 0.0, -1.0, std::numbers::pi},
    };
    for (const auto& c : cases)
        check_pair(c);
}

// Folds over stream data of `frames` frames, one input per list.
template <class T>
Values<T> fold_streams(Kernel kernel, const std::vector<Values<T>>& inputs, std::size_t frames)
{
    // The output alone carries the element type when `inputs` is empty, so callers name T
    // explicitly. A braced list such as `{}` could not supply it by deduction either.
    Values<T> out(frames);
    Stage stage{{}, {stream_out(out)}, frames};
    // Each view points into the caller's list. A temporary list passed in the call is enough, as
    // it lives until the call returns and the kernel has finished by then.
    for (const Values<T>& input : inputs)
        stage.inputs.push_back(stream(input));
    run(kernel, stage);
    return out;
}

TEST(FoldKernels, NoInputsGiveTheIdentity)
{
    struct Case
    {
        const char* name;
        Kernel kernel;
        std::int32_t i32;
        float f32;
    };
    // An identity leaves the other operand unchanged: min(x, i32_max) is x, so an empty Min gives
    // the largest value and an empty Max the least. For floats the infinities take that role, not
    // the largest finite values.
    const Case cases[] = {
        {"Add", add, 0, 0.0f},
        {"Mul", mul, 1, 1.0f},
        {"Min", min, i32_max, f32_inf},
        {"Max", max, i32_min, -f32_inf},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same kernel pointer runs once with an I32 output and once with an F32 output, so the
        // identity has to be chosen from the output's type.
        Values<std::int32_t> ints = fold_streams<std::int32_t>(c.kernel, {}, 5);
        Values<float> floats = fold_streams<float>(c.kernel, {}, 5);
        for (std::size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(ints[i], c.i32);
            EXPECT_TRUE(same_value(c.f32, floats[i]));
        }
    }
    // Two spot checks on the wider types, each on the last of three frames: an identity cut to 32
    // bits would not equal i64_min here.
    Values<std::int64_t> max64 = fold_streams<std::int64_t>(max, {}, 3);
    EXPECT_EQ(max64[2], i64_min);
    Values<double> add64 = fold_streams<double>(add, {}, 3);
    EXPECT_TRUE(same_value(0.0, add64[2]));
}

TEST(FoldKernels, OneInputIsCopiedOrBroadcast)
{
    // A lone operand has to pass through untouched. Folding it onto the identity would differ: Max
    // of -infinity and NaN skips the NaN and would leave -infinity where the input holds NaN.
    Values<float> input{1.5f, -0.0f, f32_nan, 4.0f};
    Values<float> copied = fold_streams<float>(max, {input}, 4);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(same_value(input[i], copied[i])) << i;

    // A single uniform value as the sole operand has to fill all six frames, not just the first
    // one.
    Values<std::int32_t> one{7};
    Values<std::int32_t> out(6);
    Stage stage{{uniform(one)}, {stream_out(out)}, 6};
    run(mul, stage);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], 7);
}

TEST(FoldKernels, EightInputsFoldInPortOrder)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        std::vector<Values<std::int32_t>> inputs;
        for (int k = 0; k < 8; ++k)
        {
            Values<std::int32_t> input(frames);
            for (std::size_t i = 0; i < frames; ++i)
                input[i] = static_cast<std::int32_t>(i) * (k + 1) - k;
            inputs.push_back(input);
        }
        // Writing element 0 needs a non-empty block, so every size that `block_sizes()` gives must
        // be at least 1. At this frame the largest value comes from port 3 rather than from an end
        // of the port list.
        inputs[3][0] = i32_max; // the sum wraps
        Values<std::int32_t> sum = fold_streams<std::int32_t>(add, inputs, frames);
        Values<std::int32_t> largest = fold_streams<std::int32_t>(max, inputs, frames);
        for (std::size_t i = 0; i < frames; ++i)
        {
            // The reference sum is kept unsigned so that an overflow would be defined, then cast
            // back to compare. The reference maximum starts from the identity of Max, so it needs
            // no special case for the first port.
            std::uint32_t expected_sum = 0;
            std::int32_t expected_max = i32_min;
            for (const auto& input : inputs)
            {
                expected_sum += static_cast<std::uint32_t>(input[i]);
                expected_max = std::max(expected_max, input[i]);
            }
            ASSERT_EQ(sum[i], static_cast<std::int32_t>(expected_sum)) << i;
            ASSERT_EQ(largest[i], expected_max) << i;
        }
    }
}

// The running value is the left operand: Max of +0.0, -0.0, +0.0 ends on the last input's zero, and a NaN
// later in the fold is skipped.
TEST(FoldKernels, MinMaxKeepTheRunningValueOnTheLeft)
{
    Values<float> zero{0.0f}, negative_zero{-0.0f}, nan{f32_nan};
    Values<float> out(2);
    // The fold goes max(+0.0, -0.0) = -0.0, because the right operand wins a tie, and then
    // max(-0.0, NaN) = -0.0. With the operands of the first step exchanged, the result would be
    // +0.0.
    Stage stage{{uniform(zero), uniform(negative_zero), uniform(nan)}, {stream_out(out)}, 2};
    run(max, stage);
    EXPECT_TRUE(same_value(-0.0f, out[0]));
    EXPECT_TRUE(same_value(-0.0f, out[1]));
}

// A later slice shorter than the output combines only into the first values; the rest keep what the first
// operand gave them. An empty later slice changes nothing.
TEST(FoldKernels, ShortLaterSliceLeavesTheRest)
{
    // `empty_input(0)` uses parentheses to get zero elements. With braces it would hold one
    // element of value 0 and be broadcast as a single value instead.
    Values<float> first{1, 2, 3, 4}, short_input{10, 20}, empty_input(0);
    Values<float> out(4);
    // The output is a uniform of four values, so the stage's 8 frames do not set how many values
    // are written. The sums are 1 + 10 and 2 + 20, and then 3 and 4 stay as the first operand left
    // them.
    Stage stage{{uniform(first), uniform(short_input), uniform(empty_input)}, {uniform_out(out)}, 8};
    run(add, stage);
    EXPECT_EQ(out[0], 11.0f);
    EXPECT_EQ(out[1], 22.0f);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(out[3], 4.0f);
}

// A one-channel uniform operand is one value broadcast over a stereo stream; a stereo operand of the
// output's shape is matched value by value.
TEST(ArithmeticKernels, BroadcastOperandsAgainstStereoStreams)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        // A stereo stream stores the two channels of a frame side by side, so it needs twice as
        // many elements as there are frames.
        Values<float> stereo(frames * 2);
        for (std::size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = static_cast<float>(i) - 5.0f;
        Values<float> ten{10.0f};
        Values<float> difference(frames * 2), product(frames * 2);
        // The single value stands on the left of a subtraction, so exchanged operands would show
        // as a flipped sign: the first element is 10 - (-5) = 15.
        Stage broadcast{{uniform(ten), stream(stereo, 2)}, {stream_out(difference, 2)}, frames};
        run(sub, broadcast);
        // Both operands are views of the same storage, so every product is a square, starting at
        // (-5) * (-5) = 25. If the stereo operand were treated as one broadcast value, the
        // elements after the first would not match.
        Stage matched{{stream(stereo, 2), stream(stereo, 2)}, {stream_out(product, 2)}, frames};
        run(mul, matched);
        for (std::size_t i = 0; i < frames * 2; ++i)
        {
            ASSERT_EQ(difference[i], 10.0f - stereo[i]) << i;
            ASSERT_EQ(product[i], stereo[i] * stereo[i]) << i;
        }
    }
}

// A broadcast stream (one stored element, frame stride 0 — and channel stride 0 over several channels — as
// the run machine shows splat constants and repeated values) is one value on every frame and channel, whether
// it comes first or later in a fold and on either side of a two-input kernel.
TEST(ArithmeticKernels, BroadcastStreamIsOneValueOnEveryFrame)
{
    for (std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}})
        for (std::size_t frames : block_sizes())
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << frames << " frames");
            Values<float> half{0.5f};
            // The strides are 0 for frames and for channels, so every frame and channel lands on
            // element 0 of a one-element buffer. The view still reports the full frame count, so a
            // kernel that ignored the strides and read it as a dense run would go past the end of
            // that buffer.
            DataRef broadcast = DataRef::stream(half.slice(), {0, frames, 0, channels});
            Values<float> ramp(frames * channels);
            for (std::size_t i = 0; i < ramp.size(); ++i)
                ramp[i] = static_cast<float>(i);
            // The fill value -1 is not an expected result in any of the three outputs: the sums
            // start at 0.5, the minima are 0 or 0.5, and the differences are 0.5, -0.5, -1.5 and
            // so on. An element left unwritten therefore fails the check.
            Values<float> first(ramp.size(), -1.0f), later(ramp.size(), -1.0f), minus(ramp.size(), -1.0f);
            Stage added{{broadcast, stream(ramp, channels)}, {stream_out(first, channels)}, frames};
            run(add, added);
            // Here the broadcast stream is the later operand of the fold. The minimum is 0 at the
            // first element and 0.5 from then on, so both operands get to win.
            Stage least{{stream(ramp, channels), broadcast}, {stream_out(later, channels)}, frames};
            run(min, least);
            Stage subtracted{{broadcast, stream(ramp, channels)}, {stream_out(minus, channels)}, frames};
            run(sub, subtracted);
            for (std::size_t i = 0; i < ramp.size(); ++i)
            {
                ASSERT_EQ(first[i], 0.5f + ramp[i]) << i;
                ASSERT_EQ(later[i], std::min(ramp[i], 0.5f)) << i;
                ASSERT_EQ(minus[i], 0.5f - ramp[i]) << i;
            }
        }
}

// Min and Max with single values after a stream, folded in order against the scalar rule: a NaN value
// changes nothing, and any other value meets NaN, signed zeros and infinities in the stream.
TEST(FoldKernels, MinMaxSingleValuesAgainstAwkwardStreams)
{
    const float inf = std::numeric_limits<float>::infinity();
    Values<float> samples{f32_nan, -0.0f, 0.0f, 1.0f, -1.0f, inf, -inf, 2.5f, f32_nan, 0.0f, -0.0f};
    // The order inside a list matters. For Min, a NaN sample against {NaN, 1} stays NaN and then
    // becomes 1, and a sample of 2.5 against {1, NaN, -0.0} goes to 1, stays 1, and ends at -0.0.
    const std::vector<std::vector<float>> value_lists{
        {f32_nan}, {0.0f}, {-0.0f}, {f32_nan, 1.0f}, {-inf, f32_nan}, {1.0f, f32_nan, -0.0f}, {inf, -inf}};
    for (bool is_min : {true, false})
        for (const std::vector<float>& values : value_lists)
        {
            SCOPED_TRACE(testing::Message()
                         << (is_min ? "Min" : "Max") << " over " << values.size() << " values");
            std::vector<Values<float>> singles;
            std::vector<DataRef> inputs{stream(samples)};
            for (float v : values)
                singles.push_back(Values<float>{v});
            // The views are made in a second loop, once `singles` has its final size. Growing the
            // vector moves its elements, so a view taken during the first loop could be left
            // pointing at old storage.
            for (const Values<float>& single : singles)
                inputs.push_back(uniform(single));
            // The fill value 7 is in neither the samples nor the value lists, so no Min or Max can
            // produce it and an unwritten element is sure to differ.
            Values<float> out(samples.size(), 7.0f);
            Stage stage{inputs, {stream_out(out)}, samples.size()};
            run(is_min ? min : max, stage);
            for (std::size_t i = 0; i < samples.size(); ++i)
            {
                // The sample is the starting value and stays on the left throughout, as the stream
                // is input 0 of the stage. That decides which zero survives a tie.
                float expected = samples[i];
                for (float v : values)
                    expected = is_min ? standard::math::min(expected, v) : standard::math::max(expected, v);
                // The bits are compared because == would accept +0.0 for -0.0 and would reject a
                // NaN that matches exactly.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected)) << i;
            }
        }
}

// Min and Max over runs of awkward values (NaNs of both signs and other payloads, signed zeros, infinities,
// subnormals, the extremes), folded from two to nineteen runs and through the plan's stream kernel over
// two, against the scalar rule folded in port order, bit for bit. The lengths fall around the vector widths
// and around four vectors folded side by side, so that whole vectors, groups of four and their tails meet
// every pairing of the awkward values; the counts of runs cross a full batch of runs folded in one pass.
template <class T> void check_extreme_runs(bool is_min)
{
    using Limits = std::numeric_limits<T>;
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    // Setting low bits of the quiet NaN gives one that differs only in its payload; for float,
    // 0x7fc00000 becomes 0x7fc00005. A kernel that replaced NaNs by the default one would fail on
    // it.
    const T payload_nan = std::bit_cast<T>(static_cast<Bits>(std::bit_cast<Bits>(Limits::quiet_NaN()) | 5));
    const T awkward[] = {Limits::quiet_NaN(),
                         -Limits::quiet_NaN(),
                         payload_nan,
                         T(0.0),
                         T(-0.0),
                         Limits::infinity(),
                         -Limits::infinity(),
                         T(1),
                         T(-1),
                         Limits::max(),
                         Limits::lowest(),
                         Limits::denorm_min(),
                         -Limits::denorm_min()};
    const std::size_t count = std::size(awkward);
    // The list has 13 entries. Each run steps through it at its own pace, and i / count shifts the
    // pattern after every 13 frames. At i = 14, run 0 picks entry (14 + 1 + 0) % 13 = 2 and run 1
    // picks (28 + 1 + 1) % 13 = 4. Over 169 frames, which is 13 * 13, these first two runs meet in
    // every possible pairing, so changing the list's length or the formula can lose that.
    auto element = [&](std::size_t run, std::size_t i)
    { return awkward[(i * (run + 1) + i / count + run) % count]; };
    const Kernel kernel = is_min ? min : max;
    const tarnel::run::StreamKernel planned = standard::arithmetic_stream_kernel(
        is_min ? standard::PlannedArithmetic::min : standard::PlannedArithmetic::max,
        tarnel::data_type::primitive_type_of<T>);
    // The lookup result is called as a function further down, so a null pointer has to end the
    // helper here rather than crash there.
    ASSERT_NE(planned, nullptr);
    for (std::size_t frames :
         {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{15}, std::size_t{16}, std::size_t{17},
          std::size_t{32}, std::size_t{33}, std::size_t{41}, std::size_t{64}, std::size_t{65},
          std::size_t{113}, std::size_t{169}, std::size_t{512}, std::size_t{1024}})
        for (std::size_t inputs :
             {std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{10}, std::size_t{19}})
        {
            SCOPED_TRACE(testing::Message() << (is_min ? "Min" : "Max") << " of " << inputs << " runs of "
                                            << frames << " frames");
            std::vector<Values<T>> runs;
            std::vector<DataRef> views;
            for (std::size_t r = 0; r < inputs; ++r)
            {
                runs.emplace_back(frames);
                for (std::size_t i = 0; i < frames; ++i)
                    runs[r][i] = element(r, i);
            }
            for (const Values<T>& run_values : runs)
                views.push_back(stream(run_values));
            // The fold and the planned kernel write to separate buffers, so each is judged on its
            // own output. The fill value 7 is not in the awkward list and cannot be a valid
            // result.
            Values<T> out(frames, T(7)), pair(frames, T(7));
            Stage stage{views, {stream_out(out)}, frames};
            run(kernel, stage);
            // The planned kernel takes raw pointers and a frame count instead of a stage, and
            // exactly two operands. It therefore uses runs 0 and 1 however many runs the fold is
            // given.
            planned(tarnel::run::StreamForm::runs, runs[0].data(), runs[1].data(), pair.data(), frames);
            for (std::size_t i = 0; i < frames; ++i)
            {
                T expected = runs[0][i];
                for (std::size_t r = 1; r < inputs; ++r)
                {
                    expected = is_min ? standard::math::min(expected, runs[r][i])
                                      : standard::math::max(expected, runs[r][i]);
                    // After the second run the reference is the two-operand result, which is what
                    // the planned kernel has to match. The comparison must happen before a third
                    // run changes the reference.
                    if (r == 1)
                    {
                        ASSERT_EQ(std::bit_cast<Bits>(pair[i]), std::bit_cast<Bits>(expected))
                            << "planned " << i;
                    }
                }
                ASSERT_EQ(std::bit_cast<Bits>(out[i]), std::bit_cast<Bits>(expected)) << i;
            }
        }
}

TEST(FoldKernels, MinMaxOfAwkwardRunsFollowTheScalarRuleBitForBit)
{
    for (bool is_min : {true, false})
    {
        // A failed assertion in the helper returns from that helper alone, so the other element
        // type and the other kernel are still checked.
        check_extreme_runs<float>(is_min);
        check_extreme_runs<double>(is_min);
    }
}

// F32 sums of many operands, whole runs folded into the running values several at a time, against the sum
// taken one operand at a time in port order, bit for bit. The first two runs hold no NaN; the later ones NaNs
// of both signs, other payloads and signalling ones, so that two NaNs meet. There the loop the sums keep
// gives the input's payload within the groups of eight values and the running value's in the tail after them,
// either quieted. Single values and runs shorter than the output between the whole runs must be folded in
// their turn, and the operand counts cross a full batch of waiting runs.
struct ManySumCase
{
    // The first two letters of `operands` must both be r: the reference starts by adding operands
    // 0 and 1 at every frame, without looking at their kind.
    const char* name;
    // One letter per operand: r a whole run, v a single value, s a uniform of fewer values than the output.
    const char* operands;
};

float quieted(float x)
{
    // Setting this bit turns a signalling NaN into a quiet one and keeps its sign and the rest of
    // its payload: 0x7f800003 becomes 0x7fc00003. A NaN that is already quiet comes back
    // unchanged.
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) | 0x00400000u);
}

void check_many_sum(const ManySumCase& c, std::size_t frames)
{
    using Limits = std::numeric_limits<float>;
    // The values hold no NaN but mix magnitudes and signs so that the order of additions affects
    // rounding and overflow. 3e-39 and the smallest steps are subnormal, so flushing them to zero
    // would change the bits.
    const float clean[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           2.5f,
                           Limits::max(),
                           Limits::lowest(),
                           1e30f,
                           3e-39f,
                           Limits::denorm_min(),
                           -Limits::denorm_min(),
                           f32_inf,
                           -f32_inf,
                           0.1f,
                           -7.0f};
    // Built from bits, because an addition that produced a NaN would deliver it already quiet, and
    // this one has to reach the kernel with its quiet bit clear.
    const float signalling = std::bit_cast<float>(0x7f800003u);
    const float awkward[] = {f32_nan,    -f32_nan,      std::bit_cast<float>(0x7fc00005u),
                             signalling, -signalling,   1.0f,
                             -0.0f,      Limits::max(), 1e30f,
                             -1e30f,     3e-39f,        -f32_inf,
                             0.25f};
    std::vector<Values<float>> operands;
    std::vector<DataRef> views;
    const std::size_t count = std::strlen(c.operands);
    // The reserve is what allows a view to be taken right after each operand is added in the loop
    // below. Without it a later `emplace_back` could move the operands while the earlier views
    // still point at them.
    operands.reserve(count);
    for (std::size_t o = 0; o < count; ++o)
    {
        const char kind = c.operands[o];
        // A short operand has frames / 2 + 1 values: 5 for 9 frames, and 2 for 2 frames, where it
        // covers the whole output. The extra one keeps it longer than a single value, which would
        // be broadcast instead.
        const std::size_t length = kind == 'v' ? 1 : (kind == 's' ? frames / 2 + 1 : frames);
        operands.emplace_back(length);
        // Only whole runs from the third operand on draw from the list with NaNs. In the clean
        // list i * 5 alone would visit just three of the 15 entries, since 5 divides 15; the added
        // i / 7 moves the pattern on to the others.
        for (std::size_t i = 0; i < length; ++i)
            operands[o][i] = o < 2 || kind != 'r' ? clean[(i * 5 + o * 3 + i / 7) % std::size(clean)]
                                                  : awkward[(i * (o + 2) + i / 13 + o) % std::size(awkward)];
        views.push_back(kind == 'r' ? stream(operands[o]) : uniform(operands[o]));
    }
    Values<float> out(frames, 9.0f);
    Stage stage{views, {stream_out(out)}, frames};
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        run(add, stage);
    }
    // The frame count rounded down to a multiple of eight, which is where the payload rule
    // changes. For 23 frames it is 16, so frames 16 to 22 are the tail; for 7 frames it is 0 and
    // all of them are tail.
    const std::size_t grouped = frames - frames % 8;
    for (std::size_t i = 0; i < frames; ++i)
    {
        float expected = operands[0][i] + operands[1][i];
        for (std::size_t o = 2; o < count; ++o)
        {
            const Values<float>& operand = operands[o];
            // A short operand adds nothing past its end, so the running value must stay as it is,
            // bits included. A single value has no such end and applies at every frame.
            if (c.operands[o] == 's' && i >= operand.size())
                continue;
            const float x = c.operands[o] == 'v' ? operand[0] : operand[i];
            // When two NaNs meet, C++ does not say which payload an addition keeps, so the
            // reference picks it explicitly. With at most one NaN there is no such choice, and
            // plain addition gives the expected bits.
            if (std::isnan(x) && std::isnan(expected))
                expected = quieted(i < grouped ? x : expected);
            else
                expected = expected + x;
        }
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected))
            << "value " << i << " of " << frames;
    }
}

TEST(FoldKernels, F32SumsOfManyRunsKeepTheOneAtATimeBits)
{
    // The rows place v and s operands before, between and after stretches of whole runs. Rounding
    // makes float sums depend on order, so runs held back for a joint pass must be added before a
    // value or short run that follows them in port order.
    const ManySumCase cases[] = {
        {"two runs", "rr"},
        {"three runs", "rrr"},
        {"a full batch of waiting runs", "rrrrrrrrrr"},
        {"a full batch and more", "rrrrrrrrrrrrrrrrrrr"},
        {"a single value between runs", "rrrrvrrr"},
        {"a short run between runs", "rrrsrrrrr"},
        {"values and short runs around a batch", "rrvrrrrrrrrrsrrvr"},
        {"only values and short runs after the first two", "rrvsvs"},
    };
    for (const ManySumCase& c : cases)
        for (std::size_t frames : {std::size_t{2}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                   std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{23},
                                   std::size_t{24}, std::size_t{40}, std::size_t{515}})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << frames << " frames");
            check_many_sum(c, frames);
            // An assertion that fails inside the helper returns only from the helper. This check
            // ends the test at the first failing combination instead of repeating the failure for
            // every length.
            if (HasFatalFailure())
                return;
        }
}

// A one-channel stream cut to a single frame is one value: against a stereo frame it reaches both channels.
TEST(ArithmeticKernels, OneFrameStreamIsOneValue)
{
    Values<std::int64_t> mono{5, 6, 7}, stereo{1, 2, 3, 4, 5, 6};
    Values<std::int64_t> out(6, -1);
    std::vector<DataRef> inputs{stream(mono), stream(stereo, 2)};
    std::vector<DataMut> outputs{stream_out(out, 2)};
    // The context is built by hand because the frame range has to start at 1. Frame 1 of the mono
    // stream is 6, and frame 1 of the stereo stream is 3 and 4, so the sums are 9 and 10 at
    // elements 2 and 3. The elements on either side must keep their -1.
    ProcessorCtx ctx{inputs, 1, 2, outputs, 1, 2};
    standard::Add::process(ctx);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(out[3], 10);
    EXPECT_EQ(out[4], -1);
}

TEST(ArithmeticKernels, SubWithSingleValueOnEitherSide)
{
    Values<std::int32_t> ten{10}, run_123{1, 2, 3};
    Values<std::int32_t> out(3);
    Stage left{{uniform(ten), stream(run_123)}, {stream_out(out)}, 3};
    run(sub, left);
    // The extra parentheses around each vector are needed: the preprocessor does not treat braces
    // as grouping, so it would split the macro's arguments at the commas inside them.
    EXPECT_EQ((std::vector<std::int32_t>{out[0], out[1], out[2]}), (std::vector<std::int32_t>{9, 8, 7}));
    Stage right{{stream(run_123), uniform(ten)}, {stream_out(out)}, 3};
    run(sub, right);
    EXPECT_EQ((std::vector<std::int32_t>{out[0], out[1], out[2]}), (std::vector<std::int32_t>{-9, -8, -7}));
}

// Inputs are cut to the input range and the output to the output range.
TEST(ArithmeticKernels, WorksOverTheStageFrameRange)
{
    Values<double> a{1, 2, 3, 4, 5, 6}, b{10, 20, 30, 40, 50, 60};
    Values<double> out(6, -1.0);
    std::vector<DataRef> inputs{stream(a), stream(b)};
    std::vector<DataMut> outputs{stream_out(out)};
    // The ranges are half-open and may start at different frames, but both cover three: input
    // frames 2 to 4 go to output frames 1 to 3. The first result is 3 + 30 = 33, stored at index
    // 1, and the frames outside the range keep -1.
    ProcessorCtx ctx{inputs, 2, 5, outputs, 1, 4};
    standard::Add::process(ctx);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_EQ(out[1], 33.0);
    EXPECT_EQ(out[2], 44.0);
    EXPECT_EQ(out[3], 55.0);
    EXPECT_EQ(out[4], -1.0);
}

TEST(ArithmeticKernels, ZeroFramesWriteNothingButReadEveryOperand)
{
    Values<float> a{1, 2}, b{3, 4};
    Values<float> out(2, 9.0f);
    Stage stage{{stream(a), stream(b)}, {stream_out(out)}, 0};
    run(add, stage);
    EXPECT_EQ(out[0], 9.0f);
    Values<std::int32_t> wrong{1};
    // With zero frames there is nothing to compute, yet the I32 operand must still stop the
    // kernel. An early return for empty blocks placed before the operands are read would break
    // this.
    Stage mismatch{{stream(a), uniform(wrong)}, {stream_out(out)}, 0};
    EXPECT_DEATH(run(add, mismatch), stop_pattern("expected f32, got i32"));
}

struct DeathCase
{
    const char* name;
    Kernel kernel;
    // A function rather than a ready stage, so that each row builds its views only when its test
    // runs.
    std::function<Stage()> stage;
    std::string message;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name for
// the parameter. Without it, the object would be dumped as raw bytes.
void PrintTo(const DeathCase& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix has a use
// and should stay if the class is renamed.
class ArithmeticKernelsDeathTest : public testing::TestWithParam<DeathCase>
{
};

// Storage the death rows point into; it outlives every row.
Values<float> f32_two{1, 2};
// Three values against an output of two: this is neither a single value to broadcast nor a match
// for the output, which is what the FirstOperandLength row needs.
Values<float> f32_three{1, 2, 3};
Values<float> f32_out(2);
Values<bool> bool_one{true};
Values<bool> bool_out(2);
Values<std::int32_t> i32_one{1};
Values<std::int32_t> i32_out(2);
Events<float> f32_events{{0}, {1.0f}};
EventBuffer<float> f32_buffer(4, 1);

TEST_P(ArithmeticKernelsDeathTest, StopsWithTheExactText)
{
    const DeathCase& c = GetParam();
    // The statement runs in a child process, so the stop ends the child and the remaining rows
    // still run. The child must die and its error output must match the pattern; a kernel that
    // simply returned would fail the test.
    EXPECT_DEATH(
        {
            Stage stage = c.stage();
            run(c.kernel, stage);
        },
        stop_pattern(c.message));
}

// The shared start of the messages for unsupported element types. The rows about operands and
// outputs spell out their whole text because their messages do not begin this way.
const std::string unreachable = "internal error: entered unreachable code: ";

INSTANTIATE_TEST_SUITE_P(
    Stops, ArithmeticKernelsDeathTest,
    testing::Values(DeathCase{"AddBool", add,
                              [] {
                                  return Stage{{uniform(bool_one)}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Add only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"SubBool", sub,
                              [] {
                                  // There are no inputs here, yet the expected text is about the
                                  // element type and not about a missing operand. The kernel
                                  // therefore has to check the output's type before it fetches any
                                  // input; the other rows with an empty input list rely on the
                                  // same order.
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Sub only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"MulBool", mul,
                              [] {
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Mul only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"DivBool", div,
                              [] {
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Div only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"ModuloBool", modulo,
                              [] {
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Modulo only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"RemainderBool", remainder,
                              [] {
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Remainder only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"MinBool", min,
                              [] {
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Min only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"MaxBool", max,
                              [] {
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Max only supports I32/I64/F32/F64, got Bool"},
                    DeathCase{"PowI32", pow,
                              [] {
                                  // Pow and Atan2 accept only floating-point types, so I32, which
                                  // the other kernels support, is enough to stop them.
                                  return Stage{{}, {stream_out(i32_out)}, 2};
                              },
                              unreachable + "Pow only supports F32/F64, got I32"},
                    DeathCase{"Atan2I32", atan2,
                              [] {
                                  return Stage{{}, {stream_out(i32_out)}, 2};
                              },
                              unreachable + "Atan2 only supports F32/F64, got I32"},
                    DeathCase{"InputOfAnotherType", add,
                              [] {
                                  // The first operand matches the output and the second does not,
                                  // so the type check has to reach the later operands of a fold as
                                  // well.
                                  return Stage{{stream(f32_two), uniform(i32_one)}, {stream_out(f32_out)}, 2};
                              },
                              "expected f32, got i32"},
                    DeathCase{"EventInput", add,
                              [] {
                                  return Stage{{f32_events.view()}, {stream_out(f32_out)}, 2};
                              },
                              "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
                    DeathCase{"FirstOperandLength", add,
                              [] {
                                  // The first operand has to fill the output completely, so a
                                  // length that does not fit is a stop. A later operand may be
                                  // shorter, as the fold test with short slices shows.
                                  return Stage{{uniform(f32_three)}, {uniform_out(f32_out)}, 2};
                              },
                              "variadic_fold: a first operand of 3 values for an output of 2 values"},
                    DeathCase{"PairWithOneInput", sub,
                              [] {
                                  // The element types agree, so the kernel gets past the type
                                  // check and stops when it asks for operand 1 in a list that
                                  // holds just one.
                                  return Stage{{stream(f32_two)}, {stream_out(f32_out)}, 2};
                              },
                              "index 1 out of range for 1 elements"},
                    // An event buffer as output 0 has no flat values; its own element type is the kernel's.
                    DeathCase{"EventOutput", add,
                              [] {
                                  return Stage{{stream(f32_two)}, {f32_buffer.view()}, 2};
                              },
                              "typecheck-unreachable: Event has no flat mutable slice view"},
                    DeathCase{"NoOutput", add,
                              [] {
                                  // The element type is read from output 0, so an empty output
                                  // list stops the kernel at index 0, although its input is valid.
                                  return Stage{{stream(f32_two)}, {}, 2};
                              },
                              "index 0 out of range for 0 elements"}),
    [](const testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

} // namespace std_arithmetic_test
