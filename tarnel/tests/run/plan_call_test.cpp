// The execution plan's Calls: Calls writing their segment into the earlier value's buffer against the
// pre-filled copy, and Calls of constant segments against the interpreter's reading of them.

#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"
#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_call_test
{

template <std::size_t Kind> std::shared_ptr<const Processor> kind()
{
    return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<Kind>));
}

struct InPlaceRow
{
    std::string name;
    HandPipeline root;          // inputs: two two-channel F32 streams; output: one
    HandPipeline callee;        // inputs: the two streams; output: one
    std::vector<bool> in_place; // per root stage
};

Stage segment_call(std::int32_t offset, std::int32_t length, std::vector<StageOperand> args,
                   std::uint64_t out, std::uint64_t slot)
{
    return Stage::Call{constant<std::int32_t>({offset}),
                       constant<std::int32_t>({length}),
                       std::move(args),
                       registers({out}),
                       {atom(PrimitiveType::f32, Timing::stream, 2)},
                       {},
                       PipelineIndex{1},
                       slot};
}

// Runs the first pipeline over two two-channel F32 streams of eight frames, `a` and `b`, with the plan and
// without it: the outputs' bits, the result and the stage it ended on must agree. Gives the result's text,
// "ok" for a run that succeeds.
std::string runs_as_interpreted(const Program& program, const ExecutionPlan& plan,
                                const std::vector<float>& a, const std::vector<float>& b)
{
    auto run = [&](const ExecutionPlan* with, std::vector<float>& out)
    {
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun runner;
        runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
        auto view = [](const std::vector<float>& data)
        {
            return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(data)),
                                       io::StreamDataShape::interleaved(2, 8));
        };
        RunResult result = runner.run(program, PipelineIndex{0}, state, {view(a), view(b)},
                                      {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                                           io::StreamDataShape::interleaved(2, 8))},
                                      0, 8);
        return std::make_pair(result.ok() ? std::string("ok") : debug_text(result.error()),
                              runner.context.current_stage);
    };
    std::vector<float> planned_out(16, -100.0f), plain_out(16, -100.0f);
    const auto planned = run(&plan, planned_out);
    const auto plain = run(nullptr, plain_out);
    EXPECT_EQ(planned, plain);
    EXPECT_EQ(bits_of(planned_out), bits_of(plain_out));
    return plain.first;
}

