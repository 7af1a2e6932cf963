// The execution plan: which stages it settles, planned stages against the processors' kernels and the
// interpreter's memory, copy, cast and control stages over awkward values of every number type, and the
// stages whose views at run time are not what the plan expects, which the interpreter runs with its own
// errors.

#include "base/testing/alloc_counter.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_test
{

// Turns a kind known at run time into a Processor by folding over Kinds, since in_place_index
// needs its index at compile time. The entry equal to kind constructs that payload alternative
// with no arguments, and the comma with 0 gives both branches of the conditional the type int. If
// kind is not among Kinds, no branch assigns and the result stays null.
template <std::size_t... Kinds> std::shared_ptr<const Processor> processor_of(std::size_t kind)
{
    std::shared_ptr<const Processor> made;
    ((kind == Kinds
      ? (made = std::make_shared<const Processor>(Processor::Payload(std::in_place_index<Kinds>))),
      0 : 0),
     ...);
    return made;
}

// The arithmetic kinds (Add 11, Div 16, Mul 22, Pow 24, Sub 28, Min 37, Max 38), the truth kinds (All 6,
// None 7, Any 8, Not 9) and the comparisons (Equal 31 to GreaterOrEqual 36).
std::shared_ptr<const Processor> kind_processor(std::size_t kind)
{
    // A kind must stand in this list as well as in the loops of the tests: for one that is
    // missing, the fold makes nothing and returns null.
    std::shared_ptr<const Processor> made =
        processor_of<6, 7, 8, 9, 11, 16, 22, 24, 28, 31, 32, 33, 34, 35, 36, 37, 38>(kind);
    // An EXPECT, because the fatal ASSERT macros return without a value and so cannot be used in a
    // function that returns a pointer. After a failure here the null processor still reaches the
    // caller.
    EXPECT_NE(made, nullptr) << "kind " << kind;
    return made;
}

// Leaving out the width and giving a width of one both describe a single element to the plan: the
// Min row with width 1 is settled as a scalar just like the rows without a width. A width of 2 is
// not.
PortType uniform(PrimitiveType element, std::optional<std::uint16_t> width = std::nullopt)
{
    return atom(element, Timing::uniform, width);
}

// The pipeline is the program's sole one, so callers find it at PipelineIndex{0}, and
// PipelineIndex{1} is already out of range, which the first test uses. The argument is taken by
// value and callers move theirs in.
Program one_pipeline(HandPipeline pipeline)
{
    HandProgram p;
    p.add(pipeline.build());
    return std::move(p).build(64);
}

// Tells which pointer of a StagePlan must be set: kernel for scalar, stream for stream, neither
// for no. The test checks both pointers for each row, so a stage settled in the wrong form fails
// too.
enum class Planned
{
    no,
    scalar,
    stream,
};

// One stage to be offered to the plan. It runs after a Copy that puts input 0, an F32, into
// register 0, so reg(0) in a stage is that copy.
struct PlanRow
{
    std::string name;
    Stage stage;
    Planned planned;
};

// Checks the decision alone: the plan is built from each row's program, but no pipeline runs.
// Whether a settled stage computes the right result is left to the tests that compare it with the
// interpreter.
TEST(ExecutionPlan, SettlesArithmeticComparisonsAndTruthOfUniformScalarsAndStreamsOnly)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType flag = uniform(PrimitiveType::bool_);
    // Constants and inputs count by their declared type and width, so an I32 constant in an F32
    // Add is refused. A register does not rule a stage out by what was copied into it: Sub in I32
    // and Not are settled although register 0 holds an F32. Beyond two operands the kind and type
    // matter as well: Add of three I64 constants is settled, Add of three F32 inputs and Sub of
    // three I32 constants are not.
    const std::vector<PlanRow> rows = {
        {"Add of a register and a constant",
         process(kind_processor(11), {reg(0), constant<float>({2.0f})}, registers({1}), {f32}),
         Planned::scalar},
        {"Add of two inputs", process(kind_processor(11), {input(0), input(1)}, registers({1}), {f32}),
         Planned::scalar},
        {"Sub in I32",
         process(kind_processor(28), {reg(0), constant<std::int32_t>({3})}, registers({1}), {i32}),
         Planned::scalar},
        {"Div in F64",
         process(kind_processor(16), {constant<double>({1.0}), constant<double>({3.0})}, registers({1}),
                 {uniform(PrimitiveType::f64)}),
         Planned::scalar},
        {"Min with a width of one",
         process(kind_processor(37), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::f32, 1)}),
         Planned::scalar},
        {"Pow, a kind without a direct kernel",
         process(kind_processor(24), {reg(0), input(0)}, registers({1}), {f32}), Planned::no},
        {"Add of three inputs",
         process(kind_processor(11), {reg(0), input(0), input(1)}, registers({1}), {f32}), Planned::no},
        {"a stream output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::stream)}),
         Planned::stream},
        {"a stream of two channels in I64",
         process(kind_processor(28), {reg(0), constant<std::int64_t>({2})}, registers({1}),
                 {atom(PrimitiveType::i64, Timing::stream, 2)}),
         Planned::stream},
        {"a stream of Pow",
         process(kind_processor(24), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::stream)}),
         Planned::no},
        {"an event output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::event)}),
         Planned::no},
        {"two channels",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::f32, 2)}),
         Planned::no},
        {"a Bool output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::bool_)}),
         Planned::no},
        {"a constant of two channels",
         process(kind_processor(11), {reg(0), constant<float>({1.0f, 2.0f})}, registers({1}), {f32}),
         Planned::no},
        {"a constant of another type",
         process(kind_processor(11), {reg(0), constant<std::int32_t>({1})}, registers({1}), {f32}),
         Planned::no},
        {"a segment length operand",
         process(kind_processor(11), {constant<std::int32_t>({1}), segment_length()}, registers({1}), {i32}),
         Planned::scalar},
        {"a segment length operand of another type",
         process(kind_processor(11), {constant<float>({1.0f}), segment_length()}, registers({1}), {f32}),
         Planned::no},
        {"two outputs", process(kind_processor(11), {reg(0), input(0)}, registers({1, 2}), {f32, f32}),
         Planned::no},
        {"a stateful stage", process(kind_processor(11), {reg(0), input(0)}, registers({1}), {f32}, 0),
         Planned::no},
        {"Equal of a copied register and an input",
         process(kind_processor(31), {reg(0), input(1)}, registers({1}), {flag}), Planned::scalar},
        {"LessThan of an input and an I32 constant",
         process(kind_processor(33), {input(0), constant<std::int32_t>({3})}, registers({1}), {flag}),
         Planned::no},
        {"GreaterOrEqual of two F64 constants",
         process(kind_processor(36), {constant<double>({1.0}), constant<double>({3.0})}, registers({1}),
                 {flag}),
         Planned::scalar},
        {"NotEqual into an F32", process(kind_processor(32), {reg(0), input(1)}, registers({1}), {f32}),
         Planned::no},
        {"Equal of three inputs",
         process(kind_processor(31), {reg(0), input(0), input(1)}, registers({1}), {flag}), Planned::no},
        {"Equal into a stream",
         process(kind_processor(31), {reg(0), input(1)}, registers({1}),
                 {atom(PrimitiveType::bool_, Timing::stream)}),
         Planned::no},
        {"Equal of Bool constants",
         process(kind_processor(31), {constant<bool>({true}), constant<bool>({false})}, registers({1}),
                 {flag}),
         Planned::no},
        {"All of an F32 input and a Bool constant",
         process(kind_processor(6), {input(0), constant<bool>({true})}, registers({1}), {flag}), Planned::no},
        {"Any of two Bool constants",
         process(kind_processor(8), {constant<bool>({true}), constant<bool>({false})}, registers({1}),
                 {flag}),
         Planned::scalar},
        {"None of two inputs", process(kind_processor(7), {input(0), input(1)}, registers({1}), {flag}),
         Planned::scalar},
        {"All of an I32 constant and a register",
         process(kind_processor(6), {constant<std::int32_t>({1}), reg(0)}, registers({1}), {flag}),
         Planned::no},
        {"Not of a register", process(kind_processor(9), {reg(0)}, registers({1}), {flag}), Planned::scalar},
        {"Not of a Bool constant",
         process(kind_processor(9), {constant<bool>({false})}, registers({1}), {flag}), Planned::scalar},
        {"Not of two channels",
         process(kind_processor(9), {reg(0)}, registers({1}), {uniform(PrimitiveType::bool_, 2)}),
         Planned::no},
        {"Not of an I64 constant",
         process(kind_processor(9), {constant<std::int64_t>({0})}, registers({1}), {flag}), Planned::no},
        {"Sub of one input", process(kind_processor(28), {input(0)}, registers({1}), {f32}), Planned::no},
        {"Max of four I32 operands",
         process(kind_processor(38),
                 {constant<std::int32_t>({1}), segment_length(), constant<std::int32_t>({2}),
                  constant<std::int32_t>({-3})},
                 registers({1}), {i32}),
         Planned::scalar},
        {"Add of three I64 constants",
         process(kind_processor(11),
                 {constant<std::int64_t>({1}), constant<std::int64_t>({2}), constant<std::int64_t>({3})},
                 registers({1}), {uniform(PrimitiveType::i64)}),
         Planned::scalar},
        {"Sub of three I32 constants",
         process(kind_processor(28),
                 {constant<std::int32_t>({1}), constant<std::int32_t>({2}), constant<std::int32_t>({3})},
                 registers({1}), {i32}),
         Planned::no},
        {"Max of three I32 with a constant of two channels",
         process(kind_processor(38),
                 {constant<std::int32_t>({1}), constant<std::int32_t>({2}), constant<std::int32_t>({3, 4})},
                 registers({1}), {i32}),
         Planned::no},
        {"Any of three Bool constants",
         process(kind_processor(8),
                 {constant<bool>({false}), constant<bool>({false}), constant<bool>({true})}, registers({1}),
                 {flag}),
         Planned::scalar},
        {"All of three F32 inputs",
         process(kind_processor(6), {input(0), input(1), input(0)}, registers({1}), {flag}), Planned::no},
        {"None of three Bool constants",
         process(kind_processor(7),
                 {constant<bool>({false}), constant<bool>({false}), constant<bool>({true})}, registers({1}),
                 {flag}),
         Planned::no},
        {"All of a Bool and two I32 constants",
         process(kind_processor(6),
                 {constant<bool>({true}), constant<std::int32_t>({1}), constant<std::int32_t>({1})},
                 registers({1}), {flag}),
         Planned::no},
    };
    for (const PlanRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline pipeline;
        // The order fixes the indices used below: the Copy is stage 0, the row's stage is 1 and
        // the Return is 2. A Copy of an input and a Return are not planned, so the count of
        // planned stages is 1 or 0 by the row's stage alone.
        pipeline.inputs({f32, f32}).stage(copy(input(0), 0)).stage(row.stage).stage(ret());
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        EXPECT_EQ(plan.planned_stages(), row.planned != Planned::no ? 1u : 0u);
        std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        // Fatal, because the next checks index into the span. An empty span is also how the plan
        // answers for a program or pipeline it does not serve.
        ASSERT_EQ(stages.size(), 3u);
        // Comparing each pointer with one expected value covers the negative case as well: for a
        // stream row kernel must be null, and for a refused row both must be.
        EXPECT_EQ(stages[1].kernel != nullptr, row.planned == Planned::scalar);
        EXPECT_EQ(stages[1].stream != nullptr, row.planned == Planned::stream);
        EXPECT_TRUE(plan.stages(program, PipelineIndex{1}).empty());
        // The copy has the same pipelines and stages, so the empty answer shows that the plan is
        // tied to the program object and not to its contents. A Program that is copied needs a
        // plan of its own.
        const Program copied = program;
        EXPECT_TRUE(plan.stages(copied, PipelineIndex{0}).empty()) << "a plan serves only its own program";
    }
}

