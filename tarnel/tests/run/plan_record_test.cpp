// The execution plan's records of interpreted Calls, Processes and Returns: runs that read a stage's
// registers, inputs, output types, processor, state slot and segment from its record against runs without the
// plan, over registers holding views, held elements and inputs, segments of every form, missing inputs and
// stateful callees over two blocks.

#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"
#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_record_test
{

template <std::size_t Kind> std::shared_ptr<const Processor> kind()
{
    return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<Kind>));
}

std::shared_ptr<const Processor> stream_latch()
{
    return std::make_shared<const Processor>(processors::Latch{2, PrimitiveType::f32, Timing::stream});
}

constexpr std::size_t frames = 8;
const PortType two = atom(PrimitiveType::f32, Timing::stream, 2);
const PortType held_pair = atom(PrimitiveType::f32, Timing::uniform, 2);
const PortType one_f32 = atom(PrimitiveType::f32, Timing::uniform);

struct Row
{
    std::string name;
    HandPipeline root;   // run with two two-channel F32 streams; outputs: `outputs`
    HandPipeline callee; // pipeline 1
    std::vector<PortType> outputs;
    std::vector<std::size_t> recorded; // root stages that must have a record
    bool fails = false;
};

// What one run left: the result's text per block, the stage it ended on, the outputs' bits and the events.
struct Ran
{
    std::vector<std::string> results;
    std::vector<std::size_t> stages;
    std::vector<std::vector<std::uint64_t>> outputs;
    std::vector<std::size_t> events;
    bool operator==(const Ran&) const = default;
};

// Two blocks through one state, the second over other inputs, so that a stateful stage shows what it kept.
Ran run_blocks(const Program& program, const ExecutionPlan* plan, const std::vector<PortType>& ports)
{
    std::vector<float> a(2 * frames), b(2 * frames);
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<float>(i) * 0.75f - 3.0f;
        b[i] = static_cast<float>(i % 5) - 1.5f;
    }
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun runner;
    runner.context.plan = tarnel::run::AttachedPlan::attach(plan, program);
    Ran ran;
    for (int block = 0; block < 2; ++block)
    {
        const std::vector<float>& first = block == 0 ? a : b;
        const std::vector<float>& second = block == 0 ? b : a;
        auto view = [](const std::vector<float>& data)
        {
            return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(data)),
                                       io::StreamDataShape::interleaved(2, frames));
        };
        std::vector<std::vector<float>> stores;
        for (const PortType& port : ports)
            stores.emplace_back(port == two ? 2 * frames : port == held_pair ? 2 : 1, -100.0f);
        std::vector<io::DataMut> outputs;
        for (std::size_t o = 0; o < ports.size(); ++o)
            outputs.push_back(
                ports[o] == two ? io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(stores[o])),
                                                      io::StreamDataShape::interleaved(2, frames))
                                : io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(stores[o]))));
        runner.context.emitted_events.clear();
        RunResult result =
            runner.run(program, PipelineIndex{0}, state, {view(first), view(second)}, outputs, 0, frames);
        ran.results.push_back(result.ok() ? std::string("ok") : debug_text(result.error()));
        ran.stages.push_back(runner.context.current_stage);
        for (const std::vector<float>& store : stores)
            ran.outputs.push_back(bits_of(store));
        ran.events.push_back(runner.context.emitted_events.size());
    }
    return ran;
}

// A Call of pipeline 1 over `offset` and `length` with `args`, into registers `outs` of the types given.
Stage call_of(StageOperand offset, StageOperand length, std::vector<StageOperand> args,
              std::initializer_list<std::uint64_t> outs, std::vector<PortType> types)
{
    return Stage::Call{std::move(offset), std::move(length),
                       std::move(args),   registers(outs),
                       std::move(types),  {},
                       PipelineIndex{1},  0};
}

