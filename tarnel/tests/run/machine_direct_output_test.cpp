// Outputs that a called pipeline's processors write straight into the caller's buffers, and Call outputs that
// no stage reads: what the plan finds, and runs with it against runs without a plan, whose Returns copy.

#include "tarnel/src/run/direct_outputs.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace run_machine_direct_output_test
{

using namespace tarnel_test;

template <std::size_t Kind> std::shared_ptr<const Processor> kind()
{
    return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<Kind>));
}

const PortType two = atom(PrimitiveType::f32, Timing::stream, 2);

Stage add(StageOperand x, StageOperand y, std::uint64_t out)
{
    return process(kind<11>(), {std::move(x), std::move(y)}, registers({out}), {two});
}

Stage segment_call(std::int32_t offset, std::int32_t length, std::vector<StageOperand> args,
                   std::vector<RegisterIndex> outputs, std::size_t callee)
{
    std::vector<PortType> types(outputs.size(), two);
    return Stage::Call{constant<std::int32_t>({offset}),
                       constant<std::int32_t>({length}),
                       std::move(args),
                       std::move(outputs),
                       std::move(types),
                       {},
                       PipelineIndex{callee},
                       0};
}

struct FactsRow
{
    std::string name;
    std::vector<Stage> stages; // of a pipeline of one two-channel F32 input and two such outputs
    std::vector<std::uint32_t> facts;
};

// A Process output is given back directly only when its register has that one writer and every Return gives
// it back as the same value; a Call output only counts as unread when no stage reads its register.
TEST(DirectOutputs, NameTheOutputsEveryReturnGivesBackAndTheCallOutputsNoneRead)
{
    std::vector<FactsRow> rows;
    rows.push_back({"two outputs given back",
                    {add(input(0), input(0), 0), add(reg(0), input(0), 1), ret({reg(0), reg(1)})},
                    {0x1, 0x2, 0}});
    rows.push_back(
        {"one output given back twice", {add(input(0), input(0), 0), ret({reg(0), reg(0)})}, {0x1, 0}});
    rows.push_back({"a register written twice",
                    {add(input(0), input(0), 0), add(reg(0), input(0), 0), ret({reg(0), input(0)})},
                    {0, 0, 0}});
    rows.push_back({"two Returns that agree",
                    {add(input(0), input(0), 0), branch(constant<bool>({true}), 2, 3),
                     ret({reg(0), input(0)}), ret({reg(0), reg(0)})},
                    {0x1, 0, 0, 0}});
    rows.push_back({"two Returns that differ",
                    {add(input(0), input(0), 0), add(input(0), input(0), 1),
                     branch(constant<bool>({true}), 3, 4), ret({reg(0), reg(1)}), ret({reg(1), reg(0)})},
                    {0, 0, 0, 0, 0}});
    rows.push_back({"a processor before a loop and one inside it",
                    {add(input(0), input(0), 0), add(input(0), input(0), 1),
                     branch(constant<bool>({false}), 1, 3), ret({reg(0), reg(1)})},
                    {0x1, 0, 0, 0}});
    rows.push_back(
        {"a processor at a loop's head",
         {add(input(0), input(0), 0), branch(constant<bool>({false}), 0, 2), ret({reg(0), input(0)})},
         {0, 0, 0}});
    rows.push_back({"a Call output read and one not",
                    {segment_call(0, 4, {input(0)}, registers({0, 1}), 1), ret({reg(0), input(0)})},
                    {0x2, 0}});
    for (FactsRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline pipeline;
        pipeline.inputs({two}).outputs({two, two});
        for (Stage& stage : row.stages)
            pipeline.stage(std::move(stage));
        EXPECT_EQ(find_direct_outputs(pipeline.build()), row.facts);
    }
}

struct RunRow
{
    std::string name;
    std::int32_t offset;
    std::int32_t length;
    bool earlier_value; // the Call's first register holds a value before the Call
    bool fails;         // the callee fails after both its processors have run
};

