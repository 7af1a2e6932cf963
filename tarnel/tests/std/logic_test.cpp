// Tests of the logic kernels: properties over random Bool and F32 inputs (NaN, ±0 and ±inf among them), the
// truth of F32 values, operand counts and short slices, Not over events, and the stops.

#include "tarnel/src/std/kernels.h"

#include "base/testing/alloc_counter.h"
#include "tarnel/tests/std/kernel_harness.h"

#include <functional>
#include <limits>
#include <random>

namespace std_logic_test
{

using namespace kernel_test;
namespace standard = tarnel::standard;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Values whose truth is easy to get wrong, drawn often.
float draw_f32(std::mt19937& random)
{
    // Both zeros count as false and the other six values as true. -1e-40f is subnormal (below
    // about 1.18e-38) but not zero, so a kernel that flushed subnormals to zero would get its
    // truth wrong.
    const float special[] = {0.0f, -0.0f, nan, -nan, inf, -inf, 1.0f, -1e-40f};
    // The first draw picks the branch and a second one picks the entry, so about half of the
    // values are special. The 8 below must stay equal to the length of the table.
    if (random() % 2 == 0)
        return special[random() % 8];
    // An exact zero is very unlikely from this range, so false F32 values come in practice from
    // the table above.
    return std::uniform_real_distribution<float>(-2, 2)(random);
}

bool draw_bool(std::mt19937& random)
{
    return random() % 2 == 0;
}

// A random stage of 0 to 4 inputs of T, each a single uniform value or a stream slice of `frames` frames.
template <class T> struct RandomInputs
{
    RandomInputs(std::mt19937& random, std::size_t frames)
    {
        // A count of 0 is wanted: it makes the folds run with no operands at all.
        std::size_t count = random() % 5;
        for (std::size_t k = 0; k < count; ++k)
        {
            // About one input in three holds a single value, so most stages mix values that repeat
            // over the block with values that change per frame.
            bool single = random() % 3 == 0;
            Values<T> values(single ? 1 : frames);
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                if constexpr (std::is_same_v<T, bool>)
                    values[i] = draw_bool(random);
                else
                    values[i] = draw_f32(random);
            }
            storage.push_back(values);
        }
        // Views are taken in a second pass, once storage has stopped growing: a push_back can move
        // the elements that earlier views were made from.
        for (const Values<T>& values : storage)
            views.push_back(values.size() == 1 ? uniform(values) : stream(values));
    }

    // The truth of input k at output value i.
    bool truth(std::size_t k, std::size_t i) const
    {
        const Values<T>& values = storage[k];
        // A single value answers for every output position; a longer input is read at the position
        // itself.
        T v = values[values.size() == 1 ? 0 : i];
        // The F32 test is a negated comparison on purpose. NaN == 0.0f is false, so NaN comes out
        // true, and -0.0f == 0.0f is true, so negative zero comes out false.
        if constexpr (std::is_same_v<T, bool>)
            return v;
        else
            return !(v == 0.0f); // NaN is true
    }

    std::vector<Values<T>> storage;
    std::vector<DataRef> views;
};

// Runs one kernel over ready-made inputs and returns its Bool output, one value per frame. It
// fails the test if the kernel allocates.
Values<bool> run_bool(Kernel kernel, const std::vector<DataRef>& inputs, std::size_t frames)
{
    Values<bool> out(frames);
    Stage stage{inputs, {stream_out(out)}, frames};
    {
        // The output and the stage are built before this guard starts, and the inner scope ends it
        // before the return, so only the kernel run is held to the rule.
        vessik_testing::ScopedForbidAllocation no_allocation;
        run(kernel, stage);
    }
    return out;
}