// Awkward values of T as bit patterns: signed zeros, infinities, NaNs with payloads, denormals, extremes.
template <class T> std::vector<T> awkward()
{
    // The positions matter to the callers, which pick constants by index: check_kind takes entries
    // 2 and 5, which are 1 and minus infinity for floats, and -1 and the minimum for integers.
    // check_fold takes entry 3, which is 7 for integers. Bool has just two entries, so both
    // callers test the size first. Reordering the lists changes which constants are covered.
    if constexpr (std::is_floating_point_v<T>)
        return {T(0),
                -T(0),
                T(1),
                T(-3.25),
                std::numeric_limits<T>::infinity(),
                -std::numeric_limits<T>::infinity(),
                std::numeric_limits<T>::quiet_NaN(),
                -std::numeric_limits<T>::quiet_NaN(),
                std::numeric_limits<T>::denorm_min(),
                std::numeric_limits<T>::max()};
    else if constexpr (std::is_same_v<T, bool>)
        return {false, true};
    else
        return {T(0), T(1), T(-1), T(7), T(-7), std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

// Three planned stages of `kind` into Out: two inputs, a register and a constant, a constant and an input (a
// kind of one input reads the first input, the constant, the second input); their outputs from the plan
// against the interpreter's for every pair of awkward values. A Bool output is checked under both pairs of
// sentinels, so that an output one run leaves unwritten shows whatever the result.
template <class T, class Out = T> void check_kind(std::size_t kind, bool one_input = false)
{
    const PrimitiveType element = tarnel::data_type::primitive_type_of<T>;
    const PortType port = uniform(element);
    const PortType out_port = uniform(tarnel::data_type::primitive_type_of<Out>);
    const std::vector<T> values = awkward<T>();
    // A register of the stage's own type for arithmetic, a copy of the first input for a Bool output.
    const std::uint64_t operand_register = std::is_same_v<T, Out> ? 0 : 3;
    // The constant is part of the program, so each choice needs a new program and plan. Two
    // constants are enough for the number types; Bool, with a list of two, goes through false and
    // true. The loop variable is a copy because a vector of bool yields proxies, not references.
    for (T constant_value : values.size() > 5 ? std::vector<T>{values[2], values[5]} : values)
    {
        HandPipeline pipeline;
        pipeline.inputs({port, port}).outputs({out_port, out_port, out_port});
        // Both shapes hold exactly three planned stages writing registers 0, 1 and 2, so the rest
        // of the function need not know which was built. The leading Copy of the second shape
        // reads an input, so it adds nothing to the count. When T and Out are the same type, the
        // second stage reads register 0, the result the first has just produced, so a value also
        // passes from one planned stage to the next.
        if (one_input)
            pipeline.stage(process(kind_processor(kind), {input(0)}, registers({0}), {out_port}))
                .stage(process(kind_processor(kind), {constant<T>({constant_value})}, registers({1}),
                               {out_port}))
                .stage(process(kind_processor(kind), {input(1)}, registers({2}), {out_port}));
        else
            pipeline.stage(copy(input(0), 3))
                .stage(process(kind_processor(kind), {input(0), input(1)}, registers({0}), {out_port}))
                .stage(process(kind_processor(kind), {reg(operand_register), constant<T>({constant_value})},
                               registers({1}), {out_port}))
                .stage(process(kind_processor(kind), {constant<T>({constant_value}), input(1)},
                               registers({2}), {out_port}));
        pipeline.stage(ret({reg(0), reg(1), reg(2)}));
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        // Without this the comparison could prove nothing: had the plan settled no stage, both
        // runners would interpret the pipeline and agree trivially.
        ASSERT_EQ(plan.planned_stages(), 3u);
        // One state can serve both runners because the pipeline declares no memories, so neither
        // run leaves anything behind for the other.
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun planned_run;
        MachineRun plain_run;
        // The sole difference between the two runners. Program, state and input views are shared,
        // so any difference in the results comes from the plan.
        planned_run.context.plan = &plan;
        // Kept for the last run's views, which the allocation check below runs again.
        std::array<T, 1> left{}, right{};
        std::array<Out, 3> planned_out{}, plain_out{};
        // For a Bool the sentinel can equal the right answer. Say the result is true and the
        // planned run writes nothing: under the pair 1 and 0 the planned output is still 1 and
        // matches, but under 0 and 1 it is 0 against 1 and the test fails. For numbers 11 and 13
        // differ from each other, so outputs left alone by both runs show too.
        const std::vector<std::pair<Out, Out>> sentinels =
            std::is_same_v<Out, bool> ? std::vector<std::pair<Out, Out>>{{Out(0), Out(1)}, {Out(1), Out(0)}}
                                      : std::vector<std::pair<Out, Out>>{{Out(11), Out(13)}};
        // Every ordered pair is run, so each awkward value stands on both sides of kinds such as
        // Sub and Div, where the order counts.
        for (T a : values)
            for (T b : values)
                for (const auto& [planned_sentinel, plain_sentinel] : sentinels)
                {
                    left[0] = a;
                    right[0] = b;
                    // Unlike sentinels, so that an output one run leaves unwritten shows.
                    planned_out.fill(planned_sentinel);
                    plain_out.fill(plain_sentinel);
                    // Runs one block and writes to the array given. The inputs are views of left
                    // and right, so those must be set before the call. Each output is a
                    // one-element slice of out, which is the shape a planned scalar stage expects.
                    auto run = [&](MachineRun& runner, std::array<Out, 3>& out)
                    {
                        std::vector<io::DataMut> outputs;
                        for (std::size_t o = 0; o < out.size(); ++o)
                            outputs.push_back(io::DataMut::uniform(
                                io::ElementSliceMut::of(std::span<Out>(out).subspan(o, 1))));
                        return runner.run(
                            program, PipelineIndex{0}, state,
                            {io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(left))),
                             io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(right)))},
                            std::move(outputs), 0, 4);
                    };
                    // Fatal for both runs: after a failed run the outputs may still hold their
                    // unlike sentinels, and the comparison below would report a misleading
                    // difference.
                    ASSERT_TRUE(run(plain_run, plain_out).ok());
                    ASSERT_TRUE(run(planned_run, planned_out).ok());
                    // Bit patterns are compared because a NaN is unequal to itself and 0.0 equals
                    // -0.0. Comparing values would report equal NaNs as failures and would miss a
                    // lost sign of zero.
                    EXPECT_EQ(bits_of(planned_out), bits_of(plain_out))
                        << "inputs " << bits_of(left)[0] << " and " << bits_of(right)[0];
                    // The stage index in the context is what a caller sees after a run, so the
                    // plan has to leave it where the interpreter does.
                    EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
                }
        // The planned path takes nothing from the general heap.
        vessik_testing::ScopedForbidAllocation forbid;
        // run_prepared goes again over the views set up by the last run, which avoids building the
        // argument vectors that would themselves allocate. The guard is the last local declared,
        // so it is destroyed first, before the program, plan and runners are torn down and before
        // the next constant's program is built.
        EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, state, 0, 4).ok());
    }
}