// The callee's two processors write the caller's two Call buffers over the segment: the root's outputs, and
// the error of a callee that fails once they have written, are those of a run without a plan, whose Returns
// copy. The runs with a plan use less of the arena by at least the two outputs the Return no longer copies
// from, which they would not if the processors wrote buffers of their own.
TEST(DirectOutputs, CalledProcessorsWriteTheCallersBuffersAsTheReturnCopies)
{
    constexpr std::size_t frames = 8;
    const std::vector<RunRow> rows = {
        {"the whole frame", 0, 8, false, false},
        {"a segment inside", 2, 3, false, false},
        {"the last frame", 7, 1, false, false},
        {"an empty segment", 3, 0, false, false},
        {"over an earlier value", 2, 5, true, false},
        {"the whole frame over an earlier value", 0, 8, true, false},
        {"a callee that fails", 1, 4, false, true},
        {"a callee that fails over an earlier value", 1, 4, true, true},
    };
    std::vector<float> a(2 * frames);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<float>(i) * 0.75f - 3.0f;
    for (const RunRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Given back straight from the processors, or through copies, which leave the copy to the Return.
        auto program_with = [&](bool copies)
        {
            HandPipeline root;
            root.inputs({two}).outputs({two, two});
            if (row.earlier_value)
                root.stage(add(input(0), input(0), 0));
            root.stage(segment_call(row.offset, row.length, {input(0)}, registers({0, 1}), 1))
                .stage(ret({reg(0), reg(1)}));
            HandPipeline callee;
            callee.inputs({two}).outputs({two, two});
            // An event keeps what the callee takes from the arena taken once it returns, so that the arena's
            // use after the run counts the processors' buffers.
            callee.stage(Stage::EmitEvent{constant<std::int32_t>({1}), std::nullopt, {}});
            // Two-channel constants keep both processors off the plan's stream kernels, which write buffers
            // of their own.
            callee.stage(add(input(0), constant<float>({0.25f, -1.5f}), 0))
                .stage(add(reg(0), constant<float>({2.0f, 0.5f}), 1));
            if (row.fails)
                callee.stage(segment_call(6, 9, {input(0)}, registers({2}), 2));
            // The same stages and registers either way, so that only the processors' buffers tell the arena
            // use apart.
            callee.stage(copy(reg(0), 3)).stage(copy(reg(1), 4));
            callee.stage(copies ? ret({reg(3), reg(4)}) : ret({reg(0), reg(1)}));
            HandPipeline leaf;
            leaf.inputs({two}).outputs({two}).stage(ret({input(0)}));
            HandProgram p;
            p.add(root.build());
            p.add(callee.build());
            p.add(leaf.build());
            return std::move(p).build(64);
        };
        struct Ran
        {
            std::string result;
            std::vector<float> first, second;
            std::ptrdiff_t arena_used = 0;
        };
        auto run = [&](const Program& program, bool planned)
        {
            const ExecutionPlan plan(program);
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = tarnel::run::AttachedPlan::attach(planned ? &plan : nullptr, program);
            Ran ran{"", std::vector<float>(2 * frames, -100.0f), std::vector<float>(2 * frames, -200.0f)};
            runner.arena.reset();
            const auto* base = static_cast<const std::byte*>(runner.arena.allocate_bytes(1, 1));
            RunResult result =
                runner.run(program, PipelineIndex{0}, state,
                           {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(a)),
                                                io::StreamDataShape::interleaved(2, frames))},
                           {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(ran.first)),
                                                io::StreamDataShape::interleaved(2, frames)),
                            io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(ran.second)),
                                                io::StreamDataShape::interleaved(2, frames))},
                           0, frames);
            ran.result = result.ok() ? std::string("ok") : debug_text(result.error());
            ran.arena_used = static_cast<const std::byte*>(runner.arena.allocate_bytes(1, 1)) - base;
            return ran;
        };
        const Program direct = program_with(false);
        const Program copied = program_with(true);
        const Ran planned = run(direct, true);
        const Ran plain = run(direct, false);
        EXPECT_EQ(planned.result, plain.result);
        EXPECT_EQ(planned.result == "ok", !row.fails);
        EXPECT_EQ(bits_of(planned.first), bits_of(plain.first));
        EXPECT_EQ(bits_of(planned.second), bits_of(plain.second));
        const Ran planned_copies = run(copied, true);
        EXPECT_EQ(bits_of(planned_copies.first), bits_of(plain.first));
        EXPECT_EQ(bits_of(planned_copies.second), bits_of(plain.second));
        if (row.length > 0)
        {
            EXPECT_GE(
                planned_copies.arena_used - planned.arena_used,
                static_cast<std::ptrdiff_t>(2 * 2 * static_cast<std::size_t>(row.length) * sizeof(float)));
        }
    }
}