// Checks the three folds against a plain per-value reference, and None also against Not applied to
// the output of Any. It must return void, because ASSERT_EQ leaves the function with a bare
// return.
template <class T> void check_logic_properties(std::uint32_t seed)
{
    // A fixed seed gives the same draws on each run with the same standard library, so the frames
    // and trial in the trace are enough to find a failing case again.
    std::mt19937 random(seed);
    for (std::size_t frames : block_sizes())
        for (int trial = 0; trial < 20; ++trial)
        {
            SCOPED_TRACE(testing::Message() << frames << " frames, trial " << trial);
            RandomInputs<T> inputs(random, frames);
            Values<bool> all = run_bool(standard::All::process, inputs.views, frames);
            Values<bool> any = run_bool(standard::Any::process, inputs.views, frames);
            Values<bool> none = run_bool(standard::None::process, inputs.views, frames);
            // Not reads the output that Any has just written, so Any must run first. This ties
            // None to the composition of two other kernels as well as to the reference below.
            Values<bool> not_any = run_bool(standard::Not::process, {stream(any)}, frames);
            for (std::size_t i = 0; i < frames; ++i)
            {
                // These are the neutral starting values of the folds. With no inputs the loop
                // below does nothing, so All is expected true, Any false and None true.
                bool expect_all = true, expect_any = false;
                for (std::size_t k = 0; k < inputs.storage.size(); ++k)
                {
                    expect_all = expect_all && inputs.truth(k, i);
                    expect_any = expect_any || inputs.truth(k, i);
                }
                ASSERT_EQ(all[i], expect_all) << i;
                ASSERT_EQ(any[i], expect_any) << i;
                ASSERT_EQ(none[i], not_any[i]) << i;
                ASSERT_EQ(none[i], !expect_any) << i;
            }
        }
}

TEST(LogicKernels, FoldsOverRandomBoolInputs)
{
    check_logic_properties<bool>(7);
}

TEST(LogicKernels, FoldsOverRandomF32Inputs)
{
    check_logic_properties<float>(11);
}