// The callee of most rows: a difference of its two streams, a sum of that and its first (a register and an
// input), and a Return of the sum and of its third input, a held element or a stream.
HandPipeline difference_callee(const PortType& third)
{
    HandPipeline callee;
    callee.inputs({two, two, third})
        .outputs({two, third})
        // A two-channel constant keeps the Add off the plan's stream kernels, so that it runs interpreted.
        .stage(copy(constant<float>({0.5f, -0.25f}), 2))
        .stage(process(kind<28>(), {input(0), input(1)}, registers({0}), {two}))
        .stage(process(kind<11>(), {reg(0), reg(2)}, registers({1}), {two}))
        .stage(ret({reg(1), input(2)}));
    return callee;
}

// A root whose Call passes a planned sum (a register's view), its second input and `third`, of type `type`;
// it returns the Call's two outputs.
HandPipeline calling_root(StageOperand offset, StageOperand length, StageOperand third,
                          const PortType& type = two, std::size_t extra_inputs = 0)
{
    HandPipeline root;
    std::vector<PortType> inputs(2 + extra_inputs, two);
    root.inputs(inputs)
        .outputs({two, type})
        .stage(process(kind<11>(), {input(0), input(1)}, registers({0}), {two}))
        .stage(process(kind<22>(), {constant<float>({1.5f}), constant<float>({-2.0f})}, registers({1}),
                       {one_f32}))
        .stage(copy(constant<std::int32_t>({2}), 4))
        .stage(call_of(std::move(offset), std::move(length), {reg(0), input(1), std::move(third)}, {2, 3},
                       {two, type}))
        .stage(ret({reg(2), reg(3)}));
    return root;
}

