// A comparison of one-channel streams whose Bool stream only the FindFirst after it reads, planned as one
// search: the index found and the context's stage are the interpreter's, without the Bool stream in the
// arena, and the pairs the search may not stand for are left to the interpreter.

#include "tarnel/src/run/plan_find_wide.h"
#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnel_test
{
namespace run_plan_find_test
{

using namespace run_plan_harness;

// The comparison kinds: Equal, NotEqual, LessThan, LessOrEqual, GreaterThan, GreaterOrEqual.
constexpr std::array<std::size_t, 6> comparison_kinds{31, 32, 33, 34, 35, 36};

PortType bool_stream()
{
    return atom(PrimitiveType::bool_, Timing::stream, std::uint16_t{1});
}

// The operands of the comparison: a stream and a value in either order, two streams, a stream and a splat.
enum class Form
{
    stream_value,
    value_stream,
    streams,
    stream_splat,
};

// Every comparison kind over every form in one pipeline, each pair into its own output, seeking `sought`;
// the stream's value from every awkward one at run time.
template <class T> void check_searches()
{
    SCOPED_TRACE(
        testing::Message() << "element "
                           << tarnel::data_type::debug_text(tarnel::data_type::primitive_type_of<T>));
    const PrimitiveType element = tarnel::data_type::primitive_type_of<T>;
    const std::vector<T> values = awkward<T>();
    // Each value over five frames, so that the first match falls in any block of frames the search tests
    // at once, or in the frames after the last whole one.
    std::vector<T> forward;
    for (T value : values)
        forward.insert(forward.end(), 5, value);
    const std::size_t frames = forward.size();
    const std::vector<T> backward(forward.rbegin(), forward.rend());
    const std::array forms{Form::stream_value, Form::value_stream, Form::streams, Form::stream_splat};
    constexpr std::size_t pairs = comparison_kinds.size() * forms.size();
    std::array<T, 1> single{};
    for (bool sought : {false, true})
        for (T splat : {values[2], values.back()})
        {
            SCOPED_TRACE(testing::Message()
                         << "seeking " << sought << ", splat " << bits_of(std::array{splat})[0]);
            HandPipeline pipeline;
            pipeline.inputs({atom(element, Timing::stream, std::uint16_t{1}), uniform(element),
                             atom(element, Timing::stream, std::uint16_t{1})});
            std::vector<PortType> outputs;
            std::vector<StageOperand> results;
            for (std::size_t kind : comparison_kinds)
                for (Form form : forms)
                {
                    std::vector<StageOperand> operands{input(0), input(1)};
                    if (form == Form::value_stream)
                        operands = {input(1), input(0)};
                    else if (form == Form::streams)
                        operands = {input(0), input(2)};
                    else if (form == Form::stream_splat)
                        operands = {input(0), StageOperand::SplatConstant{Scalar::of(splat), 1}};
                    const std::uint64_t r = 2 * results.size();
                    pipeline.stage(process(kind_processor(kind), operands, registers({r}), {bool_stream()}))
                        .stage(Stage::FindFirst{reg(r), constant<bool>({sought}), RegisterIndex(r + 1)});
                    results.push_back(reg(r + 1));
                    outputs.push_back(uniform(PrimitiveType::i32));
                }
            pipeline.outputs(outputs).stage(ret(results));
            const Program program = one_pipeline(std::move(pipeline));
            const ExecutionPlan plan(program);
            for (std::size_t p = 0; p < pairs; ++p)
            {
                ASSERT_EQ(plan.stages(program, PipelineIndex{0})[2 * p].action, PlannedAction::find)
                    << "pair " << p;
                ASSERT_EQ(plan.steps(program, PipelineIndex{0})[2 * p].next, 2 * p + 2) << "pair " << p;
            }
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            auto run = [&](MachineRun& runner, std::array<std::int32_t, pairs>& out)
            {
                std::vector<io::DataMut> views;
                for (std::size_t p = 0; p < pairs; ++p)
                    views.push_back(io::DataMut::uniform(
                        io::ElementSliceMut::of(std::span<std::int32_t>(out).subspan(p, 1))));
                return runner.run(program, PipelineIndex{0}, state,
                                  {io::DataRef::stream(io::ElementSlice::of(std::span<const T>(forward)),
                                                       io::StreamDataShape::interleaved(1, frames)),
                                   io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(single))),
                                   io::DataRef::stream(io::ElementSlice::of(std::span<const T>(backward)),
                                                       io::StreamDataShape::interleaved(1, frames))},
                                  std::move(views), 0, frames);
            };
            MachineRun planned_run;
            MachineRun plain_run;
            planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
            for (T value : values)
            {
                SCOPED_TRACE(testing::Message() << "value " << bits_of(std::array{value})[0]);
                single[0] = value;
                std::array<std::int32_t, pairs> planned_out;
                std::array<std::int32_t, pairs> plain_out;
                planned_out.fill(-11);
                plain_out.fill(-13);
                ASSERT_TRUE(run(plain_run, plain_out).ok());
                ASSERT_TRUE(run(planned_run, planned_out).ok());
                for (std::size_t p = 0; p < pairs; ++p)
                    EXPECT_EQ(planned_out[p], plain_out[p])
                        << "kind " << comparison_kinds[p / forms.size()] << ", form " << p % forms.size();
                EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
                // The searches ran: no comparison's Bool stream was written.
                EXPECT_LE(arena_bytes_used(planned_run) + pairs * frames, arena_bytes_used(plain_run));
            }
        }
}