TEST(ExecutionPlan, PlannedStagesComputeAsTheirKernels)
{
    // For the integer types the awkward pairs include a division by 0 and the minimum divided by
    // -1, both undefined in plain C++. check_kind demands that both runs finish without error and
    // agree, so a direct kernel needs the same defined result as the processor for these pairs,
    // and likewise for sums and products that overflow.
    for (std::size_t kind : {11u, 22u, 37u, 38u, 28u, 16u})
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        check_kind<std::int32_t>(kind);
        check_kind<std::int64_t>(kind);
        check_kind<float>(kind);
        check_kind<double>(kind);
    }
    // The comparisons, NaNs and signed zeros included.
    for (std::size_t kind : {31u, 32u, 33u, 34u, 35u, 36u})
    {
        // T and Out differ here, so check_kind takes the register operand from register 3, the
        // copy of the first input, and runs both pairs of Bool sentinels. There is no Bool
        // instance because the plan refuses Equal of Bool operands.
        SCOPED_TRACE(testing::Message() << "comparison kind " << kind);
        check_kind<std::int32_t, bool>(kind);
        check_kind<std::int64_t, bool>(kind);
        check_kind<float, bool>(kind);
        check_kind<double, bool>(kind);
    }
    // The truth folds and Not over Bool and F32, where ±0.0 is false and a NaN true.
    for (std::size_t kind : {6u, 7u, 8u, 9u})
    {
        SCOPED_TRACE(testing::Message() << "truth kind " << kind);
        // Kind 9, Not, takes one operand, so it needs the one-input shape of the pipeline; the
        // three folds get two operands.
        check_kind<bool, bool>(kind, kind == 9);
        check_kind<float, bool>(kind, kind == 9);
    }
}

