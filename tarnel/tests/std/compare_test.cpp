// Tests of the comparison kernels: properties over random inputs with NaN, ±0 and ±inf, the variadic
// Equal/NotEqual against input 0 with their empty and one-input cases, signed integers, short slices, and
// the stops.

#include "tarnel/src/std/kernels.h"

#include "base/testing/alloc_counter.h"
#include "tarnel/tests/std/kernel_harness.h"

#include <functional>
#include <limits>
#include <random>

namespace std_compare_test
{

using namespace kernel_test;
namespace standard = tarnel::standard;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Runs a kernel into a new bool stream of the given number of frames and returns it. Allocation is
// forbidden only around the run, because the output and the stage are built first. Stages with
// another output form or a prefilled output have to be set up by hand, as the short-slice test
// does.
Values<bool> compare(Kernel kernel, const std::vector<DataRef>& inputs, std::size_t frames)
{
    Values<bool> out(frames);
    Stage stage{inputs, {stream_out(out)}, frames};
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        run(kernel, stage);
    }
    return out;
}

// Picks one value from a fixed pool; the modulus must match the pool's length. Two independent
// float draws compare equal in 9 of 64 cases, as 0 and -0 count as equal and NaN never does. Two
// integer draws agree in 1 of 6.
template <class T> T draw(std::mt19937& random)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        // A small pool makes equal values and the special ones meet often.
        const T pool[] = {T(0),
                          -T(0),
                          T(1),
                          T(-1),
                          T(0.5),
                          std::numeric_limits<T>::quiet_NaN(),
                          std::numeric_limits<T>::infinity(),
                          -std::numeric_limits<T>::infinity()};
        return pool[random() % 8];
    }
    else
    {
        // The extremes catch orderings done by subtraction, which would overflow, or on unsigned
        // values, where min would exceed 1.
        const T pool[] = {0, 1, -1, 2, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
        return pool[random() % 6];
    }
}

// Random stages of 0 to 4 operands, each a single value or a slice: NotEqual is always the inversion of
// Equal; Equal holds exactly where input 0 equals every later input; the orderings agree with the built-in
// comparisons (false on NaN) and LessThan is the inversion of GreaterOrEqual only where no NaN meets.
template <class T> void check_compare_properties(std::uint32_t seed)
{
    // mt19937 yields the same sequence on every platform, so a failing trial can be repeated from
    // its seed. Adding or removing a draw anywhere below changes all trials after it.
    std::mt19937 random(seed);
    for (std::size_t frames : block_sizes())
        for (int trial = 0; trial < 20; ++trial)
        {
            SCOPED_TRACE(testing::Message() << frames << " frames, trial " << trial);
            // Counts 0 and 1 reach only Equal and NotEqual; the orderings need two inputs and are
            // skipped further down.
            std::size_t count = random() % 5;
            std::vector<Values<T>> storage;
            std::vector<DataRef> views;
            for (std::size_t k = 0; k < count; ++k)
            {
                // About one operand in three is a single value, so single values and slices mix
                // within a stage.
                Values<T> values(random() % 3 == 0 ? 1 : frames);
                for (std::size_t i = 0; i < values.size(); ++i)
                    values[i] = draw<T>(random);
                storage.push_back(values);
            }
            // Views are taken only after storage has stopped growing, since push_back may relocate
            // the Values they refer to. An operand of size 1 is passed as uniform even when it was
            // drawn as a slice for a one-frame block.
            for (const auto& values : storage)
                views.push_back(values.size() == 1 ? uniform(values) : stream(values));
            // Reads operand k as the kernel should see it, repeating a single value for every i.
            // Its size test must agree with the one that chose between uniform and stream above.
            auto at = [&](std::size_t k, std::size_t i)
            { return storage[k][storage[k].size() == 1 ? 0 : i]; };

            Values<bool> equal = compare(standard::Equal::process, views, frames);
            Values<bool> not_equal = compare(standard::NotEqual::process, views, frames);
            for (std::size_t i = 0; i < frames; ++i)
            {
                // Starting from true gives the answer for no inputs and for one input, even a lone
                // NaN, because nothing is compared then. From k = 1 on, each operand is held
                // against operand 0, and a NaN on either side makes the result false.
                bool expected = true;
                for (std::size_t k = 1; k < count; ++k)
                    expected = expected && at(0, i) == at(k, i);
                ASSERT_EQ(equal[i], expected) << i;
                ASSERT_EQ(not_equal[i], !equal[i]) << i;
            }
            if (count < 2)
                continue;
            // The built-in operators serve as the reference. The kernels receive all views, up to
            // four, while the predicates see only the first two, so a kernel influenced by a later
            // input would disagree.
            const std::pair<Kernel, std::function<bool(T, T)>> orderings[] = {
                {standard::LessThan::process, [](T a, T b) { return a < b; }},
                {standard::LessOrEqual::process, [](T a, T b) { return a <= b; }},
                {standard::GreaterThan::process, [](T a, T b) { return a > b; }},
                {standard::GreaterOrEqual::process, [](T a, T b) { return a >= b; }},
            };
            for (const auto& [kernel, predicate] : orderings)
            {
                Values<bool> out = compare(kernel, views, frames);
                for (std::size_t i = 0; i < frames; ++i)
                {
                    T a = at(0, i), b = at(1, i);
                    ASSERT_EQ(out[i], predicate(a, b)) << i;
                    // Only NaN differs from itself, so this branch is never taken for integers. It
                    // rules out, for example, a LessOrEqual computed as the inverse of
                    // GreaterThan, which would be true for NaN.
                    if (a != a || b != b)
                    {
                        ASSERT_FALSE(out[i]) << "a comparison with NaN is false";
                    }
                }
            }
        }
}