TEST(ExecutionPlan, PlannedSearchesFindWhatTheComparisonAndFindFirstFind)
{
    check_searches<float>();
    check_searches<double>();
    check_searches<std::int32_t>();
    check_searches<std::int64_t>();
}

// Views at run time that are not what the plan expects (a value where a stream was planned, so both are
// values; a frame of no frames) run through the interpreter, with its result; so does a planned search in
// a frame whose input starts later, read from there.
TEST(ExecutionPlan, PlannedSearchesFallBackOnOtherViews)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    HandPipeline pipeline;
    pipeline.inputs({atom(PrimitiveType::f32, Timing::stream, std::uint16_t{1}), f32})
        .outputs({uniform(PrimitiveType::i32)})
        .stage(process(kind_processor(34), {input(0), input(1)}, registers({0}), {bool_stream()}))
        .stage(Stage::FindFirst{reg(0), constant<bool>({true}), RegisterIndex(1)})
        .stage(ret({reg(1)}));
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    ASSERT_EQ(plan.stages(program, PipelineIndex{0})[0].action, PlannedAction::find);
    const std::vector<float> ramp{5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f};
    const std::array<float, 1> limit{2.5f};
    const std::array<float, 1> lone{1.0f};
    struct Case
    {
        const char* name;
        io::DataRef first;
        std::size_t start;
        std::size_t end;
    };
    const io::DataRef stream = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(ramp)),
                                                   io::StreamDataShape::interleaved(1, ramp.size()));
    for (const Case& c :
         {Case{"both values", io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(lone))), 0, 4},
          Case{"no frames", stream, 2, 2}, Case{"later start", stream, 1, 6}})
    {
        SCOPED_TRACE(c.name);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        auto run = [&](MachineRun& runner, std::array<std::int32_t, 1>& out)
        {
            return runner.run(
                program, PipelineIndex{0}, state,
                {c.first, io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(limit)))},
                {io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out)))}, c.start,
                c.end);
        };
        MachineRun planned_run;
        MachineRun plain_run;
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        std::array<std::int32_t, 1> planned_out{-11};
        std::array<std::int32_t, 1> plain_out{-13};
        const RunResult plain = run(plain_run, plain_out);
        const RunResult planned = run(planned_run, planned_out);
        ASSERT_EQ(planned.ok(), plain.ok());
        EXPECT_EQ(planned_out, plain_out);
        EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
    }
}