// Two planned stages of `kind` over more inputs: three inputs, and four operands (a register, a constant and
// the inputs again); their outputs from the plan against the interpreter's for every triple of awkward
// values, then the same stages over a third input of two channels or none, which the plan leaves to the
// interpreter with its result or error.
template <class T, class Out = T> void check_fold(std::size_t kind)
{
    const PortType port = uniform(tarnel::data_type::primitive_type_of<T>);
    const PortType out_port = uniform(tarnel::data_type::primitive_type_of<Out>);
    const std::vector<T> values = awkward<T>();
    // Entry 3 is 7 for the integer types. Bool has two values, so it falls back to entry 1, which
    // is true.
    const T constant_value = values[values.size() > 2 ? 3 : 1];
    HandPipeline pipeline;
    // Register 2 is filled from input 1 by the first stage, so the fold over four operands mixes a
    // register, a constant and two inputs. The Copy reads an input and is the interpreter's, which
    // leaves the two folds at stages 1 and 2.
    pipeline.inputs({port, port, port})
        .outputs({out_port, out_port})
        .stage(copy(input(1), 2))
        .stage(process(kind_processor(kind), {input(0), input(1), input(2)}, registers({0}), {out_port}))
        .stage(process(kind_processor(kind), {reg(2), constant<T>({constant_value}), input(2), input(0)},
                       registers({1}), {out_port}))
        .stage(ret({reg(0), reg(1)}));
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    ASSERT_EQ(stages.size(), 4u);
    // Both folds must be settled by the plan, or the comparison would set the interpreter against
    // itself. The later runs with an unsuitable third input rely on it too: they are about a
    // settled stage that cannot use its kernel.
    ASSERT_NE(stages[1].kernel, nullptr);
    ASSERT_NE(stages[2].kernel, nullptr);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    MachineRun plain_run;
    planned_run.context.plan = &plan;
    std::array<T, 1> first{}, second{}, third{};
    // Two zero elements, passed as a third input twice as wide as its port declares. It is a named
    // local because the view handed to the run refers to its storage.
    const std::array<T, 2> wide{};
    std::array<Out, 2> planned_out{}, plain_out{};
    // third_form picks the third input: 0 gives the one-element value, 1 the view of two channels,
    // and 2 leaves it out, so that two views are passed to a pipeline that declares three inputs.
    auto run = [&](MachineRun& runner, std::array<Out, 2>& out, std::size_t third_form)
    {
        std::vector<io::DataMut> outputs;
        for (std::size_t o = 0; o < out.size(); ++o)
            outputs.push_back(
                io::DataMut::uniform(io::ElementSliceMut::of(std::span<Out>(out).subspan(o, 1))));
        std::vector<io::DataRef> inputs = {
            io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(first))),
            io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(second)))};
        if (third_form == 0)
            inputs.push_back(io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(third))));
        else if (third_form == 1)
            inputs.push_back(io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(wide))));
        return runner.run(program, PipelineIndex{0}, state, std::move(inputs), std::move(outputs), 0, 4);
    };
    // For an integer type this is 7 * 7 * 7 = 343 triples, each run under both sentinel settings.
    // For Bool it is 8 triples, again under both, because there the sentinel may equal the right
    // result.
    for (T a : values)
        for (T b : values)
            for (T c : values)
                for (bool planned_sentinel : {false, true})
                {
                    first[0] = a;
                    second[0] = b;
                    third[0] = c;
                    // Unlike sentinels, so that an output one run leaves unwritten shows.
                    planned_out.fill(Out(planned_sentinel));
                    plain_out.fill(Out(!planned_sentinel));
                    ASSERT_TRUE(run(plain_run, plain_out, 0).ok());
                    ASSERT_TRUE(run(planned_run, planned_out, 0).ok());
                    EXPECT_EQ(bits_of(planned_out), bits_of(plain_out))
                        << "inputs " << bits_of(first)[0] << ", " << bits_of(second)[0] << " and "
                        << bits_of(third)[0];
                }
    {
        // The planned path takes nothing from the general heap.
        vessik_testing::ScopedForbidAllocation forbid;
        // The braces end the guard here on purpose: the runs below build new vectors of views,
        // which allocate.
        EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, state, 0, 4).ok());
    }
    // The plan was settled from the declared ports, which have not changed; what differs is the
    // view met at run time. Each of these runs must end as the interpreter alone would end it,
    // whether with a result or an error.
    for (std::size_t third_form : {1u, 2u})
    {
        SCOPED_TRACE(third_form == 1 ? "a third input of two channels" : "no third input");
        planned_out.fill(Out(0));
        plain_out.fill(Out(1));
        auto plain = run(plain_run, plain_out, third_form);
        auto planned = run(planned_run, planned_out, third_form);
        // The outcome must agree first, since it decides what can be compared: outputs after
        // success, the error's text after failure. The two outputs start unlike, so they are not
        // compared when the runs fail.
        ASSERT_EQ(planned.ok(), plain.ok());
        if (plain.ok())
            EXPECT_EQ(bits_of(planned_out), bits_of(plain_out));
        else
            EXPECT_EQ(debug_text(planned.error()), debug_text(plain.error()));
        EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
    }
}

