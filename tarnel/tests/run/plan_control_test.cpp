// Planned memory, copy, cast and control stages around planned arithmetic against the interpreter over
// awkward values.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnel_test
{
namespace run_plan_control_test
{

using namespace run_plan_harness;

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
    // Memory 0 starts at 3 and is loaded before stage 2 stores to it, so what one block stores is
    // what the next block loads. Memory 1 works the other way round: stage 7 stores the
    // comparison's flag and stage 8 loads it back in the same block, so the Branch depends on the
    // load seeing that store and not the initial false.
    HandPipeline pipeline;
    // Branch, Switch and Jump targets are the stage numbers noted at the line ends, so adding or
    // removing a stage means renumbering them. Both sides of the Branch write register 6, by stage
    // 10 or 12, and meet at the Switch, stage 13. The Switch reads the first input cast to I32: 0
    // goes to stage 14 and gives 10, 1 and -3 share stage 16 and give 20, and other values fall to
    // stage 18, which copies register 1. The paths meet again at stage 19, so registers 6 and 8
    // are written before the Return reads them.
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
    // The pipeline has 21 stages, of which 20 must be planned. Without this check a stage the plan
    // left to the interpreter would be compared with itself and pass.
    ASSERT_EQ(plan.planned_stages(), 20u);
    // Each side has its own state, because the memories carry over from block to block and a
    // shared state would let one run load what the other stored.
    RunState planned_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    RunState plain_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    MachineRun plain_run;
    planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    // The loop writes its values here and the run's input views point at these arrays, so they are
    // declared outside the loop and outlive it for the final run_prepared call.
    std::array<float, 1> left{};
    std::array<std::int32_t, 1> right{};
    struct Outputs
    {
        std::array<float, 1> value{};
        std::array<double, 1> widened{};
        std::array<std::int32_t, 1> loaded{};
        std::array<bool, 1> taken{};
        std::array<std::int32_t, 1> switched{};
        // One channel of four frames, to match the run over frames 0 to 4.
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
    // The states are not reset between pairs: memory 0 holds what the pair before left there. A
    // failure at one pair may therefore need the earlier pairs to reproduce.
    for (float a : awkward<float>())
        for (std::int32_t b : awkward<std::int32_t>())
        {
            // The F32 input is printed as its bits, since NaNs with different payloads would look
            // alike as numbers.
            SCOPED_TRACE(testing::Message() << "inputs " << bits_of(std::array{a})[0] << " and " << b);
            left[0] = a;
            right[0] = b;
            // Unlike sentinels, so that an output one run leaves unwritten shows.
            planned_out.value[0] = 11.0f;
            plain_out.value[0] = 13.0f;
            // A failed run ends the test here, as the two states would no longer have gone through
            // the same blocks and later comparisons would mean nothing.
            ASSERT_TRUE(run(plain_run, plain_state, plain_out).ok());
            ASSERT_TRUE(run(planned_run, planned_state, planned_out).ok());
            EXPECT_EQ(bits_of(planned_out.value), bits_of(plain_out.value));
            EXPECT_EQ(bits_of(planned_out.widened), bits_of(plain_out.widened));
            // This is the value loaded before the block's own Store: 3 for the first pair, then
            // whatever the previous pair stored.
            EXPECT_EQ(planned_out.loaded, plain_out.loaded);
            EXPECT_EQ(planned_out.taken, plain_out.taken);
            EXPECT_EQ(planned_out.switched, plain_out.switched);
            EXPECT_EQ(bits_of(planned_out.splat), bits_of(plain_out.splat));
            // Comparing the memories after each block shows a wrong Store at the pair that caused
            // it, not one block later through the Load.
            EXPECT_EQ(planned_state.memories, plain_state.memories);
            EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
        }
    // The planned path takes nothing from the general heap.
    vessik_testing::ScopedForbidAllocation forbid;
    // run_prepared takes no views of its own and repeats the last pair's, so building the argument
    // lists stays outside the check. It advances planned_state alone, so the two states can't be
    // compared after this.
    EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, planned_state, 0, 4).ok());
}

