// Planned ReduceAt stages of one element or one channel at a one-element I32 index against the interpreter,
// and the Bool stages on their results that the plan now types and settles too.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace tarnel_test
{
namespace run_plan_reduce_test
{

using namespace run_plan_harness;

// ReduceAt of a splat, a one-element constant, an input stream, a register holding a copy of it and a
// uniform register, at every awkward index, over frames that start at 0 and later: the values, the Not of a
// Bool one (settled now that the plan knows its type) and the context's stage are the interpreter's.
TEST(ExecutionPlan, PlannedReduceAtPicksAsInterpreted)
{
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType f32 = uniform(PrimitiveType::f32);
    const PortType flag = uniform(PrimitiveType::bool_);
    // Each ReduceAt has a third operand that its source can't give: -2.0f is not in the ramp, 4 is
    // not -9, and false is not true. A stage that took the one for the other would change its
    // output. Stage 3 copies the stream so that stage 4 reads it through a register where stage 2
    // reads it as an input.
    HandPipeline pipeline;
    pipeline.inputs({atom(PrimitiveType::f32, Timing::stream, std::uint16_t{1}), i32, f32})
        .outputs({f32, i32, f32, f32, f32, flag})
        .stage(Stage::ReduceAt{StageOperand::SplatConstant{Scalar::f32(2.5f), 1}, input(1),
                               constant<float>({-1.0f}), RegisterIndex(0)}) // 0
        .stage(Stage::ReduceAt{constant<std::int32_t>({-9}), input(1), constant<std::int32_t>({4}),
                               RegisterIndex(1)})                                               // 1
        .stage(Stage::ReduceAt{input(0), input(1), constant<float>({-2.0f}), RegisterIndex(2)}) // 2
        .stage(copy(input(0), 3))                                                               // 3
        .stage(Stage::ReduceAt{reg(3), input(1), constant<float>({-3.0f}), RegisterIndex(4)})   // 4
        .stage(Stage::ReduceAt{input(2), input(1), constant<float>({-4.0f}), RegisterIndex(5)}) // 5
        .stage(Stage::ReduceAt{StageOperand::SplatConstant{Scalar::of(true), 1}, input(1),
                               constant<bool>({false}), RegisterIndex(6)})   // 6
        .stage(process(kind_processor(9), {reg(6)}, registers({7}), {flag})) // 7
        .stage(ret({reg(0), reg(1), reg(2), reg(4), reg(5), reg(7)}));       // 8
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    // Stage 3, the Copy, and stage 8, the Return, are left out of this list because they are not
    // ReduceAt stages.
    for (std::size_t s : {0u, 1u, 2u, 4u, 5u, 6u})
        EXPECT_EQ(stages[s].action, PlannedAction::reduce_at) << "stage " << s;
    EXPECT_EQ(stages[7].action, PlannedAction::scalar);

    // The eight samples all differ, so a pick from a neighbouring frame changes the bits of the
    // output.
    const std::vector<float> ramp{0.5f, -1.5f, 2.5f, -3.5f, 4.5f, -5.5f, 6.5f, -7.5f};
    // The run lambda captures this array by reference and wraps it afresh on each call, so writing
    // at[0] is enough to change the index between runs.
    std::array<std::int32_t, 1> at{};
    const std::array<float, 1> lone{9.25f};
    // Each runner keeps its own state across the whole sweep, so that nothing one of them leaves
    // there can reach the other.
    RunState planned_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    RunState plain_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    MachineRun plain_run;
    // Only this runner gets the plan. The other one has none attached, and its results are the
    // reference for every comparison below.
    planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    // One field for each pipeline output. The run lambda must pass them in the order of the
    // Return, registers 0, 1, 2, 4, 5 and 7, or values would be compared under the wrong name.
    struct Outputs
    {
        std::array<float, 1> splat{};
        std::array<std::int32_t, 1> constant{};
        std::array<float, 1> input{};
        std::array<float, 1> copied{};
        std::array<float, 1> single{};
        std::array<bool, 1> negated{};
    };
    auto run = [&](MachineRun& runner, RunState& state, Outputs& out, std::size_t start, std::size_t end)
    {
        return runner.run(
            program, PipelineIndex{0}, state,
            {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(ramp)),
                                 io::StreamDataShape::interleaved(1, ramp.size())),
             io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(at))),
             io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(lone)))},
            {io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(out.splat))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.constant))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(out.input))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(out.copied))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(out.single))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(out.negated)))},
            start, end);
    };
    // Frames from start up to but not including end, so {3, 7} is four frames and {4, 4} is none.
    struct Range
    {
        std::size_t start;
        std::size_t end;
    };
    // The added indices lie around the lengths in use: 3 and 4 are on either side of the end when
    // four frames are counted from zero, and 8 is one past ramp[7], the last sample.
    std::vector<std::int32_t> indices = awkward<std::int32_t>();
    indices.insert(indices.end(), {2, 3, 4, 5, 6, 8});
    // The ranges cover the whole ramp, a part that starts late, a single frame and no frames at
    // all. Both runners are reused from case to case, so each run also follows one with another
    // index or range.
    for (Range range : {Range{0, 8}, Range{3, 7}, Range{5, 6}, Range{4, 4}})
        for (std::int32_t index : indices)
        {
            SCOPED_TRACE(testing::Message()
                         << "frames " << range.start << " to " << range.end << ", index " << index);
            at[0] = index;
            Outputs planned_out;
            Outputs plain_out;
            // The plain output starts as false, so this makes the two differ before the runs.
            // Where the splat's true is picked, its Not is false, and a planned run that never
            // wrote the output would still show true here.
            planned_out.negated[0] = true;
            ASSERT_TRUE(run(plain_run, plain_state, plain_out, range.start, range.end).ok());
            ASSERT_TRUE(run(planned_run, planned_state, planned_out, range.start, range.end).ok());
            // Floats are compared as bits, since == would take 0.0f and -0.0f for the same value.
            // The I32 and Bool outputs need no such care.
            EXPECT_EQ(bits_of(planned_out.splat), bits_of(plain_out.splat));
            EXPECT_EQ(planned_out.constant, plain_out.constant);
            EXPECT_EQ(bits_of(planned_out.input), bits_of(plain_out.input));
            EXPECT_EQ(bits_of(planned_out.copied), bits_of(plain_out.copied));
            EXPECT_EQ(bits_of(planned_out.single), bits_of(plain_out.single));
            EXPECT_EQ(planned_out.negated, plain_out.negated);
            // The planned path must leave the context at the same stage as the interpreter, not
            // just produce the same outputs.
            EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
            // The splats were never broadcast into the arena.
            if (range.start != range.end)
            {
                // The comparison is strict, so it is made only when there are frames: a splat
                // broadcast over no frames need not take any bytes, and the two runs could then
                // use the same amount.
                EXPECT_LT(arena_bytes_used(planned_run), arena_bytes_used(plain_run));
            }
        }
}