TEST(ExecutionPlan, PlannedStagesOfMoreInputsComputeAsTheirKernels)
{
    // Integers alone, and without Sub and Div: the plan does not settle an F32 Add of three inputs
    // or a Sub of three operands, and check_fold requires a kernel for both of its stages.
    for (std::size_t kind : {11u, 22u, 37u, 38u})
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        check_fold<std::int32_t>(kind);
        check_fold<std::int64_t>(kind);
    }
    // None is left out because the plan does not settle it over three operands, though it does
    // over two.
    for (std::size_t kind : {6u, 8u})
    {
        SCOPED_TRACE(testing::Message() << "truth kind " << kind);
        check_fold<bool, bool>(kind);
    }
}

// One run of the event pipeline. event_list is handed to the runner as the room for events: the
// pipeline has three EmitEvent stages, so 8 is more than enough, 2 is one short and 0 has room for
// none.
struct EmitRow
{
    std::string name;
    std::vector<io::DataRef> inputs;
    std::size_t event_list;
};

// A code and payload of each event, its stage, pipeline, segment and call sites, and the events dropped.
std::string describe_events(const RunContext& context)
{
    // Flattens the events to one string, so that a single comparison covers their number, order
    // and contents, and a failure prints both lists.
    std::ostringstream out;
    for (std::size_t e = 0; e < context.emitted_events.size(); ++e)
    {
        const EmittedEvent& event = context.emitted_events[e];
        out << event.code << " at " << event.stage << " of " << event.pipeline.value << " ["
            << event.segment.start << ", " << event.segment.end << ") sites " << event.call_sites.size();
        if (event.payload)
        {
            // Null when the payload is not uniform. The text then says so instead of reading
            // values, so the two runs can still be compared.
            const io::ElementSlice* values = event.payload->uniform_values();
            if (values == nullptr)
                out << " payload not uniform";
            else
            {
                out << " payload " << static_cast<int>(values->element_type()) << ':';
                const auto* bytes = static_cast<const unsigned char*>(values->data());
                // The payload is printed byte by byte, which works for any element type and keeps
                // differences that printed numbers would hide. The F32 -0.5 appears on a
                // little-endian machine as 0 0 0 191. The cast to int makes each byte print as a
                // number rather than as a character.
                for (std::size_t b = 0;
                     b < values->size() * tarnel::data_type::element_size(values->element_type()); ++b)
                    out << ' ' << static_cast<int>(bytes[b]);
            }
        }
        out << '\n';
    }
    // Written even when nothing was dropped, so a run that loses an event differs from one that
    // never emitted it.
    out << "dropped " << context.events_dropped;
    return out.str();
}

// EmitEvents of a constant code with an F32 register payload, an input code without one, and a constant code
// with an F64 constant payload: the same events, in order, and the same drops and errors from the plan as
// from the interpreter, over one-element views, a payload of two channels, a missing code and a full list.
TEST(ExecutionPlan, PlannedEventsAreTheInterpretersEvents)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const PortType i32 = uniform(PrimitiveType::i32);
    HandPipeline pipeline;
    pipeline.inputs({f32, i32})
        .stage(copy(input(0), 0))
        .stage(Stage::EmitEvent{constant<std::int32_t>({5}), reg(0), {}})
        .stage(Stage::EmitEvent{input(1), std::nullopt, {}})
        .stage(Stage::EmitEvent{constant<std::int32_t>({-7}), constant<double>({0.25}), {}})
        .stage(ret());
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    ASSERT_EQ(stages.size(), 5u);
    // Stages 1 to 3 are the EmitEvents; the Copy before them and the Return after them are not
    // planned. The stage whose code is an input is settled as well, because its port declares an
    // I32.
    for (std::size_t s = 1; s < 4; ++s)
        EXPECT_EQ(stages[s].action, PlannedAction::emit) << "stage " << s;
    // The rows hold views of these vectors, so the vectors must outlive the loop. For the same
    // reason f32_view must be given a named vector and not a temporary.
    const std::vector<float> one{-0.5f}, pair{1.0f, 2.0f};
    const std::vector<std::int32_t> code{42};
    auto f32_view = [](const std::vector<float>& values)
    { return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(values))); };
    const io::DataRef code_view =
        io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(code)));
    const std::vector<EmitRow> rows = {
        {"one-element views", {f32_view(one), code_view}, 8},
        {"a payload of two channels", {f32_view(pair), code_view}, 8},
        {"a missing code", {f32_view(one)}, 8},
        {"a list with room for two", {f32_view(one), code_view}, 2},
        {"a full list", {f32_view(one), code_view}, 0},
    };
    for (const EmitRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        // A new pair of runners for each row, because the room for events is fixed on construction
        // and because events from an earlier row must not appear in this one's text.
        MachineRun planned_run(row.event_list);
        MachineRun plain_run(row.event_list);
        planned_run.context.plan = &plan;
        RunResult plain = plain_run.run(program, PipelineIndex{0}, state, row.inputs, {}, 0, 4);
        RunResult planned = planned_run.run(program, PipelineIndex{0}, state, row.inputs, {}, 0, 4);
        ASSERT_EQ(planned.ok(), plain.ok());
        if (!plain.ok())
        {
            EXPECT_EQ(debug_text(planned.error()), debug_text(plain.error()));
        }
        // Checked after a failed run too, so that events emitted before the error, and the count
        // of those dropped, have to agree as well.
        EXPECT_EQ(describe_events(planned_run.context), describe_events(plain_run.context));
        EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
    }
}

// fails says what the interpreter itself is expected to do with these arguments. It keeps a row
// from passing merely because both runs broke in the same unexpected way.
struct FallbackRow
{
    std::string name;
    std::vector<io::DataRef> arguments; // the callee's inputs, passed through the root's Call
    bool fails;
};