struct SharedRow
{
    std::string name;
    std::int32_t offset;
    std::int32_t length;
    std::size_t sought_frame; // the frame of the root's input whose first channel, doubled, the callee seeks
};

// The root's Call writes in place into the buffer it also passes to the callee as an input, so the callee's
// processor must not write that buffer before the callee's later stages have read it: here a search of the
// input's first frame picks a nested Call's offset, which a changed input moves past the segment's end.
TEST(DirectOutputs, ACalledProcessorLeavesTheBufferItsFrameReadsAsAnInput)
{
    constexpr std::size_t frames = 8;
    const PortType one = atom(PrimitiveType::f32, Timing::stream, 1);
    const std::vector<SharedRow> rows = {
        {"the whole frame", 0, 8, 0},
        {"a segment inside", 2, 5, 2},
    };
    for (const SharedRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline root;
        root.inputs({two, one})
            .outputs({two})
            .stage(add(input(0), input(0), 0))
            .stage(segment_call(row.offset, row.length, {reg(0), input(1)}, registers({0}), 1))
            .stage(ret({reg(0)}));
        HandPipeline callee;
        callee.inputs({two, one})
            .outputs({two})
            .stage(add(input(0), constant<float>({1.0f, 3.0f}), 0))
            .stage(Stage::FindFirst{input(1), input(0), RegisterIndex(1)})
            .stage(Stage::Call{reg(1),
                               constant<std::int32_t>({1}),
                               {input(0)},
                               registers({2}),
                               {two},
                               {},
                               PipelineIndex{2},
                               0})
            .stage(ret({reg(0)}));
        HandPipeline leaf;
        leaf.inputs({two}).outputs({two}).stage(ret({input(0)}));
        HandProgram p;
        p.add(root.build());
        p.add(callee.build());
        p.add(leaf.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.stages(program, PipelineIndex{0}).size(), 3u);
        ASSERT_TRUE(plan.stages(program, PipelineIndex{0})[1].call_in_place);
        ASSERT_EQ(plan.direct_outputs(program, PipelineIndex{1}).size(), 4u);
        ASSERT_EQ(returned_as(plan.direct_outputs(program, PipelineIndex{1})[0], 0), 0);
        // The searched stream counts the segment's frames up from the offset; the sought value is its last
        // frame's, and one more is in none of them.
        std::vector<float> counts(frames);
        for (std::size_t f = 0; f < frames; ++f)
            counts[f] = static_cast<float>(f);
        std::vector<float> a(2 * frames, 0.25f);
        a[2 * row.sought_frame] = static_cast<float>(row.offset + row.length - 1) / 2.0f;
        auto run = [&](const ExecutionPlan* with)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
            std::vector<float> out(2 * frames, -100.0f);
            RunResult result =
                runner.run(program, PipelineIndex{0}, state,
                           {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(a)),
                                                io::StreamDataShape::interleaved(2, frames)),
                            io::DataRef::stream(io::ElementSlice::of(std::span<const float>(counts)),
                                                io::StreamDataShape::interleaved(1, frames))},
                           {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                                io::StreamDataShape::interleaved(2, frames))},
                           0, frames);
            EXPECT_EQ(result.ok() ? std::string("ok") : debug_text(result.error()), "ok");
            return out;
        };
        EXPECT_EQ(bits_of(run(&plan)), bits_of(run(nullptr)));
    }
}

