// Planned stages of more than two inputs against the interpreter over every triple of awkward values, and
// over a third input the plan does not expect.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnel_test
{
namespace run_plan_fold_test
{

using namespace run_plan_harness;

// Two planned stages of `kind` over more inputs: three inputs, and four operands (a register, a constant and
// the inputs again); their outputs from the plan against the interpreter's for every triple of awkward
// values, then the same stages over a third input of two channels or none, which the plan leaves to the
// interpreter with its result or error.
template <class T, class Out = T> void check_fold(std::size_t kind)
{
    const PortType port = uniform(tarnel::data_type::primitive_type_of<T>);
    const PortType out_port = uniform(tarnel::data_type::primitive_type_of<Out>);
    const std::vector<T> values = awkward<T>();
    const T constant_value = values[values.size() > 2 ? 3 : 1];
    HandPipeline pipeline;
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
    ASSERT_EQ(stages[1].action, PlannedAction::scalar);
    ASSERT_NE(stages[1].kernel, nullptr);
    ASSERT_EQ(stages[2].action, PlannedAction::scalar);
    ASSERT_NE(stages[2].kernel, nullptr);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    MachineRun plain_run;
    planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    std::array<T, 1> first{}, second{}, third{};
    const std::array<T, 2> wide{};
    std::array<Out, 2> planned_out{}, plain_out{};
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
        EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, state, 0, 4).ok());
    }
    for (std::size_t third_form : {1u, 2u})
    {
        SCOPED_TRACE(third_form == 1 ? "a third input of two channels" : "no third input");
        planned_out.fill(Out(0));
        plain_out.fill(Out(1));
        auto plain = run(plain_run, plain_out, third_form);
        auto planned = run(planned_run, planned_out, third_form);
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
    for (std::size_t kind : {11u, 22u, 37u, 38u})
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        check_fold<std::int32_t>(kind);
        check_fold<std::int64_t>(kind);
    }
    for (std::size_t kind : {6u, 8u})
    {
        SCOPED_TRACE(testing::Message() << "truth kind " << kind);
        check_fold<bool, bool>(kind);
    }
}

} // namespace run_plan_fold_test
} // namespace tarnel_test
