// Planned stages whose views at run time are not what the plan expects: the interpreter runs them, with its
// own results and errors.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarnel_test
{
namespace run_plan_fallback_test
{

using namespace run_plan_harness;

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
        root.inputs(std::vector<PortType>(args.size(), f32)).outputs({f32});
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
        ASSERT_EQ(plan.planned_stages(), 1u);

        auto run = [&](const ExecutionPlan* with, float& out)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
            RunResult result =
                runner.run(program, PipelineIndex{0}, state, row.arguments,
                           {io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(&out, 1)))}, 0, 4);
            return std::make_pair(result.ok() ? std::string("ok") : debug_text(result.error()),
                                  runner.context.current_stage);
        };
        float planned_out = -100.0f, plain_out = -100.0f;
        auto planned = run(&plan, planned_out);
        auto plain = run(nullptr, plain_out);
        EXPECT_EQ(planned, plain);
        EXPECT_EQ(plain.first != "ok", row.fails) << plain.first;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(planned_out), std::bit_cast<std::uint32_t>(plain_out));
    }
}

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
    const std::array<bool, 1> yes{true};
    const std::array<bool, 1> no{false};
    const std::array<std::int32_t, 1> five{5};
    const std::array<std::int32_t, 1> seven{7};
    const std::array<std::int64_t, 1> wide_five{5};
    auto view = [](const auto& value)
    {
        using T = typename std::remove_cvref_t<decltype(value)>::value_type;
        return io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(value)));
    };
    const PortType flag = uniform(PrimitiveType::bool_);
    const PortType i32 = uniform(PrimitiveType::i32);
    const Stage branch_stage = branch(input(0), 1, 3);
    const Stage switch_stage = Stage::Switch{input(0), {{Scalar::i32(5), 1}}, 3};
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
        pipeline.inputs({row.port})
            .outputs({i32})
            .stage(row.control)
            .stage(copy(constant<std::int32_t>({1}), 0))
            .stage(jump(4))
            .stage(copy(constant<std::int32_t>({2}), 0))
            .stage(ret({reg(0)}));
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.planned_stages(), 4u);
        auto run = [&](const ExecutionPlan* with)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
            std::int32_t out = -100;
            RunResult result =
                runner.run(program, PipelineIndex{0}, state, row.inputs,
                           {io::DataMut::uniform(io::ElementSliceMut::of(std::span(&out, 1)))}, 0, 4);
            return std::make_pair(result.ok() ? std::to_string(out) : debug_text(result.error()),
                                  runner.context.current_stage);
        };
        auto planned = run(&plan);
        EXPECT_EQ(planned, run(nullptr));
        EXPECT_TRUE(planned.first.starts_with(row.result)) << planned.first;
    }
}

} // namespace run_plan_fallback_test
} // namespace tarnel_test