std::vector<Row> rows()
{
    std::vector<Row> made;
    made.push_back({"a held element passed on and returned, over the whole frame",
                    calling_root(constant<std::int32_t>({0}), segment_length(), reg(1), one_f32),
                    difference_callee(one_f32),
                    {two, one_f32},
                    {3}});
    made.push_back({"an input passed on, over a constant segment",
                    calling_root(constant<std::int32_t>({2}), constant<std::int32_t>({3}), input(0)),
                    difference_callee(two),
                    {two, two},
                    {3}});
    made.push_back({"an empty segment at the frame's end",
                    calling_root(segment_length(), constant<std::int32_t>({0}), input(0)),
                    difference_callee(two),
                    {two, two},
                    {3}});
    made.push_back({"an offset read from a held register",
                    calling_root(reg(4), constant<std::int32_t>({3}), input(0)),
                    difference_callee(two),
                    {two, two},
                    {3}});
    made.push_back({"a segment past the frame",
                    calling_root(constant<std::int32_t>({6}), segment_length(), input(0)),
                    difference_callee(two),
                    {two, two},
                    {3},
                    true});
    made.push_back({"a negative constant offset",
                    calling_root(constant<std::int32_t>({-1}), segment_length(), input(0)),
                    difference_callee(two),
                    {two, two},
                    {3},
                    true});
    made.push_back({"an argument from a missing input",
                    calling_root(constant<std::int32_t>({0}), segment_length(), input(2), two, 1),
                    difference_callee(two),
                    {two, two},
                    {3},
                    true});
    {
        // The missing input is read by the Process and the Return, each with a record.
        HandPipeline root;
        root.inputs({two, two, two})
            .outputs({two, two})
            .stage(copy(constant<float>({0.5f, -0.25f}), 1))
            .stage(process(kind<11>(), {reg(1), input(2)}, registers({0}), {two}))
            .stage(ret({reg(0), input(0)}));
        made.push_back({"a Process reading a missing input",
                        std::move(root),
                        difference_callee(two),
                        {two, two},
                        {1},
                        true});
        HandPipeline returning;
        returning.inputs({two, two, two}).outputs({two, two}).stage(ret({input(1), input(2)}));
        made.push_back({"a Return of a missing input",
                        std::move(returning),
                        difference_callee(two),
                        {two, two},
                        {0},
                        true});
    }
    {
        // The root's Process makes the value its Return gives back, and a Call after it fails: the host's
        // outputs keep what they held, as they do when the Return copies.
        HandPipeline root;
        root.inputs({two, two})
            .outputs({two, two})
            .stage(copy(constant<float>({0.5f, -0.25f}), 1))
            .stage(process(kind<11>(), {input(0), reg(1)}, registers({0}), {two}))
            .stage(call_of(constant<std::int32_t>({6}), segment_length(), {input(0), input(1), input(0)},
                           {2, 3}, {two, two}))
            .stage(ret({reg(0), reg(2)}));
        made.push_back({"a root's Process value returned after a Call that fails",
                        std::move(root),
                        difference_callee(two),
                        {two, two},
                        {1, 2},
                        true});
    }
    {
        // The held element is read as a view by the first Call, which copies it into the arena for the
        // register to keep; the second Call and the root's Return read that copy after the first callee
        // returned, and calls in between fill the arena with other values.
        HandPipeline twice;
        twice.inputs({two, two})
            .outputs({two, one_f32})
            .stage(process(kind<11>(), {input(0), input(1)}, registers({0}), {two}))
            .stage(process(kind<22>(), {constant<float>({1.5f}), constant<float>({-2.0f})}, registers({1}),
                           {one_f32}))
            .stage(call_of(constant<std::int32_t>({0}), segment_length(), {reg(0), input(1), reg(1)}, {2, 3},
                           {two, one_f32}))
            .stage(call_of(constant<std::int32_t>({1}), constant<std::int32_t>({4}),
                           {input(1), reg(0), reg(1)}, {4, 5}, {two, one_f32}))
            .stage(ret({reg(4), reg(1)}));
        made.push_back({"a held element passed to two Calls, then returned",
                        std::move(twice),
                        difference_callee(one_f32),
                        {two, one_f32},
                        {2, 3, 4}});
    }
    {
        // Two latches in the callee, in state slots 0 and 1, each holding the first frame it saw: the second
        // block shows what each slot kept.
        HandPipeline root;
        root.inputs({two, two})
            .outputs({held_pair, held_pair, two})
            .stage(call_of(constant<std::int32_t>({1}), constant<std::int32_t>({5}), {input(1), input(0)},
                           {0, 1, 2}, {held_pair, held_pair, two}))
            .stage(ret({reg(0), reg(1), reg(2)}));
        HandPipeline callee;
        callee.inputs({two, two})
            .outputs({held_pair, held_pair, two})
            .stage(copy(constant<float>({-1.0f, -2.0f}), 0))
            .stage(process(stream_latch(), {input(0), reg(0)}, registers({1}), {held_pair}, 0))
            .stage(process(stream_latch(), {input(1), reg(0)}, registers({2}), {held_pair}, 1))
            .stage(ret({reg(2), reg(1), input(0)}));
        made.push_back({"stateful stages in their slots over two blocks",
                        std::move(root),
                        std::move(callee),
                        {held_pair, held_pair, two},
                        {0}});
    }
    return made;
}