TEST(CompareKernels, PropertiesOverRandomF32)
{
    check_compare_properties<float>(3);
}

TEST(CompareKernels, PropertiesOverRandomF64)
{
    check_compare_properties<double>(5);
}

TEST(CompareKernels, PropertiesOverRandomIntegers)
{
    check_compare_properties<std::int32_t>(13);
    check_compare_properties<std::int64_t>(17);
}

TEST(CompareKernels, EdgeCasesOfSingleValues)
{
    // The input list's length is the number of operands, so one table can hold cases with none,
    // one, two or three.
    struct Case
    {
        const char* name;
        Kernel kernel;
        std::vector<float> inputs;
        bool expected;
    };
    // One NaN is Equal because it has no later input to differ from, while two NaNs are not. With
    // three inputs each later one counts: in 1, 1, 2 the last breaks equality, and in 1, 2, 1 the
    // middle one makes NotEqual true although the last matches input 0.
    const Case cases[] = {
        {"EqualOfNothing", standard::Equal::process, {}, true},
        {"EqualOfOne", standard::Equal::process, {nan}, true},
        {"NotEqualOfNothing", standard::NotEqual::process, {}, false},
        {"NotEqualOfOne", standard::NotEqual::process, {nan}, false},
        {"EqualOfTwoThatDiffer", standard::Equal::process, {1, 2}, false},
        {"EqualOfNaNs", standard::Equal::process, {nan, nan}, false},
        {"NotEqualOfNaNs", standard::NotEqual::process, {nan, nan}, true},
        {"EqualOfSignedZeros", standard::Equal::process, {0.0f, -0.0f}, true},
        {"EqualAgainstInputZeroNotAChain", standard::Equal::process, {1, 1, 2}, false},
        {"NotEqualWhereOneDiffers", standard::NotEqual::process, {1, 2, 1}, true},
        {"LessOrEqualNaN", standard::LessOrEqual::process, {nan, 1}, false},
        {"GreaterOrEqualNaN", standard::GreaterOrEqual::process, {1, nan}, false},
        {"LessThanInfinities", standard::LessThan::process, {-inf, inf}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Values<float>> storage;
        // Braces make a single element holding v; the parenthesised form is used in these tests
        // for a count.
        for (float v : c.inputs)
            storage.push_back(Values<float>{v});
        std::vector<DataRef> views;
        for (const auto& values : storage)
            views.push_back(uniform(values));
        // The operands stay single values while the output grows, so the one expected result must
        // fill every frame.
        for (std::size_t frames : block_sizes())
        {
            Values<bool> out = compare(c.kernel, views, frames);
            for (std::size_t i = 0; i < frames; ++i)
                ASSERT_EQ(out[i], c.expected) << frames << " " << i;
        }
    }
}

TEST(CompareKernels, IntegersCompareSigned)
{
    // Each check would flip under unsigned comparison: -1 would read as 4294967295 and not be
    // below 0, least as 2147483648 and be above 0, and the 64-bit -1 would exceed max.
    Values<std::int32_t> minus_one{-1}, zero{0}, least{std::numeric_limits<std::int32_t>::min()};
    EXPECT_TRUE(compare(standard::LessThan::process, {uniform(minus_one), uniform(zero)}, 1)[0]);
    EXPECT_FALSE(compare(standard::GreaterThan::process, {uniform(least), uniform(zero)}, 1)[0]);
    Values<std::int64_t> big{std::numeric_limits<std::int64_t>::max()}, small{-1};
    EXPECT_TRUE(compare(standard::GreaterOrEqual::process, {uniform(big), uniform(small)}, 1)[0]);
}

// A slice shorter than the output leaves the later values: the start value for Equal and NotEqual, their
// previous content for the orderings. An ordering never reads a third input.
TEST(CompareKernels, ShortSlicesAndIgnoredThirdInput)
{
    // Index 0 holds 1 and 1, index 1 holds 2 and 5, and index 2 exists only in the longer slice.
    // The output for LessThan is prefilled with true so that an untouched value differs from the
    // two computed ones, which are false.
    Values<float> three{1, 2, 3}, two{1, 5};
    Values<bool> equal(3), not_equal(3), less(3, true);
    Stage equal_stage{{uniform(three), uniform(two)}, {uniform_out(equal)}, 1};
    run(standard::Equal::process, equal_stage);
    Stage not_equal_stage{{uniform(three), uniform(two)}, {uniform_out(not_equal)}, 1};
    run(standard::NotEqual::process, not_equal_stage);
    // An i32 among f32 inputs makes the read itself detectable: fetching it as f32 would stop the
    // run with a type mismatch.
    Values<std::int32_t> never_read{1};
    // The shorter slice comes first here, so the comparisons are 1 < 1 and 5 < 2, both false, and
    // index 2 keeps its true.
    Stage less_stage{{uniform(two), uniform(three), uniform(never_read)}, {uniform_out(less)}, 1};
    run(standard::LessThan::process, less_stage);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<bool>{equal[0], equal[1], equal[2]}), (std::vector<bool>{true, false, true}));
    EXPECT_EQ((std::vector<bool>{not_equal[0], not_equal[1], not_equal[2]}),
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ((std::vector<bool>{less[0], less[1], less[2]}), (std::vector<bool>{false, false, true}));
}