TEST(LogicKernels, F32TruthAndEmptyFolds)
{
    struct Case
    {
        const char* name;
        Kernel kernel;
        // The count differs per case: none for the empty folds, up to three for All, and exactly
        // one for Not.
        std::vector<float> inputs; // each a single uniform value
        bool expected;
    };
    const Case cases[] = {
        {"AllOfNothing", standard::All::process, {}, true},
        {"AnyOfNothing", standard::Any::process, {}, false},
        {"NoneOfNothing", standard::None::process, {}, true},
        {"AnyOfNegativeZero", standard::Any::process, {-0.0f}, false},
        {"AllOfNaNAndOne", standard::All::process, {nan, 1.0f}, true},
        {"AllWithAZero", standard::All::process, {1.0f, 0.0f, inf}, false},
        {"NoneOfZeros", standard::None::process, {0.0f, -0.0f}, true},
        {"NotOfNaN", standard::Not::process, {nan}, false},
        {"NotOfNegativeZero", standard::Not::process, {-0.0f}, true},
        {"NotOfInfinity", standard::Not::process, {-inf}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All values are stored before the first view is made, for the same reason as in
        // RandomInputs: growth of this vector may move them.
        std::vector<Values<float>> storage;
        // Braces make one element equal to v, whereas parentheses, as in out(4) further down, give
        // a number of elements.
        for (float v : c.inputs)
            storage.push_back(Values<float>{v});
        std::vector<DataRef> views;
        for (const auto& values : storage)
            views.push_back(uniform(values));
        // The inputs are single values, so the expected result must fill every position of the
        // output, whatever the block size.
        for (std::size_t frames : block_sizes())
        {
            Values<bool> out = run_bool(c.kernel, views, frames);
            for (std::size_t i = 0; i < frames; ++i)
                ASSERT_EQ(out[i], c.expected) << frames << " " << i;
        }
    }
}

// A slice shorter than the output changes only its first values; the rest keep what came before.
TEST(LogicKernels, ShortSliceChangesOnlyItsValues)
{
    // All first takes true at four positions, then meets a slice of two. Position 0 becomes true
    // && false = false and position 1 stays true. Positions 2 and 3 have no second operand and
    // keep the true from the first input.
    Values<bool> first{true, true, true, true}, short_input{false, true};
    Values<bool> out(4);
    // The frame count is 1 while the output holds four values: a uniform port holds one value per
    // channel, so its size does not follow from the frames.
    Stage stage{{uniform(first), uniform(short_input)}, {uniform_out(out)}, 1};
    run(standard::All::process, stage);
    EXPECT_FALSE(out[0]);
    EXPECT_TRUE(out[1]);
    EXPECT_TRUE(out[2]);
    EXPECT_TRUE(out[3]);

    // The output is filled with true beforehand so that positions beyond the two-value input show
    // whether they were left alone. Not turns {false, true} into {true, false} ahead of them.
    Values<bool> not_out(4, true);
    Stage not_stage{{uniform(short_input)}, {uniform_out(not_out)}, 1};
    run(standard::Not::process, not_stage);
    EXPECT_TRUE(not_out[0]);
    EXPECT_FALSE(not_out[1]);
    EXPECT_TRUE(not_out[2]); // untouched
}

// Not of F32 events writes Bool events at the same frames, lane by lane, inside the output window.
TEST(LogicKernels, NotMapsEventsIntoABoolBuffer)
{
    // Events at frames 1, 3 and 7 carry two lanes each, so the payload reads in pairs: (0.0, nan),
    // (-0.0, 2.0) and (5.0, 0.0).
    Events<float> events{{1, 3, 7}, {0.0f, nan, -0.0f, 2.0f, 5.0f, 0.0f}, 2};
    EventBuffer<bool> buffer(4, 2);
    std::vector<DataRef> inputs{events.view()};
    std::vector<DataMut> outputs{buffer.view()};
    // The input range is 0 to 8 but the output range only 0 to 5. A Stage has one frame count for
    // both, so the context is built by hand and the kernel is called directly.
    ProcessorCtx ctx{inputs, 0, 8, outputs, 0, 5};
    standard::Not::process(ctx);
    ASSERT_EQ(buffer.cells.count, 2u); // the event at frame 7 lies past the window of 5 frames
    EXPECT_EQ(buffer.offsets[0], 1u);
    EXPECT_EQ(buffer.offsets[1], 3u);
    // Two events of two lanes give four values. 0.0 and -0.0 are false and turn into true; NaN and
    // 2.0 are true and turn into false.
    const bool expected[] = {true, false, true, false};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.payload[i], expected[i]) << i;
    // An event outside the output window is skipped without being counted; it does not add to the
    // dropped count.
    EXPECT_EQ(buffer.cells.dropped, 0u);
}