// Every row gives the same results, stages, outputs and events with the plan as without it, and the stages
// it names have records (so that the run with the plan reads them).
TEST(InterpretedRecords, RunAsTheStagesThemselves)
{
    for (Row& row : rows())
    {
        SCOPED_TRACE(row.name);
        HandProgram p;
        p.add(row.root.build());
        p.add(row.callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
        for (std::size_t stage : row.recorded)
        {
            ASSERT_LT(stage, steps.size());
            EXPECT_NE(steps[stage].record, no_record) << "stage " << stage;
        }
        const Ran planned = run_blocks(program, &plan, row.outputs);
        const Ran plain = run_blocks(program, nullptr, row.outputs);
        EXPECT_EQ(planned.results, plain.results);
        EXPECT_EQ(planned.stages, plain.stages);
        EXPECT_EQ(planned.outputs, plain.outputs);
        EXPECT_EQ(planned.events, plain.events);
        EXPECT_EQ(plain.results[0] != "ok", row.fails) << plain.results[0];
    }
}

// A Call's arguments are its callee's alone: once it returns, their memory goes back to the arena with the
// callee's own, so each further Call of eight arguments takes far less of the arena than its arguments' views
// would. Runs of 8 and 24 Calls, each giving its first input back.
TEST(InterpretedRecords, ACallsArgumentsGoBackToTheArenaWithItsCallee)
{
    constexpr std::size_t arguments = 8;
    auto bytes_of_calls = [](std::size_t calls) -> std::size_t
    {
        std::vector<StageOperand> passed;
        for (std::size_t a = 0; a < arguments; ++a)
            passed.push_back(input(a % 2));
        HandPipeline root;
        root.inputs({two, two}).outputs({two});
        for (std::size_t c = 0; c < calls; ++c)
            root.stage(call_of(constant<std::int32_t>({0}), segment_length(), passed, {c}, {two}));
        root.stage(ret({reg(calls - 1)}));
        HandPipeline callee;
        callee.inputs(std::vector<PortType>(arguments, two)).outputs({two}).stage(ret({input(0)}));
        HandProgram p;
        p.add(root.build());
        p.add(callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        EXPECT_NE(plan.steps(program, PipelineIndex{0})[0].record, no_record);
        std::vector<float> in(2 * frames), out(2 * frames, -1.0f);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(i) + 0.5f;
        const io::DataRef view = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(in)),
                                                     io::StreamDataShape::interleaved(2, frames));
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun runner;
        runner.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        EXPECT_TRUE(runner
                        .run(program, PipelineIndex{0}, state, {view, view},
                             {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                                  io::StreamDataShape::interleaved(2, frames))},
                             0, frames)
                        .ok());
        EXPECT_EQ(out, in);
        return run_plan_harness::arena_bytes_used(runner);
    };
    const std::size_t fewer = bytes_of_calls(8);
    const std::size_t more = bytes_of_calls(24);
    ASSERT_GT(more, fewer);
    // What stays of each Call is its output buffer and its register, not its arguments.
    EXPECT_LT((more - fewer) / 16, arguments * sizeof(io::DataRef));
}

// A chain of Calls deeper than the frame list's first room, each passing its input on: the list grows while
// the deepest Calls are made, after their arguments' mark, and must outlive those callees. Calls made after
// the chain returned fill the arena with other values, which a list given back with a callee would show.
TEST(InterpretedRecords, AFrameListGrownAfterACallsArgumentsOutlivesItsCallee)
{
    constexpr std::size_t depth = 7;
    HandProgram p;
    HandPipeline root;
    root.inputs({two, two}).outputs({two, two});
    root.stage(call(1, {input(0)}, registers({0}), {two}, 0));
    for (std::size_t c = 1; c <= 4; ++c)
        root.stage(call(depth, {input(1)}, registers({c}), {two}, 1));
    root.stage(ret({reg(0), reg(4)}));
    p.add(root.build());
    for (std::size_t level = 1; level < depth; ++level)
    {
        HandPipeline link;
        link.inputs({two}).outputs({two});
        link.stage(call(level + 1, {input(0)}, registers({0}), {two}, 0)).stage(ret({reg(0)}));
        p.add(link.build());
    }
    // The end of the chain, and the later calls' callee, which makes a sum of its own.
    HandPipeline last;
    last.inputs({two}).outputs({two});
    last.stage(process(kind<11>(), {input(0), input(0)}, registers({0}), {two})).stage(ret({reg(0)}));
    p.add(last.build());
    const Program program = std::move(p).build(64);
    const ExecutionPlan plan(program);
    for (std::size_t level = 1; level < depth; ++level)
        EXPECT_NE(plan.steps(program, PipelineIndex{level})[0].record, no_record) << "level " << level;
    const Ran planned = run_blocks(program, &plan, {two, two});
    const Ran plain = run_blocks(program, nullptr, {two, two});
    EXPECT_EQ(plain.results, (std::vector<std::string>{"ok", "ok"}));
    EXPECT_EQ(planned.results, plain.results);
    EXPECT_EQ(planned.stages, plain.stages);
    EXPECT_EQ(planned.outputs, plain.outputs);
}