// The callee's processor runs on two turns of a loop and a Copy keeps the first turn's value, which its
// Return gives back after the second's: the first value must not sit in the buffer the second is copied into.
TEST(DirectOutputs, AProcessorRunAgainInALoopLeavesItsFirstValueToTheCopyThatKeepsIt)
{
    constexpr std::size_t frames = 8;
    HandPipeline root;
    root.inputs({two})
        .outputs({two, two})
        .stage(segment_call(2, 5, {input(0)}, registers({0, 1}), 1))
        .stage(ret({reg(0), reg(1)}));
    HandPipeline callee;
    callee.inputs({two})
        .outputs({two, two})
        .memories({ElementVec::from_elements<bool>({false})})
        .stage(copy(constant<float>({0.25f, -1.5f}), 4))
        .stage(copy(constant<float>({0.0f, 0.0f}), 3))
        .stage(load(0, 5))
        .stage(add(input(0), reg(4), 0))
        .stage(branch(reg(5), 9, 5))
        .stage(copy(reg(0), 3))
        .stage(copy(constant<float>({2.0f, 0.5f}), 4))
        .stage(store(constant<bool>({true}), 0))
        .stage(jump(2))
        .stage(ret({reg(0), reg(3)}));
    HandProgram p;
    p.add(root.build());
    p.add(callee.build());
    const Program program = std::move(p).build(64);
    const ExecutionPlan plan(program);
    std::vector<float> a(2 * frames);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<float>(i) * 0.5f - 1.0f;
    auto run = [&](const ExecutionPlan* with)
    {
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun runner;
        runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
        std::vector<float> first(2 * frames, -100.0f), second(2 * frames, -200.0f);
        RunResult result = runner.run(program, PipelineIndex{0}, state,
                                      {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(a)),
                                                           io::StreamDataShape::interleaved(2, frames))},
                                      {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(first)),
                                                           io::StreamDataShape::interleaved(2, frames)),
                                       io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(second)),
                                                           io::StreamDataShape::interleaved(2, frames))},
                                      0, frames);
        EXPECT_TRUE(result);
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::vector<float> plain = run(nullptr);
    // At the segment's first frame, the first output holds the second turn's sum and the second output the
    // first turn's.
    EXPECT_EQ(plain[2 * 2], a[2 * 2] + 2.0f);
    EXPECT_EQ(plain[2 * frames + 2 * 2], a[2 * 2] + 0.25f);
    EXPECT_EQ(bits_of(run(&plan)), bits_of(plain));
}

// A Call output that no stage reads takes a buffer of junk around the segment; what the root gives back,
// read from the Call's other output, is that of a run without a plan.
TEST(DirectOutputs, AnUnreadCallOutputLeavesTheReadOneAsCopied)
{
    constexpr std::size_t frames = 8;
    HandPipeline root;
    root.inputs({two})
        .outputs({two})
        .stage(add(input(0), input(0), 1))
        .stage(segment_call(2, 3, {input(0)}, registers({0, 1}), 1))
        .stage(ret({reg(1)}));
    HandPipeline callee;
    callee.inputs({two})
        .outputs({two, two})
        .stage(add(input(0), constant<float>({0.5f, 2.0f}), 0))
        .stage(ret({reg(0), input(0)}));
    HandProgram p;
    p.add(root.build());
    p.add(callee.build());
    const Program program = std::move(p).build(64);
    const ExecutionPlan plan(program);
    ASSERT_EQ(plan.direct_outputs(program, PipelineIndex{0}).size(), 3u);
    EXPECT_TRUE(unread_call_output(plan.direct_outputs(program, PipelineIndex{0})[1], 0));
    std::vector<float> a(2 * frames);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<float>(i) - 5.5f;
    auto run = [&](const ExecutionPlan* with)
    {
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun runner;
        runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
        std::vector<float> out(2 * frames, -100.0f);
        RunResult result = runner.run(program, PipelineIndex{0}, state,
                                      {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(a)),
                                                           io::StreamDataShape::interleaved(2, frames))},
                                      {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                                           io::StreamDataShape::interleaved(2, frames))},
                                      0, frames);
        EXPECT_TRUE(result);
        return out;
    };
    EXPECT_EQ(bits_of(run(&plan)), bits_of(run(nullptr)));
}

} // namespace run_machine_direct_output_test