// One kernel run that must stop the process, with the text it must stop with.
struct DeathCase
{
    const char* name;
    Kernel kernel;
    // A function rather than a Stage, so that the stage is built inside the death test's statement
    // and not when the table of cases is made.
    std::function<Stage()> stage;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// DeathCase. Without it a failing case would not be shown by its name.
void PrintTo(const DeathCase& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep that ending when
// renaming.
class LogicKernelsDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(LogicKernelsDeathTest, StopsWithTheExactText)
{
    const DeathCase& c = GetParam();
    // The statement runs in a child process. What a kernel writes to the shared buffers below
    // before it stops is therefore not seen by the other cases.
    EXPECT_DEATH(
        {
            Stage stage = c.stage();
            run(c.kernel, stage);
        },
        stop_pattern(c.message));
}

// The case lambdas capture nothing and their views must outlive them, so the buffers live at
// namespace scope. The dense ones hold two values, to match stages of two frames.
Values<bool> bool_in{true, false};
Values<bool> bool_out(2);
Values<float> f32_in{1, 0};
Values<float> f32_out(2);
Values<std::int32_t> i32_in{1, 0};
Values<std::int64_t> i64_in{1, 0};
Values<double> f64_in{1, 0};
Events<bool> bool_events{{0}, {true}};
// One event of two lanes, not two events: the last argument is the width, and there is a single
// offset.
Events<float> f32_events{{0}, {1.0f, 2.0f}, 2};
EventBuffer<bool> bool_buffer(4, 1);
EventBuffer<float> f32_buffer(4, 2);

// Start of the message for the four unsupported element types; the kernel's name and the type it
// got follow it.
const std::string unreachable = "internal error: entered unreachable code: ";

INSTANTIATE_TEST_SUITE_P(
    Stops, LogicKernelsDeathTest,
    testing::Values(DeathCase{"AllI32", standard::All::process,
                              [] {
                                  return Stage{{stream(i32_in)}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "All only supports Bool/F32, got I32"},
                    DeathCase{"AnyI64", standard::Any::process,
                              [] {
                                  return Stage{{stream(i64_in)}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Any only supports Bool/F32, got I64"},
                    DeathCase{"NoneF64", standard::None::process,
                              [] {
                                  return Stage{{stream(f64_in)}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "None only supports Bool/F32, got F64"},
                    DeathCase{"NotI32", standard::Not::process,
                              [] {
                                  return Stage{{stream(i32_in)}, {stream_out(bool_out)}, 2};
                              },
                              unreachable + "Not only supports Bool/F32, got I32"},
                    DeathCase{"LaterInputOfAnotherType", standard::All::process,
                              [] {
                                  // The first input sets the type for the whole fold. Both types
                                  // are supported here, so it is the mix that stops the kernel.
                                  return Stage{{stream(bool_in), stream(f32_in)}, {stream_out(bool_out)}, 2};
                              },
                              "expected bool, got f32"},
                    // With zero frames nothing is written, but every input is still checked.
                    DeathCase{"ZeroFramesStillChecks", standard::Any::process,
                              [] {
                                  return Stage{{stream(f32_in), stream(bool_in)}, {stream_out(bool_out)}, 0};
                              },
                              "expected f32, got bool"},
                    DeathCase{"EventInputToFold", standard::Any::process,
                              [] {
                                  // The element type is fine here; the folds read dense values
                                  // only, whereas Not also takes events.
                                  return Stage{{bool_events.view()}, {stream_out(bool_out)}, 2};
                              },
                              "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
                    DeathCase{"OutputNotBool", standard::All::process,
                              [] {
                                  return Stage{{stream(f32_in)}, {stream_out(f32_out)}, 2};
                              },
                              "expected bool, got f32"},
                    DeathCase{"EventOutputOfFold", standard::All::process,
                              [] {
                                  // The reverse of the case above: dense input, but an output that
                                  // has no flat slice to write to.
                                  return Stage{{stream(bool_in)}, {bool_buffer.view()}, 2};
                              },
                              "typecheck-unreachable: Event has no flat mutable slice view"},
                    DeathCase{"NotEventsIntoDense", standard::Not::process,
                              [] {
                                  // Not follows the timing of its input, so once the input holds
                                  // events the output must hold events too.
                                  return Stage{{bool_events.view()}, {stream_out(bool_out)}, 2};
                              },
                              "expected an event-timed port"},
                    DeathCase{"NotEventsIntoF32Buffer", standard::Not::process,
                              [] {
                                  // Both sides are two lanes wide, so only the element type of the
                                  // output can cause the stop.
                                  return Stage{{f32_events.view()}, {f32_buffer.view()}, 2};
                              },
                              "expected bool, got f32"},
                    DeathCase{"NotEventWidths", standard::Not::process,
                              [] {
                                  // The element type is right this time, but two lanes per event
                                  // do not fit a payload of one.
                                  return Stage{{f32_events.view()}, {bool_buffer.view()}, 2};
                              },
                              "extend_mapped: a source of width 2 for a payload of width 1"},
                    DeathCase{"NotWithoutInput", standard::Not::process,
                              [] {
                                  // A fold over nothing has a value, but Not needs its one operand
                                  // and looks it up at index 0.
                                  return Stage{{}, {stream_out(bool_out)}, 2};
                              },
                              "index 0 out of range for 0 elements"},
                    DeathCase{"NoOutput", standard::All::process,
                              [] {
                                  // Same message as above, this time from the lookup of the
                                  // output.
                                  return Stage{{stream(bool_in)}, {}, 2};
                              },
                              "index 0 out of range for 0 elements"}),
    [](const testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

} // namespace std_logic_test