// Copies of inputs and of the segment length, from the plan against the interpreter: the views over frames
// that start at 0 and later, and a missing input's error.
TEST(ExecutionPlan, PlannedCopiesOfInputsAndTheSegmentLengthRunAsInterpreted)
{
    const PortType run_port = atom(PrimitiveType::f32, Timing::stream, std::uint16_t{1});
    const PortType i32 = uniform(PrimitiveType::i32);
    HandPipeline pipeline;
    pipeline.inputs({run_port, i32, i32})
        .outputs({run_port, i32, i32, i32})
        .stage(copy(input(0), 0))
        .stage(copy(input(1), 1))
        .stage(copy(segment_length(), 2))
        .stage(copy(input(2), 3))
        .stage(ret({reg(0), reg(1), reg(2), reg(3)}));
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    // The four Copies must be planned as copies, or the comparison below would not exercise them.
    // The Return, stage 4, is left out of the check.
    for (std::size_t s = 0; s < 4; ++s)
        EXPECT_EQ(stages[s].action, PlannedAction::copy) << "stage " << s;
    // The values all differ, so a view that starts at the wrong frame gives different bits.
    const std::array<float, 8> ramp{0.5f, -1.5f, 2.5f, -3.5f, 4.5f, -5.5f, 6.5f, -7.5f};
    const std::array<std::int32_t, 1> count{-4};
    const std::array<std::int32_t, 1> other{9};
    struct Range
    {
        std::size_t start;
        std::size_t end;
        bool missing;
    };
    // The ranges are the whole buffer, four frames from a later start, an empty run, and a run
    // without the input that stage 3 copies. For frames 5 to 5 the per-frame loop below has no
    // turns, and the uniform outputs are what is compared.
    for (Range range : {Range{0, 8, false}, Range{3, 7, false}, Range{5, 5, false}, Range{2, 6, true}})
    {
        SCOPED_TRACE(testing::Message() << "frames " << range.start << " to " << range.end
                                        << (range.missing ? ", the third input missing" : ""));
        // Both runs can share this state because the pipeline declares no memories, so the first
        // leaves no stored value for the second.
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        struct Outputs
        {
            std::array<float, 8> copied{};
            std::array<std::int32_t, 1> value{};
            std::array<std::int32_t, 1> length{};
            std::array<std::int32_t, 1> third{};
        };
        auto run = [&](MachineRun& runner, Outputs& out)
        {
            std::vector<io::DataRef> inputs{
                io::DataRef::stream(io::ElementSlice::of(std::span<const float>(ramp)),
                                    io::StreamDataShape::interleaved(1, ramp.size())),
                io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(count)))};
            // The optional input comes last, so leaving it out does not shift the indices of the
            // other two.
            if (!range.missing)
                inputs.push_back(
                    io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(other))));
            return runner.run(
                program, PipelineIndex{0}, state, std::move(inputs),
                {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out.copied)),
                                     io::StreamDataShape::interleaved(1, out.copied.size())),
                 io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.value))),
                 io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.length))),
                 io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.third)))},
                range.start, range.end);
        };
        MachineRun planned_run;
        MachineRun plain_run;
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        Outputs planned_out;
        Outputs plain_out;
        // With unlike fills, a frame inside the range that both runs leave unwritten still shows,
        // as 11 against 13.
        planned_out.copied.fill(11.0f);
        plain_out.copied.fill(13.0f);
        const RunResult plain = run(plain_run, plain_out);
        const RunResult planned = run(planned_run, planned_out);
        // The interpreter's result is the reference for whether a run fails. When it does, the
        // error texts must match and the outputs are not compared.
        ASSERT_EQ(planned.ok(), plain.ok());
        if (!plain.ok())
        {
            EXPECT_EQ(debug_text(planned.error()), debug_text(plain.error()));
            continue;
        }
        // Frames outside the run keep their unlike sentinels.
        for (std::size_t f = range.start; f < range.end; ++f)
            EXPECT_EQ(bits_of(std::array{planned_out.copied[f]}), bits_of(std::array{plain_out.copied[f]}))
                << "frame " << f;
        EXPECT_EQ(planned_out.value, plain_out.value);
        EXPECT_EQ(planned_out.length, plain_out.length);
        EXPECT_EQ(planned_out.third, plain_out.third);
    }
}

} // namespace run_plan_control_test
} // namespace tarnel_test