// A root calls a pipeline whose one stage the plan settles, Sub of its two inputs into a uniform F32. The
// views below are not two one-element F32 values, so the interpreter runs the stage: the same output or the
// same error, with its call stacks and stage indices, as a run without the plan.
TEST(ExecutionPlan, StagesWithOtherViewsRunAsInterpreted)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const std::vector<float> one{5.0f}, other{-1.5f}, pair{6.0f, -1.0f}, frames{7.0f, 8.0f, 9.0f, 10.0f};
    auto uniform_view = [](const std::vector<float>& values)
    { return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(values))); };
    // Each row departs from the declared ports in number, width or timing except the last, which
    // fits them and so checks the planned path through the same Call. The views refer to the
    // vectors above.
    const std::vector<FallbackRow> rows = {
        {"a missing input", {uniform_view(one)}, true},
        {"a uniform of two channels", {uniform_view(pair), uniform_view(one)}, false},
        {"a one-channel stream",
         {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(frames)),
                              io::StreamDataShape::interleaved(1, 4)),
          uniform_view(one)},
         false},
        {"two one-element values, which the plan runs", {uniform_view(one), uniform_view(other)}, false},
    };
    for (const FallbackRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline root;
        std::vector<StageOperand> args;
        for (std::size_t i = 0; i < row.arguments.size(); ++i)
            args.push_back(input(i));
        // The root declares as many uniform F32 ports as the row has arguments, whatever the views
        // really are. The declared types therefore raise no objection when the plan is built, and
        // the mismatch appears at run time.
        root.inputs(std::vector<PortType>(args.size(), f32)).outputs({f32});
        // The 1 is the callee's index, which depends on the order of the two add calls below: root
        // first, then callee.
        root.stage(call(1, args, registers({0}), {f32}, 0)).stage(ret({reg(0)}));
        HandPipeline callee;
        callee.inputs({f32, f32})
            .outputs({f32})
            .stage(process(kind_processor(28), {input(0), input(1)}, registers({0}), {f32}))
            .stage(ret({reg(0)}));
        HandProgram p;
        p.add(root.build());
        p.add(callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        // The one planned stage is the callee's Sub. The Call and both Returns are not planned, so
        // reaching the planned stage always passes through an interpreted Call.
        ASSERT_EQ(plan.planned_stages(), 1u);

        // Makes a new state and runner each time, so neither run can influence the other. It
        // returns the outcome as text together with the last stage index, so that one comparison
        // of pairs covers both.
        auto run = [&](const ExecutionPlan* with, float& out)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = with;
            RunResult result =
                runner.run(program, PipelineIndex{0}, state, row.arguments,
                           {io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(&out, 1)))}, 0, 4);
            return std::make_pair(result.ok() ? std::string("ok") : debug_text(result.error()),
                                  runner.context.current_stage);
        };
        // The sentinels are alike here, unlike in the tests above: some rows fail before an output
        // is written, and then both outputs must still hold the same -100.
        float planned_out = -100.0f, plain_out = -100.0f;
        auto planned = run(&plan, planned_out);
        auto plain = run(nullptr, plain_out);
        EXPECT_EQ(planned, plain);
        // Pins the outcome of the run without the plan. Together with the equality above it fixes
        // the planned run too.
        EXPECT_EQ(plain.first != "ok", row.fails) << plain.first;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(planned_out), std::bit_cast<std::uint32_t>(plain_out));
    }
}

// action is the expected decision for the stage in the middle of the program, with none for a
// stage left to the interpreter.
struct ActionRow
{
    std::string name;
    Stage stage;
    PlannedAction action;
};

// After a Copy of input 0 into register 0 (an F32), the stage of each row, then a Return; memory 0 holds one
// I32, memory 1 two F32s.
TEST(ExecutionPlan, SettlesMemoryCopyCastAndControlStagesOfOneElement)
{
    // Jump targets of 2 lead to the Return, so each row is a well-formed program. What is refused
    // is more than one element, as in a Load from memory 1, or a constant of the wrong type, as in
    // a Branch on an F32. A single F32 pattern among I32 ones is enough to refuse a Switch.
    // Registers are accepted for Store, Branch and Switch even though register 0 holds an F32.
    const std::vector<ActionRow> rows = {
        {"a Load of one element", load(0, 1), PlannedAction::load},
        {"a Load of two elements", load(1, 1), PlannedAction::none},
        {"a Store of an I32 constant", store(constant<std::int32_t>({4}), 0), PlannedAction::store},
        {"a Store of a register", store(reg(0), 0), PlannedAction::store},
        {"a Store of the segment length", store(segment_length(), 0), PlannedAction::store},
        {"a Store of a constant of another type", store(constant<float>({4.0f}), 0), PlannedAction::none},
        {"a Store into two elements", store(constant<float>({1.0f, 2.0f}), 1), PlannedAction::none},
        {"a Copy of a register", copy(reg(0), 1), PlannedAction::copy},
        {"a Copy of a one-element constant", copy(constant<double>({0.5}), 1), PlannedAction::copy},
        {"a Copy of a two-element constant", copy(constant<float>({1.0f, 2.0f}), 1), PlannedAction::none},
        {"a Copy of an input", copy(input(1), 1), PlannedAction::none},
        {"a Copy of the segment length", copy(segment_length(), 1), PlannedAction::none},
        {"a Copy of a splat", copy(StageOperand::SplatConstant{Scalar::i64(-2), 3}, 1), PlannedAction::copy},
        {"a Switch on a register over I32 patterns",
         Stage::Switch{reg(0), {{Scalar::i32(1), 2}, {Scalar::i32(-1), 2}}, 2}, PlannedAction::switch_},
        {"a Switch with an F32 pattern",
         Stage::Switch{reg(0), {{Scalar::i32(1), 2}, {Scalar::f32(1.0f), 2}}, 2}, PlannedAction::none},
        {"a Switch on an I64 constant", Stage::Switch{constant<std::int64_t>({1}), {{Scalar::i32(1), 2}}, 2},
         PlannedAction::none},
        {"a Branch on a register", branch(reg(0), 2, 2), PlannedAction::branch},
        {"a Branch on a Bool constant", branch(constant<bool>({true}), 2, 2), PlannedAction::branch},
        {"a Branch on an F32 constant", branch(constant<float>({1.0f}), 2, 2), PlannedAction::none},
        {"a Jump", jump(2), PlannedAction::jump},
        {"a Cast of an F32 register to I64",
         Stage::Cast{reg(0), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::i64, std::nullopt}},
         PlannedAction::cast},
        {"a Cast of an F32 register to Bool, which has no conversion",
         Stage::Cast{reg(0), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::bool_, std::nullopt}},
         PlannedAction::none},
        {"a Cast of a Bool constant to F64",
         Stage::Cast{constant<bool>({true}), RegisterIndex(1),
                     tarnel::hir::Atom{PrimitiveType::f64, std::nullopt}},
         PlannedAction::cast},
        {"a Cast of the segment length to F32",
         Stage::Cast{segment_length(), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}},
         PlannedAction::cast},
        {"an EmitEvent of an I32 constant code",
         Stage::EmitEvent{constant<std::int32_t>({3}), std::nullopt, {}}, PlannedAction::emit},
        {"an EmitEvent of a register payload", Stage::EmitEvent{constant<std::int32_t>({3}), reg(0), {}},
         PlannedAction::emit},
        {"an EmitEvent of an F32 code", Stage::EmitEvent{constant<float>({3.0f}), std::nullopt, {}},
         PlannedAction::none},
        {"an EmitEvent of a two-element payload",
         Stage::EmitEvent{constant<std::int32_t>({3}), constant<float>({1.0f, 2.0f}), {}},
         PlannedAction::none},
        {"an EmitEvent of a payload of unknown type",
         Stage::EmitEvent{constant<std::int32_t>({3}), input(1), {}}, PlannedAction::none},
        {"a Cast of an input of unknown type",
         Stage::Cast{input(1), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}},
         PlannedAction::none},
    };
    const PortType f32 = uniform(PrimitiveType::f32);
    for (const ActionRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline pipeline;
        // Input 1 is structured and so has no single element type. The rows that read it as a
        // payload or as the source of a Cast are refused for that reason.
        pipeline.inputs({f32, PortType::structured({})})
            .memories({ElementVec::from_elements<std::int32_t>({7}),
                       ElementVec::from_elements<float>({1.0f, 2.0f})})
            .stage(copy(input(0), 0))
            .stage(row.stage)
            .stage(ret());
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        ASSERT_EQ(stages.size(), 3u);
        EXPECT_EQ(stages[1].action, row.action);
        EXPECT_EQ(stages[0].action, PlannedAction::none) << "a Copy of an input is the interpreter's";
        // The count has to follow the action: any action other than none makes the stage a planned
        // one, and the Copy and the Return around it add nothing.
        EXPECT_EQ(plan.planned_stages(), row.action != PlannedAction::none ? 1u : 0u);
    }
}