// A stage with an operand that is neither a register nor an input has no record, and neither has a Call
// whose outputs and output types do not pair up; one of each next to stages that have one.
TEST(InterpretedRecords, OnlyStagesOfRegistersAndInputsHaveOne)
{
    HandPipeline root;
    root.inputs({two, two})
        .outputs({two})
        .stage(process(kind<11>(), {input(0), constant<float>({1.0f, 2.0f})}, registers({0}), {two}))
        .stage(process(kind<11>(), {input(0), reg(0)}, registers({1}), {two}))
        .stage(call_of(constant<std::int32_t>({0}), segment_length(), {reg(1), input(1), input(1)}, {2, 3},
                       {two, two}))
        .stage(ret({constant<float>({0.0f, 1.0f})}));
    HandProgram p;
    p.add(root.build());
    p.add(difference_callee(two).build());
    const Program program = std::move(p).build(64);
    const ExecutionPlan plan(program);
    const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].record, no_record);
    ASSERT_NE(steps[1].record, no_record);
    ASSERT_NE(steps[2].record, no_record);
    EXPECT_EQ(steps[3].record, no_record);
    // The Call's words are its three arguments, then its two output registers.
    const InterpretedStage& call = plan.records()[steps[2].record];
    ASSERT_EQ(call.operands, 3u);
    ASSERT_EQ(call.outputs, 2u);
    const std::span<const std::uint32_t> words = plan.words().subspan(call.words, 5);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.end()),
              (std::vector<std::uint32_t>{1, input_word | 1, input_word | 1, 2, 3}));
    EXPECT_TRUE(call.length_is_frame_count);
    EXPECT_FALSE(call.offset_is_frame_count);
    EXPECT_EQ(call.callee, 1u);
}

// A Call whose output registers and output types do not pair up is refused by validation; planted past it,
// it has no record and runs as it does without the plan: with more registers than types, and more types than
// registers. Each buffer goes to the register it was made for, so the first register takes the callee's
// output and a register past the types is left alone, over a segment (where an unread register's buffer holds
// only the segment) as over the whole frame.
TEST(InterpretedRecords, ACallWhoseOutputsAndTypesDoNotPairUpHasNone)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::uint64_t> registers;
        std::vector<PortType> types;
        std::uint64_t returned; // the root's Return value, a register the Call writes
        std::int32_t offset;    // of a segment of five frames, or the whole frame when negative
    };
    const Case cases[] = {
        {"two registers, one type", {2, 3}, {two}, 2, -1},
        {"two registers, one type, over a segment", {2, 3}, {two}, 2, 1},
        {"one register, two types", {2}, {two, two}, 2, 1},
        {"one register, two types, over the whole frame", {2}, {two, two}, 2, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const StageOperand offset = constant<std::int32_t>({std::max(c.offset, 0)});
        const StageOperand length = c.offset < 0 ? segment_length() : constant<std::int32_t>({5});
        const Stage unpaired = call_of(offset, length, {input(0), input(1)}, c.registers, c.types);
        HandPipeline root;
        root.inputs({two, two}).outputs({two}).stage(unpaired).stage(ret({reg(c.returned)}));
        auto refused = root.try_build();
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(debug_text(refused.error()),
                  "OutputTypeCountMismatch { stage: 0, outputs: " + std::to_string(c.registers.size()) +
                      ", output_types: " + std::to_string(c.types.size()) + " }");
        // The same root with its types paired, then the Call swapped for the unpaired one.
        HandPipeline paired;
        paired.inputs({two, two})
            .outputs({two})
            .stage(call_of(offset, length, {input(0), input(1)}, c.registers,
                           std::vector<PortType>(c.registers.size(), two)))
            .stage(ret({reg(c.returned)}));
        Pipeline planted = paired.build();
        planted.stages[0] = unpaired;
        // One buffer, for the fewer of the two.
        HandPipeline callee;
        callee.inputs({two, two}).outputs({two}).stage(ret({input(1)}));
        HandProgram p;
        p.add(std::move(planted));
        p.add(callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].record, no_record);
        EXPECT_NE(steps[1].record, no_record);
        const Ran planned = run_blocks(program, &plan, {two});
        const Ran plain = run_blocks(program, nullptr, {two});
        EXPECT_EQ(plain.results, (std::vector<std::string>{"ok", "ok"}));
        EXPECT_EQ(planned.results, plain.results);
        EXPECT_EQ(planned.stages, plain.stages);
        EXPECT_EQ(planned.outputs, plain.outputs);
    }
}