// A ReduceAt whose index is not one I32 at run time (a stream of them, or none) runs as interpreted, with
// its result or error.
TEST(ExecutionPlan, PlannedReduceAtFallsBackOnOtherIndices)
{
    // The index is declared as a uniform I32, and the plan is built from that declaration alone.
    // What the runs below supply for input 1 breaks it.
    HandPipeline pipeline;
    pipeline.inputs({atom(PrimitiveType::f32, Timing::stream, std::uint16_t{1}), uniform(PrimitiveType::i32)})
        .outputs({uniform(PrimitiveType::f32)})
        .stage(Stage::ReduceAt{input(0), input(1), constant<float>({-2.0f}), RegisterIndex(0)})
        .stage(ret({reg(0)}));
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    // The stage has to be planned first. If it were not, both runs would be interpreted and the
    // comparisons below would show nothing about the fallback.
    ASSERT_EQ(plan.stages(program, PipelineIndex{0})[0].action, PlannedAction::reduce_at);
    const std::vector<float> ramp{0.5f, -1.5f, 2.5f, -3.5f};
    const std::vector<std::int32_t> indices{2, 0, 1, 3};
    struct Case
    {
        const char* name;
        // Empty means that the input is left out of the list altogether, not passed as an empty
        // one.
        std::optional<io::DataRef> index;
    };
    for (const Case& c :
         {Case{"index stream",
               io::DataRef::stream(io::ElementSlice::of(std::span<const std::int32_t>(indices)),
                                   io::StreamDataShape::interleaved(1, indices.size()))},
          Case{"missing index", std::nullopt}})
    {
        SCOPED_TRACE(c.name);
        // Both runs of a case share this state. The pipeline declares no memories, so the first
        // run has none to change for the second.
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        auto run = [&](MachineRun& runner, std::array<float, 1>& out)
        {
            std::vector<io::DataRef> inputs{
                io::DataRef::stream(io::ElementSlice::of(std::span<const float>(ramp)),
                                    io::StreamDataShape::interleaved(1, ramp.size()))};
            // Without an index the list holds only the ramp, one input for a pipeline that
            // declares two.
            if (c.index)
                inputs.push_back(*c.index);
            return runner.run(program, PipelineIndex{0}, state, std::move(inputs),
                              {io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(out)))}, 0, 4);
        };
        MachineRun planned_run;
        MachineRun plain_run;
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        // The two outputs start with different values, so if both runs report success but one or
        // both leave the output unwritten, the bits still differ.
        std::array<float, 1> planned_out{11.0f};
        std::array<float, 1> plain_out{13.0f};
        const RunResult plain = run(plain_run, plain_out);
        const RunResult planned = run(planned_run, planned_out);
        // The test does not say which cases succeed, only that both runs agree. After a success
        // the outputs are compared, and after a failure only the error texts, whatever the outputs
        // then hold.
        ASSERT_EQ(planned.ok(), plain.ok());
        if (plain.ok())
            EXPECT_EQ(bits_of(planned_out), bits_of(plain_out));
        else
            EXPECT_EQ(debug_text(planned.error()), debug_text(plain.error()));
    }
}

} // namespace run_plan_reduce_test
} // namespace tarnel_test