// Pairs the search may not stand for: the Bool stream read again (after the pair, or at a stage before it
// that a jump back reaches), written again, the FindFirst reached by a jump, a comparand that is not a
// constant, a comparison of streams of two channels.
TEST(ExecutionPlan, ComparisonsWhoseStreamIsSeenElsewhereAreNotSearches)
{
    const PortType f32_value = uniform(PrimitiveType::f32);
    const PortType f32_run = atom(PrimitiveType::f32, Timing::stream, std::uint16_t{1});
    const Stage compare = process(kind_processor(34), {input(0), input(1)}, registers({0}), {bool_stream()});
    const Stage find = Stage::FindFirst{reg(0), constant<bool>({true}), RegisterIndex(1)};
    struct Case
    {
        const char* name;
        std::vector<Stage> stages;
        std::vector<PortType> outputs;
        std::size_t at = 0; // the comparison's stage
    };
    const std::vector<Case> cases{
        {"stream returned",
         {compare, find, ret({reg(1), reg(0)})},
         {uniform(PrimitiveType::i32), bool_stream()}},
        {"stream copied", {compare, find, copy(reg(0), 2), ret({reg(1)})}, {uniform(PrimitiveType::i32)}},
        {"stream read before the pair, after a jump back",
         {jump(3), copy(reg(0), 2), ret({reg(1)}), compare, find, jump(1)},
         {uniform(PrimitiveType::i32)},
         3},
        {"stream written again",
         {compare, find, copy(input(2), 0), ret({reg(1)})},
         {uniform(PrimitiveType::i32)}},
        {"find jumped to", {compare, find, jump(1), ret({reg(1)})}, {uniform(PrimitiveType::i32)}},
        {"comparand an input",
         {compare, Stage::FindFirst{reg(0), input(3), RegisterIndex(1)}, ret({reg(1)})},
         {uniform(PrimitiveType::i32)}},
        {"two channels",
         {process(kind_processor(34), {input(4), input(4)}, registers({0}),
                  {atom(PrimitiveType::bool_, Timing::stream, std::uint16_t{2})}),
          find, ret({reg(1)})},
         {uniform(PrimitiveType::i32)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandPipeline pipeline;
        pipeline
            .inputs({f32_run, f32_value, bool_stream(), uniform(PrimitiveType::bool_),
                     atom(PrimitiveType::f32, Timing::stream, std::uint16_t{2})})
            .outputs(c.outputs);
        for (const Stage& stage : c.stages)
            pipeline.stage(stage);
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        EXPECT_EQ(plan.stages(program, PipelineIndex{0})[c.at].action, PlannedAction::none);
    }
}

// A planned search of every kind and type takes the vector search where the processor has AVX-512.
TEST(ExecutionPlan, PlannedSearchesTakeTheVectorSearch)
{
    for (PrimitiveType element :
         {PrimitiveType::f32, PrimitiveType::f64, PrimitiveType::i32, PrimitiveType::i64})
        for (std::size_t kind = 31; kind <= 36; ++kind)
        {
            SCOPED_TRACE(testing::Message()
                         << "kind " << kind << ", element " << tarnel::data_type::debug_text(element));
            const tarnel::run::FindKernel wide = tarnel::run::wide_find_kernel(kind, element);
            if (wide == nullptr)
                GTEST_SKIP() << "the processor has no AVX-512";
            HandPipeline pipeline;
            pipeline.inputs({atom(element, Timing::stream, std::uint16_t{1}), uniform(element)});
            pipeline
                .stage(process(kind_processor(kind), {input(0), input(1)}, registers({0}),
                               {atom(PrimitiveType::bool_, Timing::stream, std::uint16_t{1})}))
                .stage(Stage::FindFirst{reg(0), constant<bool>({true}), RegisterIndex(1)});
            pipeline.outputs({uniform(PrimitiveType::i32)}).stage(ret({reg(1)}));
            const Program program = one_pipeline(std::move(pipeline));
            const ExecutionPlan plan(program);
            const auto& search = plan.stages(program, PipelineIndex{0})[0];
            ASSERT_EQ(search.action, PlannedAction::find);
            EXPECT_EQ(search.find, wide);
        }
}

} // namespace run_plan_find_test
} // namespace tarnel_test