// A plan is taken only by the program it was prepared for, as that program is: not by a copy at another
// address, nor after the program was replaced in place by one of other stage kinds, or had a stage with a
// record rebuilt around a new processor. A refused plan runs as no plan does.
TEST(InterpretedRecords, AttachingRefusesAPlanNotPreparedForTheProgram)
{
    auto calling = []
    {
        HandProgram p;
        p.add(calling_root(constant<std::int32_t>({0}), segment_length(), input(1)).build());
        p.add(difference_callee(two).build());
        return std::move(p).build(64);
    };
    Program program = calling();
    const ExecutionPlan plan(program);
    EXPECT_EQ(AttachedPlan::attach(&plan, program).get(), &plan);
    EXPECT_EQ(AttachedPlan::attach(nullptr, program).get(), nullptr);
    const Program elsewhere = program;
    EXPECT_EQ(AttachedPlan::attach(&plan, elsewhere).get(), nullptr);

    struct Case
    {
        const char* name;
        void (*change)(Program&);
    };
    const Case cases[] = {
        {"a stage of another kind", [](Program& p) { p.pipelines[0]->stages[0] = copy(input(0), 0); }},
        {"a recorded stage over a new processor of the same kind",
         [](Program& p) {
             p.pipelines[1]->stages[2] = process(kind<11>(), {reg(0), reg(2)}, registers({1}), {two});
         }},
        {"one stage fewer", [](Program& p) { p.pipelines[1]->stages.pop_back(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Program changed = calling();
        const ExecutionPlan stale(changed);
        ASSERT_EQ(AttachedPlan::attach(&stale, changed).get(), &stale);
        c.change(changed);
        EXPECT_EQ(AttachedPlan::attach(&stale, changed).get(), nullptr);
    }

    // Replaced in place by a program whose root's first stage is a Copy where the plan has a Process.
    HandProgram other;
    HandPipeline root;
    root.inputs({two, two})
        .outputs({two})
        .stage(copy(input(1), 0))
        .stage(process(kind<11>(), {input(0), reg(0)}, registers({1}), {two}))
        .stage(copy(reg(1), 2))
        .stage(copy(reg(2), 3))
        .stage(ret({reg(3)}));
    other.add(root.build());
    other.add(difference_callee(two).build());
    program = std::move(other).build(64);
    EXPECT_EQ(AttachedPlan::attach(&plan, program).get(), nullptr);
    const Ran stale = run_blocks(program, &plan, {two});
    const Ran plain = run_blocks(program, nullptr, {two});
    EXPECT_EQ(plain.results, (std::vector<std::string>{"ok", "ok"}));
    EXPECT_EQ(stale, plain);
}

} // namespace run_plan_record_test
} // namespace tarnel_test