// Calls over segments of a register whose earlier value only the Call's register reaches write into that
// value's buffer; the outputs are those of the pre-filled copies, the pipeline's inputs are left as they
// were, and the plan leaves the Call alone wherever another view could see the buffer change.
TEST(CallInPlace, SegmentCallsWriteAsPrefilledCopies)
{
    const PortType two = atom(PrimitiveType::f32, Timing::stream, 2);
    auto adding_callee = [&]
    {
        HandPipeline callee;
        callee.inputs({two, two})
            .outputs({two})
            .stage(process(kind<11>(), {input(0), input(1)}, registers({0}), {two}))
            .stage(process(kind<22>(), {reg(0), constant<float>({0.5f})}, registers({1}), {two}))
            .stage(ret({reg(1)}));
        return callee;
    };
    auto passing_callee = [&]
    {
        HandPipeline callee;
        callee.inputs({two, two}).outputs({two}).stage(ret({input(0)}));
        return callee;
    };
    auto root_with = [&](std::vector<Stage> stages)
    {
        HandPipeline root;
        root.inputs({two, two}).outputs({two});
        for (Stage& stage : stages)
            root.stage(std::move(stage));
        return root;
    };
    auto add = [&](StageOperand x, StageOperand y, std::uint64_t out) {
        return process(kind<11>(), {std::move(x), std::move(y)}, registers({out}), {two});
    };
    std::vector<InPlaceRow> rows;
    rows.push_back({"a chain of calls on a sum",
                    root_with({add(input(0), input(1), 0), segment_call(0, 2, {reg(0), input(1)}, 0, 0),
                               segment_call(2, 3, {reg(0), input(1)}, 0, 1),
                               segment_call(5, 3, {reg(0), input(1)}, 0, 2), ret({reg(0)})}),
                    adding_callee(),
                    {false, true, true, true, false}});
    rows.push_back(
        {"a callee returning its input over the buffer",
         root_with({add(input(0), input(1), 0), segment_call(1, 4, {reg(0), input(1)}, 0, 0), ret({reg(0)})}),
         passing_callee(),
         {false, true, false}});
    rows.push_back(
        {"an earlier value read by a later stage",
         root_with({add(input(0), input(1), 0), add(reg(0), input(0), 1),
                    segment_call(0, 4, {reg(1), input(1)}, 0, 0), add(reg(0), reg(1), 2), ret({reg(2)})}),
         adding_callee(),
         {false, false, true, false, false}});
    rows.push_back(
        {"an earlier value copied from a pipeline input",
         root_with({copy(input(0), 0), segment_call(0, 4, {reg(0), input(1)}, 0, 0), ret({reg(0)})}),
         adding_callee(),
         {false, false, false}});
    rows.push_back(
        {"an earlier value copied into another register",
         root_with({add(input(0), input(1), 0), copy(reg(0), 1), segment_call(0, 4, {reg(0), input(1)}, 0, 0),
                    add(reg(0), reg(1), 2), ret({reg(2)})}),
         adding_callee(),
         {false, false, false, false, false}});
    rows.push_back(
        {"a pipeline with a branch",
         root_with({add(input(0), input(1), 0),
                    process(kind<31>(), {constant<float>({1.0f}), constant<float>({1.0f})}, registers({1}),
                            {atom(PrimitiveType::bool_, Timing::uniform)}),
                    branch(reg(1), 3, 3), segment_call(0, 4, {reg(0), input(1)}, 0, 0), ret({reg(0)})}),
         adding_callee(),
         {false, false, false, false, false}});
    std::vector<float> a(16), b(16);
    for (std::size_t i = 0; i < 16; ++i)
    {
        a[i] = static_cast<float>(i) * 0.75f - 3.0f;
        b[i] = static_cast<float>(i % 5) + 0.125f;
    }
    const std::vector<float> a_before = a, b_before = b;
    for (InPlaceRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandProgram p;
        p.add(row.root.build());
        p.add(row.callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        ASSERT_EQ(stages.size(), row.in_place.size());
        for (std::size_t s = 0; s < stages.size(); ++s)
            EXPECT_EQ(stages[s].call_in_place, row.in_place[s]) << "stage " << s;

        EXPECT_EQ(runs_as_interpreted(program, plan, a, b), "ok");
        EXPECT_EQ(a, a_before);
        EXPECT_EQ(b, b_before);
    }
}

struct SegmentRow
{
    std::string name;
    StageOperand offset;
    StageOperand length;
    bool fails;
};

// A Call's constant offset and length, read once by the plan when the Call accepts them: the same output, or
// the same error with its call stacks and stage index, as without the plan.
TEST(CallPlan, ConstantSegmentsRunAsInterpreted)
{
    const PortType two = atom(PrimitiveType::f32, Timing::stream, 2);
    const std::vector<SegmentRow> rows = {
        {"within the frame", constant<std::int32_t>({2}), constant<std::int32_t>({3}), false},
        {"the whole frame", constant<std::int32_t>({0}), segment_length(), false},
        {"an empty segment at the end", constant<std::int32_t>({8}), constant<std::int32_t>({0}), false},
        {"past the frame", constant<std::int32_t>({6}), constant<std::int32_t>({3}), true},
        {"a negative offset", constant<std::int32_t>({-1}), constant<std::int32_t>({3}), true},
        {"a negative length", constant<std::int32_t>({1}), constant<std::int32_t>({-3}), true},
        {"an I64 offset", constant<std::int64_t>({1}), constant<std::int32_t>({3}), true},
        {"a length of two elements", constant<std::int32_t>({1}), constant<std::int32_t>({3, 4}), true},
    };
    std::vector<float> a(16), b(16);
    for (std::size_t i = 0; i < 16; ++i)
    {
        a[i] = static_cast<float>(i) - 4.5f;
        b[i] = static_cast<float>(i % 3) * 0.5f;
    }
    for (const SegmentRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline root;
        root.inputs({two, two}).outputs({two});
        root.stage(process(kind<11>(), {input(0), input(1)}, registers({0}), {two}))
            .stage(Stage::Call{
                row.offset, row.length, {reg(0), input(1)}, registers({0}), {two}, {}, PipelineIndex{1}, 0})
            .stage(ret({reg(0)}));
        HandPipeline callee;
        callee.inputs({two, two})
            .outputs({two})
            .stage(process(kind<28>(), {input(0), input(1)}, registers({0}), {two}))
            .stage(ret({reg(0)}));
        HandProgram p;
        p.add(root.build());
        p.add(callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        const std::string result = runs_as_interpreted(program, plan, a, b);
        EXPECT_EQ(result != "ok", row.fails) << result;
    }
}

struct ThreadedRow
{
    std::string name;
    std::vector<Stage> root; // inputs: two two-channel F32 streams; output: one
};

// A Call's constant offset and length are kept in the bytes of the targets that jump threading rewrites on
// Branches, Switches and Jumps, so Calls whose constants are the indices of stages that threading skips
// (a chain of Jumps, a constant flag's Copy that settles the Branch after it) keep their segment: the same
// output, or the same error, as without the plan.
TEST(CallPlan, ConstantSegmentsNamingSkippedStagesRunAsInterpreted)
{
    const PortType two = atom(PrimitiveType::f32, Timing::stream, 2);
    const PortType flag = atom(PrimitiveType::bool_, Timing::uniform);
    auto add = [&](StageOperand x, StageOperand y, std::uint64_t out) {
        return process(kind<11>(), {std::move(x), std::move(y)}, registers({out}), {two});
    };
    std::vector<ThreadedRow> rows;
    rows.push_back({"an offset and a length naming Jumps",
                    {add(input(0), input(1), 0), jump(3), jump(4),
                     segment_call(1, 2, {reg(0), input(1)}, 0, 0), ret({reg(0)})}});
    rows.push_back(
        {"an offset and a length naming a Branch's Jumps",
         {add(input(0), input(1), 0),
          process(kind<31>(), {constant<float>({1.0f}), constant<float>({1.0f})}, registers({1}), {flag}),
          branch(reg(1), 3, 4), jump(5), jump(5), segment_call(3, 4, {reg(0), input(1)}, 0, 0),
          ret({reg(0)})}});
    rows.push_back({"an offset naming a constant flag's Copy",
                    {add(input(0), input(1), 0), copy(constant<bool>({true}), 1), branch(reg(1), 3, 5),
                     segment_call(1, 2, {reg(0), input(1)}, 0, 0), ret({reg(0)}), ret({input(0)})}});
    rows.push_back(
        {"an offset and a length naming a Switch's Jumps",
         {add(input(0), input(1), 0), Stage::Switch{constant<std::int32_t>({1}), {{Scalar::i32(1), 2}}, 3},
          jump(4), jump(4), segment_call(2, 3, {reg(0), input(1)}, 0, 0), ret({reg(0)})}});
    std::vector<float> a(16), b(16);
    for (std::size_t i = 0; i < 16; ++i)
    {
        a[i] = static_cast<float>(i) * 1.25f - 6.0f;
        b[i] = static_cast<float>(i % 4) - 0.5f;
    }
    for (ThreadedRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline root;
        root.inputs({two, two}).outputs({two});
        for (Stage& stage : row.root)
            root.stage(std::move(stage));
        HandPipeline callee;
        callee.inputs({two, two})
            .outputs({two})
            .stage(process(kind<22>(), {input(0), input(1)}, registers({0}), {two}))
            .stage(ret({reg(0)}));
        HandProgram p;
        p.add(root.build());
        p.add(callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.stages(program, PipelineIndex{0}).size(), row.root.size());
        EXPECT_EQ(runs_as_interpreted(program, plan, a, b), "ok");
    }
}

struct UnreadRow
{
    std::string name;
    std::vector<Stage> root; // inputs: two two-channel F32 streams; outputs: two
    HandPipeline callee;     // inputs: two two-channel F32 streams; output: one
    bool elided;             // the root's first stage, by the plan
    bool skipped = elided;   // and at run time
};

// A sum that the root hands only to a callee input the callee never reads is not computed: the register
// holds an empty view. A sum the callee reads, passes on, or that the root also returns is computed, and so
// is one the stream stage would leave to the interpreter. Outputs and the stage index are those of a run
// without the plan, and a sum left out never takes its stream from the arena.
TEST(CallPlan, SumsOnlyAnUnreadCalleeInputReceivesAreNotComputed)
{
    constexpr std::size_t frames = 64;
    const PortType two = atom(PrimitiveType::f32, Timing::stream, 2);
    auto add = [&](StageOperand x, StageOperand y, std::uint64_t out) {
        return process(kind<11>(), {std::move(x), std::move(y)}, registers({out}), {two});
    };
    auto call = [&](std::vector<StageOperand> args)
    {
        return Stage::Call{constant<std::int32_t>({0}),
                           segment_length(),
                           std::move(args),
                           registers({1}),
                           {two},
                           {},
                           PipelineIndex{1},
                           0};
    };
    auto callee = [&](std::vector<Stage> stages)
    {
        HandPipeline pipeline;
        pipeline.inputs({two, two}).outputs({two});
        for (Stage& stage : stages)
            pipeline.stage(std::move(stage));
        return pipeline;
    };
    std::vector<UnreadRow> rows;
    rows.push_back({"an input the callee never reads",
                    {add(input(0), input(1), 0), call({input(0), reg(0)}), ret({reg(1), input(1)})},
                    callee({ret({input(0)})}),
                    true});
    rows.push_back({"an input the callee adds",
                    {add(input(0), input(1), 0), call({input(0), reg(0)}), ret({reg(1), input(1)})},
                    callee({add(input(0), input(1), 0), ret({reg(0)})}),
                    false});
    rows.push_back({"an input the callee returns",
                    {add(input(0), input(1), 0), call({input(0), reg(0)}), ret({reg(1), input(1)})},
                    callee({ret({input(1)})}),
                    false});
    rows.push_back({"a sum the root also returns",
                    {add(input(0), input(1), 0), call({input(0), reg(0)}), ret({reg(1), reg(0)})},
                    callee({ret({input(0)})}),
                    false});
    rows.push_back({"a sum passed to a read and an unread input",
                    {add(input(0), input(1), 0), call({reg(0), reg(0)}), ret({reg(1), input(1)})},
                    callee({ret({input(0)})}),
                    false});
    // Two single values are the interpreter's to add, so the sum is computed after all.
    rows.push_back({"a sum of two splats",
                    {add(StageOperand::SplatConstant{Scalar::f32(1.5f), 2},
                         StageOperand::SplatConstant{Scalar::f32(-0.25f), 2}, 0),
                     call({input(0), reg(0)}), ret({reg(1), input(1)})},
                    callee({ret({input(0)})}),
                    true,
                    false});
    std::vector<float> a(2 * frames), b(2 * frames);
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<float>(i) * 0.25f - 7.0f;
        b[i] = static_cast<float>(i % 7) + 0.5f;
    }
    for (UnreadRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline root;
        root.inputs({two, two}).outputs({two, two});
        for (Stage& stage : row.root)
            root.stage(std::move(stage));
        HandProgram p;
        p.add(root.build());
        p.add(row.callee.build());
        const Program program = std::move(p).build(frames);
        const ExecutionPlan plan(program);
        const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        ASSERT_EQ(stages.size(), 3u);
        EXPECT_EQ(stages[0].action, row.elided ? PlannedAction::elide : PlannedAction::stream);

        std::size_t bytes = 0;
        auto run = [&](const ExecutionPlan* with, std::vector<float>& out, std::vector<float>& second)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
            auto view = [&](const std::vector<float>& data)
            {
                return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(data)),
                                           io::StreamDataShape::interleaved(2, frames));
            };
            auto out_view = [&](std::vector<float>& data)
            {
                return io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(data)),
                                           io::StreamDataShape::interleaved(2, frames));
            };
            RunResult result = runner.run(program, PipelineIndex{0}, state, {view(a), view(b)},
                                          {out_view(out), out_view(second)}, 0, frames);
            bytes = run_plan_harness::arena_bytes_used(runner);
            return std::make_pair(result.ok() ? std::string("ok") : debug_text(result.error()),
                                  runner.context.current_stage);
        };
        std::vector<float> planned_out(2 * frames, -100.0f), planned_second(2 * frames, -100.0f);
        std::vector<float> plain_out(2 * frames, -100.0f), plain_second(2 * frames, -100.0f);
        const auto planned = run(&plan, planned_out, planned_second);
        const std::size_t planned_bytes = bytes;
        const auto plain = run(nullptr, plain_out, plain_second);
        EXPECT_EQ(planned, plain);
        EXPECT_EQ(bits_of(planned_out), bits_of(plain_out));
        EXPECT_EQ(bits_of(planned_second), bits_of(plain_second));
        if (row.skipped)
        {
            EXPECT_LE(planned_bytes + 2 * frames * sizeof(float), bytes);
        }
    }
}

} // namespace run_plan_call_test
} // namespace tarnel_test