// A one-channel stream cut to a single frame is one value compared with every value of a stereo stream.
TEST(CompareKernels, OneFrameStreamAgainstStereo)
{
    // Frame 1 of the mono stream is 2, and frame 1 of the interleaved stereo stream is the pair 2
    // and 3. The expected results are therefore 2 >= 2, true, and 2 >= 3, false, at output indices
    // 2 and 3.
    Values<double> mono{9, 2, 9}, stereo{0, 0, 2, 3, 0, 0};
    Values<bool> out(6);
    std::vector<DataRef> inputs{stream(mono), stream(stereo, 2)};
    std::vector<DataMut> outputs{stream_out(out, 2)};
    // The context is built directly because the range starts at frame 1, and both inputs and
    // outputs are cut to it. Had frame 0 been processed as well, out[0] would be true from 9 >= 0.
    ProcessorCtx ctx{inputs, 1, 2, outputs, 1, 2};
    standard::GreaterOrEqual::process(ctx);
    EXPECT_TRUE(out[2]);
    EXPECT_FALSE(out[3]);
    EXPECT_FALSE(out[0]); // outside the output range
}

// Carries the kernel too, since the stops differ between kernels. The clamp tests define a
// DeathCase with other fields, and the separate namespaces keep the two types from clashing in one
// program.
struct DeathCase
{
    const char* name;
    Kernel kernel;
    // Called inside the EXPECT_DEATH statement, so building the stage belongs to the process that
    // dies. What the returned views refer to must outlive the call, hence the operands at
    // namespace scope.
    std::function<Stage()> stage;
    std::string message;
};

void PrintTo(const DeathCase& c, std::ostream* out)
{
    *out << c.name;
}

class CompareKernelsDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(CompareKernelsDeathTest, StopsWithTheExactText)
{
    // EXPECT_DEATH matches a regular expression against the error output, so the message goes
    // through stop_pattern instead of being passed as it is.
    const DeathCase& c = GetParam();
    EXPECT_DEATH(
        {
            Stage stage = c.stage();
            run(c.kernel, stage);
        },
        stop_pattern(c.message));
}

Values<bool> bool_in{true, false};
Values<bool> bool_out(2);
Values<float> f32_in{1, 0};
Values<float> f32_out(2);
Values<std::int32_t> i32_in{1, 0};
Events<float> f32_events{{0}, {1.0f}};
EventBuffer<bool> bool_buffer(4, 1);

// Shared start of the six unsupported-type messages; the kernel's name and the rejected type
// complete each one.
const std::string unreachable = "internal error: entered unreachable code: ";