// Loads, Stores, Copies, Casts, Branches, Switches and Jumps around planned arithmetic, from the plan against
// the interpreter: outputs, memories across blocks and the context's stage index, for every pair of awkward
// F32 and I32 inputs (NaNs, infinities and extremes through the casts).
TEST(ExecutionPlan, PlannedMemoryCopyCastAndControlStagesRunAsInterpreted)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType f64 = uniform(PrimitiveType::f64);
    const PortType flag = uniform(PrimitiveType::bool_);
    auto cast = [](StageOperand source, std::uint64_t dest, PrimitiveType to) {
        return Stage::Cast{std::move(source), RegisterIndex(dest), tarnel::hir::Atom{to, std::nullopt}};
    };
    // Stage numbers are jump targets, so inserting a stage means renumbering the Branch, the Jumps
    // and the Switch. In the first block, with both inputs 0, register 0 loads 3 and register 1
    // becomes 3 + 0 = 3. 0 < 3 holds, so the Branch goes to stage 10 and register 6 gets 2.5. The
    // Switch matches 0 and register 8 gets 10. The outputs are 2.5, 3.0, 3, true, 10 and 1.5
    // throughout the stream.
    HandPipeline pipeline;
    pipeline.inputs({f32, i32})
        .outputs({f32, f64, i32, flag, i32, atom(PrimitiveType::f32, Timing::stream)})
        .memories({ElementVec::from_elements<std::int32_t>({3}), ElementVec::from_elements<bool>({false})})
        .stage(load(0, 0))                                                             // 0
        .stage(process(kind_processor(11), {reg(0), input(1)}, registers({1}), {i32})) // 1
        .stage(store(reg(1), 0))                                                       // 2
        .stage(cast(input(0), 2, PrimitiveType::i32))                                  // 3
        .stage(cast(reg(1), 3, PrimitiveType::f64))                                    // 4
        .stage(cast(reg(2), 7, PrimitiveType::f32))                                    // 5
        .stage(process(kind_processor(33), {reg(2), reg(1)}, registers({4}), {flag}))  // 6
        .stage(store(reg(4), 1))                                                       // 7
        .stage(load(1, 5))                                                             // 8
        .stage(branch(reg(5), 10, 12))                                                 // 9
        .stage(copy(constant<float>({2.5f}), 6))                                       // 10
        .stage(jump(13))                                                               // 11
        .stage(copy(reg(7), 6))                                                        // 12
        .stage(Stage::Switch{reg(2), {{Scalar::i32(0), 14}, {Scalar::i32(1), 16}, {Scalar::i32(-3), 16}}, 18})
        .stage(copy(constant<std::int32_t>({10}), 8))                      // 14
        .stage(jump(19))                                                   // 15
        .stage(copy(constant<std::int32_t>({20}), 8))                      // 16
        .stage(jump(19))                                                   // 17
        .stage(copy(reg(1), 8))                                            // 18
        .stage(copy(StageOperand::SplatConstant{Scalar::f32(1.5f), 1}, 9)) // 19
        .stage(ret({reg(6), reg(3), reg(0), reg(5), reg(8), reg(9)}));     // 20
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    // Stages 0 to 19 are all planned and only the Return is not. If a change to the pipeline left
    // one of them to the interpreter, that stage would silently drop out of the comparison; this
    // count catches it.
    ASSERT_EQ(plan.planned_stages(), 20u);
    // Each runner needs its own state, because stage 2 stores into memory 0 what stage 0 of the
    // next block loads. With a shared state the second run would start from the sum the first had
    // stored.
    RunState planned_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    RunState plain_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    MachineRun plain_run;
    planned_run.context.plan = &plan;
    std::array<float, 1> left{};
    std::array<std::int32_t, 1> right{};
    // The members follow the order of the Return's registers and of the declared outputs. splat
    // has four elements because its view is declared as one channel of four frames.
    struct Outputs
    {
        std::array<float, 1> value{};
        std::array<double, 1> widened{};
        std::array<std::int32_t, 1> loaded{};
        std::array<bool, 1> taken{};
        std::array<std::int32_t, 1> switched{};
        std::array<float, 4> splat{};
    };
    auto run = [&](MachineRun& runner, RunState& state, Outputs& out)
    {
        return runner.run(
            program, PipelineIndex{0}, state,
            {io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(left))),
             io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(right)))},
            {io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(out.value))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<double>(out.widened))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.loaded))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(out.taken))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.switched))),
             io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out.splat)),
                                 io::StreamDataShape::interleaved(1, 4))},
            0, 4);
    };
    // Kept for the last run's views, which the allocation check below runs again.
    Outputs planned_out, plain_out;
    // The states are not reset between pairs, so the value in memory 0 carries on from block to
    // block. With the second input 0 and then 1, it goes from 3 to 3 and then to 4. A wrong Store
    // therefore also spoils the blocks after it.
    for (float a : awkward<float>())
        for (std::int32_t b : awkward<std::int32_t>())
        {
            SCOPED_TRACE(testing::Message() << "inputs " << bits_of(std::array{a})[0] << " and " << b);
            left[0] = a;
            right[0] = b;
            // Unlike sentinels, so that an output one run leaves unwritten shows.
            planned_out.value[0] = 11.0f;
            plain_out.value[0] = 13.0f;
            ASSERT_TRUE(run(plain_run, plain_state, plain_out).ok());
            ASSERT_TRUE(run(planned_run, planned_state, planned_out).ok());
            EXPECT_EQ(bits_of(planned_out.value), bits_of(plain_out.value));
            EXPECT_EQ(bits_of(planned_out.widened), bits_of(plain_out.widened));
            EXPECT_EQ(planned_out.loaded, plain_out.loaded);
            EXPECT_EQ(planned_out.taken, plain_out.taken);
            EXPECT_EQ(planned_out.switched, plain_out.switched);
            EXPECT_EQ(bits_of(planned_out.splat), bits_of(plain_out.splat));
            // The memories are compared after each block, so a wrong Store is reported at the pair
            // that caused it, not when a later Load brings it to an output.
            EXPECT_EQ(planned_state.memories, plain_state.memories);
            EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
        }
    // The planned path takes nothing from the general heap.
    vessik_testing::ScopedForbidAllocation forbid;
    // This runs one more block and so moves the planned state's memories on by one step. It has to
    // stay last, after the final comparison with the plain state.
    EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, planned_state, 0, 4).ok());
}