INSTANTIATE_TEST_SUITE_P(
    Stops, CompareKernelsDeathTest,
    testing::Values(
        DeathCase{"EqualBool", standard::Equal::process,
                  [] {
                      // The output has the bool type a comparison needs, so the stop comes from
                      // the input. Unlike Clamp, whose element type is taken from its output,
                      // these kernels take it from input 0.
                      return Stage{{stream(bool_in)}, {stream_out(bool_out)}, 2};
                  },
                  unreachable + "Equal only supports I32/I64/F32/F64, got Bool"},
        DeathCase{"NotEqualBool", standard::NotEqual::process,
                  [] {
                      return Stage{{stream(bool_in)}, {stream_out(bool_out)}, 2};
                  },
                  unreachable + "NotEqual only supports I32/I64/F32/F64, got Bool"},
        DeathCase{"LessThanBool", standard::LessThan::process,
                  [] {
                      return Stage{{stream(bool_in)}, {stream_out(bool_out)}, 2};
                  },
                  unreachable + "LessThan only supports I32/I64/F32/F64, got Bool"},
        DeathCase{"LessOrEqualBool", standard::LessOrEqual::process,
                  [] {
                      return Stage{{stream(bool_in)}, {stream_out(bool_out)}, 2};
                  },
                  unreachable + "LessOrEqual only supports I32/I64/F32/F64, got Bool"},
        DeathCase{"GreaterThanBool", standard::GreaterThan::process,
                  [] {
                      return Stage{{stream(bool_in)}, {stream_out(bool_out)}, 2};
                  },
                  unreachable + "GreaterThan only supports I32/I64/F32/F64, got Bool"},
        DeathCase{"GreaterOrEqualBool", standard::GreaterOrEqual::process,
                  [] {
                      return Stage{{stream(bool_in)}, {stream_out(bool_out)}, 2};
                  },
                  unreachable + "GreaterOrEqual only supports I32/I64/F32/F64, got Bool"},
        DeathCase{"OrderingWithoutInputs", standard::LessThan::process,
                  [] {
                      // Equal and NotEqual have an answer for no inputs, but an ordering has none
                      // and stops on fetching input 0.
                      return Stage{{}, {stream_out(bool_out)}, 2};
                  },
                  "index 0 out of range for 0 elements"},
        DeathCase{"OrderingWithOneInput", standard::GreaterThan::process,
                  [] {
                      return Stage{{stream(f32_in)}, {stream_out(bool_out)}, 2};
                  },
                  "index 1 out of range for 1 elements"},
        DeathCase{
            "LaterInputOfAnotherType", standard::Equal::process,
            [] {
                // Input 1 matches and input 2 doesn't, which shows that the check goes on past the
                // first pair.
                return Stage{{stream(f32_in), stream(f32_in), stream(i32_in)}, {stream_out(bool_out)}, 2};
            },
            "expected f32, got i32"},
        DeathCase{"ZeroFramesStillChecks", standard::NotEqual::process,
                  [] {
                      // No value would be compared at zero frames, yet the operand types are still
                      // checked. Input 0 sets the expected type, so the message names i32 first.
                      return Stage{{stream(i32_in), stream(f32_in)}, {stream_out(bool_out)}, 0};
                  },
                  "expected i32, got f32"},
        DeathCase{"EventInput", standard::Equal::process,
                  [] {
                      // The events carry f32, a supported type, so it is their form and not their
                      // element type that stops the run.
                      return Stage{{f32_events.view()}, {stream_out(bool_out)}, 2};
                  },
                  "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
        DeathCase{"OutputNotBool", standard::LessThan::process,
                  [] {
                      return Stage{{stream(f32_in), stream(f32_in)}, {stream_out(f32_out)}, 2};
                  },
                  "expected bool, got f32"},
        DeathCase{"EventOutput", standard::Equal::process,
                  [] {
                      // One input is enough for Equal, so the run gets as far as the output. The
                      // buffer holds bool, which leaves its event form as the reason to stop.
                      return Stage{{stream(f32_in)}, {bool_buffer.view()}, 2};
                  },
                  "typecheck-unreachable: Event has no flat mutable slice view"},
        DeathCase{"NoOutput", standard::Equal::process,
                  [] {
                      // The text equals that of OrderingWithoutInputs, but an input is present
                      // here, so the index refers to the outputs.
                      return Stage{{stream(f32_in)}, {}, 2};
                  },
                  "index 0 out of range for 0 elements"}),
    [](const testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

} // namespace std_compare_test