// result is matched as a prefix: the whole number for a run that succeeds, the leading error name
// for one that fails.
struct ControlRow
{
    std::string name;
    Stage control; // on input 0: to stage 1 for the output 1, to stage 3 for the output 2
    PortType port; // input 0's declared type
    std::vector<io::DataRef> inputs;
    std::string result; // the output, or that the run fails
};

// A planned Branch or Switch on an input whose view is not one element of its type at run time: the
// interpreter runs it, with the same output or error as a run without the plan.
TEST(ExecutionPlan, BranchesAndSwitchesOnOtherViewsRunAsInterpreted)
{
    const std::vector<float> number{1.0f};
    // Arrays rather than vectors, because a vector of bool does not store plain bools and cannot
    // be viewed as a span of them.
    const std::array<bool, 1> yes{true};
    const std::array<bool, 1> no{false};
    const std::array<std::int32_t, 1> five{5};
    const std::array<std::int32_t, 1> seven{7};
    const std::array<std::int64_t, 1> wide_five{5};
    // Takes the element type from the container, so the view has the type of its data even where
    // the port declares another. The view refers to the container, which therefore has to be a
    // named object that outlives the rows.
    auto view = [](const auto& value)
    {
        using T = typename std::remove_cvref_t<decltype(value)>::value_type;
        return io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(value)));
    };
    const PortType flag = uniform(PrimitiveType::bool_);
    const PortType i32 = uniform(PrimitiveType::i32);
    const Stage branch_stage = branch(input(0), 1, 3);
    const Stage switch_stage = Stage::Switch{input(0), {{Scalar::i32(5), 1}}, 3};
    // The port of each row suits its stage, so the plan settles it; the views alone are wrong. The
    // I64 row holds 5, the very value of the pattern, and still fails: the Switch goes by the
    // element type and does not convert. The input 7 matches no pattern and takes the default to
    // stage 3.
    const std::vector<ControlRow> rows = {
        {"a Branch on true", branch_stage, flag, {view(yes)}, "1"},
        {"a Branch on false", branch_stage, flag, {view(no)}, "2"},
        {"a Branch on an F32", branch_stage, flag, {view(number)}, "PipelineFailed"},
        {"a Branch on a missing input", branch_stage, flag, {}, "PipelineFailed"},
        {"a Switch on a matching I32", switch_stage, i32, {view(five)}, "1"},
        {"a Switch on another I32", switch_stage, i32, {view(seven)}, "2"},
        {"a Switch on an I64 of the pattern's value", switch_stage, i32, {view(wide_five)}, "PipelineFailed"},
        {"a Switch on an F32", switch_stage, i32, {view(number)}, "PipelineFailed"},
        {"a Switch on a missing input", switch_stage, i32, {}, "PipelineFailed"},
    };
    for (const ControlRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline pipeline;
        // Stage 1 writes 1 and then jumps over stage 3 to the Return, while stage 3 writes 2 and
        // falls through to it. The output thus tells which way the control stage went.
        pipeline.inputs({row.port})
            .outputs({i32})
            .stage(row.control)
            .stage(copy(constant<std::int32_t>({1}), 0))
            .stage(jump(4))
            .stage(copy(constant<std::int32_t>({2}), 0))
            .stage(ret({reg(0)}));
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        // The control stage, the two Copies and the Jump. The count is the same for all rows,
        // because the plan sees the declared port and not the view supplied later.
        ASSERT_EQ(plan.planned_stages(), 4u);
        auto run = [&](const ExecutionPlan* with)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = with;
            // Neither 1 nor 2, so a run that reports success without writing its output shows as
            // -100 and fails the prefix check.
            std::int32_t out = -100;
            RunResult result =
                runner.run(program, PipelineIndex{0}, state, row.inputs,
                           {io::DataMut::uniform(io::ElementSliceMut::of(std::span(&out, 1)))}, 0, 4);
            return std::make_pair(result.ok() ? std::to_string(out) : debug_text(result.error()),
                                  runner.context.current_stage);
        };
        auto planned = run(&plan);
        // Compares the full error text and the stage index, which leaves the next check free to
        // name just the start of the text.
        EXPECT_EQ(planned, run(nullptr));
        EXPECT_TRUE(planned.first.starts_with(row.result)) << planned.first;
    }
}

} // namespace run_plan_test
} // namespace tarnel_test
