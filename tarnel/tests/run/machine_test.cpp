// The run machine over hand-built programs: frames and calls over segments, control flow, failures wrapped
// once per live frame, and segment errors, across the block sizes.

#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

namespace run_machine_test
{

using namespace tarnel_test;
using tarnel::program::Stage;
using tarnel::program::StageOperand;

// Turns plain register numbers into the Call's output list, where `outputs` and `types` are paired
// by position. `slot` is the entry of the caller's call_states that holds the callee's state. No
// use of this helper below passes it, so those calls take slot 0, even where one pipeline calls
// the same callee twice.
Stage call_over(std::size_t callee, StageOperand offset, StageOperand length, std::vector<StageOperand> args,
                std::vector<std::uint64_t> outputs, std::vector<PortType> types, std::uint64_t slot = 0)
{
    std::vector<tarnel::program::RegisterIndex> regs;
    for (std::uint64_t r : outputs)
        regs.push_back(tarnel::program::RegisterIndex(r));
    return Stage::Call{std::move(offset),     std::move(length),
                       std::move(args),       std::move(regs),
                       std::move(types),      {},
                       PipelineIndex{callee}, slot};
}

// A one-element constant, which is the shape a segment's offset or length must have; a constant of
// two elements is refused there.
StageOperand i32_constant(std::int32_t value)
{
    return constant<std::int32_t>({value});
}

// A pipeline that passes its one f32 stream input through.
Pipeline pass_through()
{
    return HandPipeline().inputs({f32_stream()}).outputs({f32_stream()}).stage(ret({input(0)})).build();
}

// Root: r0 = -1 everywhere, then a call of pass_through over [offset, offset + length) writes the input
// there.
Program segment_program(StageOperand offset, StageOperand length)
{
    // The root must be added first, because pipelines are numbered in the order they are added and
    // the call names its callee as pipeline 1. The scalar -1 copied into register 0 becomes the
    // earlier value that the call has to keep outside its segment.
    HandProgram program;
    program.add(
        HandPipeline()
            .inputs({f32_stream()})
            .outputs({f32_stream()})
            .stage(copy(constant<float>({-1.0f}), 0))
            .stage(call_over(1, std::move(offset), std::move(length), {input(0)}, {0}, {f32_stream()}))
            .stage(ret({reg(0)}))
            .build());
    program.add(pass_through());
    return std::move(program).build(max_block);
}

// Runs the same program shape at several block sizes and checks each frame on both sides of the
// segment's edges. The input holds frame + 1, so a value written one frame off would differ from
// what is expected.
TEST(Machine, CallWritesOnlyItsSegmentAndPreFillsTheRest)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        // With 64 frames the segment is [16, 48), leaving frames to keep on both sides. With a
        // single frame both divisions give 0, so the segment is empty and the whole output must
        // stay -1.
        std::size_t offset = frames / 4;
        std::size_t length = frames / 2;
        Program program = segment_program(i32_constant(static_cast<std::int32_t>(offset)),
                                          i32_constant(static_cast<std::int32_t>(length)));
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        HostStream<float> in(1, frames);
        for (std::size_t f = 0; f < frames; ++f)
            in.values[f] = static_cast<float>(f + 1);
        // 99 is neither the root's -1 nor, at its own frame, an expected result to be left over,
        // except where the input itself reaches 99 at frame 98.
        HostStream<float> out(1, frames, 99.0f);
        MachineRun run;
        ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 0, frames));
        for (std::size_t f = 0; f < frames; ++f)
        {
            bool inside = f >= offset && f < offset + length;
            ASSERT_EQ(out.values[f], inside ? in.values[f] : -1.0f) << "frame " << f;
        }
        // A finished run must leave no entry on the context's call stack, while the callee's state
        // stays in slot 0 of the root's state.
        EXPECT_EQ(run.context.call_stack.size(), 0u);
        EXPECT_NE(state.call_states[0], nullptr);
    }
}

// The host buffers are longer than the run: 128 frames against the range [32, 96). Frames 0 to 31
// and 96 to 127 must keep the 0 they started with, so the range's numbers count from the start of
// the host buffer and its end is exclusive.
TEST(Machine, ReturnWritesExactlyTheRunRange)
{
    Program program = []
    {
        HandProgram p;
        p.add(pass_through());
        return std::move(p).build(max_block);
    }();
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostStream<float> in(1, 128, 5.0f);
    HostStream<float> out(1, 128, 0.0f);
    MachineRun run;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 32, 96));
    for (std::size_t f = 0; f < 128; ++f)
        ASSERT_EQ(out.values[f], f >= 32 && f < 96 ? 5.0f : 0.0f) << "frame " << f;
}

// The pipeline declares one output but its Return carries no value. At the root the host's buffer
// is then left as it was, here 7, rather than zeroed.
TEST(Machine, ReturnWithoutValuesLeavesOutputsUnchanged)
{
    HandProgram p;
    p.add(HandPipeline().outputs({f32_stream()}).stage(ret()).build());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostStream<float> out(1, 64, 7.0f);
    MachineRun run;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 0, 64));
    EXPECT_EQ(out.values, std::vector<float>(64, 7.0f));
}

// A callee whose Branch on parameter 0 fails unless the parameter is a Bool; it returns the segment length.
Pipeline branching_leaf()
{
    // Both targets are stage 1, so the condition's value cannot change the result and the Branch
    // matters only for its type check. Once past it, the returned segment length tells the caller
    // which segment the callee ran over.
    return HandPipeline()
        .outputs({atom(PrimitiveType::i32, Timing::uniform)})
        .stage(branch(parameter(0), 1, 1))
        .stage(ret({segment_length()}))
        .build();
}

// Calls three pipelines deep, fails in the innermost and then runs again on the same state.
// Segment offsets count from the caller's own start, while the recorded frames are absolute: the
// run is [64, 128), offset 8 and length 8 give [72, 80), and offset 2 and length 4 inside that
// give [74, 78).
TEST(Machine, FailureTwoCallsDeepIsWrappedOncePerFrameAndStateSurvives)
{
    HandProgram p;
    PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform);
    p.add(HandPipeline()
              .outputs({i32_uniform})
              .stage(call_over(1, i32_constant(8), i32_constant(8), {}, {0}, {i32_uniform}))
              .stage(ret({reg(0)}))
              .build());
    // The copy at stage 0 puts this call at stage 1, which lets the expected call sites below tell
    // a stage number from a call slot: the call's slot is 0.
    p.add(HandPipeline()
              .outputs({i32_uniform})
              .stage(copy(i32_constant(0), 1))
              .stage(call_over(2, i32_constant(2), i32_constant(4), {}, {0}, {i32_uniform}))
              .stage(ret({reg(0)}))
              .build());
    p.add(branching_leaf());
    p.parameter(1, Scalar::i32(1));
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostUniform<std::int32_t> out({0});
    MachineRun run;

    // An i32 is what the program declares for this parameter, yet the leaf's Branch refuses it,
    // because a condition has to be a Bool when the stage runs.
    std::vector<Scalar> bad{Scalar::i32(1)};
    run.context.parameters = bad;
    RunResult failed = run.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 64, 128);
    ASSERT_FALSE(failed);
    Unwrapped layers = unwrap(failed.error());
    // The root has no call site, as no stage called it. In the other frames the site names the
    // calling pipeline and the stage of the call, so the leaf's site is stage 1 of pipeline 1.
    CallFrame root{std::nullopt, PipelineIndex{0}, {64, 128}};
    CallFrame mid{CallSite{PipelineIndex{0}, 0}, PipelineIndex{1}, {72, 80}};
    CallFrame leaf{CallSite{PipelineIndex{1}, 1}, PipelineIndex{2}, {74, 78}};
    // The layers run from the outermost inward, and each one holds the call stack as it stood at
    // its own depth: one frame, then two, then three. A frame wrapped twice, or skipped, would
    // change the count or the stacks.
    ASSERT_EQ(layers.stacks.size(), 3u);
    EXPECT_EQ(layers.stacks[0], (std::vector<CallFrame>{root}));
    EXPECT_EQ(layers.stacks[1], (std::vector<CallFrame>{root, mid}));
    EXPECT_EQ(layers.stacks[2], (std::vector<CallFrame>{root, mid, leaf}));
    // Under the wrapping layers the original error must still be there with its details: where the
    // operand was read, the type expected and the value found.
    const auto* mismatch = layers.innermost->get_if<errors::OperandTypeMismatch>();
    ASSERT_NE(mismatch, nullptr);
    EXPECT_EQ(mismatch->site, OperandSite::branch_condition);
    EXPECT_EQ(mismatch->expected, DataType::primitive(PrimitiveType::bool_));
    EXPECT_EQ(mismatch->found, Scalar::i32(1));
    // The stack has to be empty after a failure too, since the next run below uses the same
    // context. The nested states sit at index 0 on both levels, following the slots and not the
    // stages, and must survive the failure.
    EXPECT_EQ(run.context.call_stack.size(), 0u);
    ASSERT_NE(state.call_states[0], nullptr);
    ASSERT_NE(state.call_states[0]->call_states[0], nullptr);

    // The second run differs from the first in the parameter alone. The leaf now returns its
    // segment length, 4, which passes through register 0 of both callers to the host.
    std::vector<Scalar> good{Scalar::boolean(true)};
    run.context.parameters = good;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 64, 128));
    EXPECT_EQ(out.values[0], 4);
}

// Every operand form, returned by the root or passed as a Call's arguments to a callee that returns its
// inputs: a Call writes each argument's view into the arena without first clearing it, so one it left
// unwritten would hand the callee whatever the arena held there before.
TEST(Machine, ReadsEveryOperandForm)
{
    PortType f32_mono = f32_stream();
    PortType i32_mono = atom(PrimitiveType::i32, Timing::stream);
    PortType events = atom(PrimitiveType::f32, Timing::event);
    // Paired by position with `operands` below: entry i is the type of operand i, of output i and,
    // when passed through a call, of the callee's input i. An operand added to one list needs its
    // type at the same place in the other.
    const std::vector<PortType> types{f32_stream(std::uint16_t{2}),
                                      f32_stream(std::uint16_t{2}),
                                      f32_mono,
                                      i32_mono,
                                      f32_mono,
                                      f32_mono,
                                      atom(PrimitiveType::i32, Timing::uniform),
                                      events};
    // The repeat forms turn one value into a mono stream. They take it from a parameter, the
    // segment length, a register and a uniform input in turn, which read as 4, the frame count, 5
    // and 6 in the checks below.
    std::vector<StageOperand> operands{StageOperand::StreamConstant{0},
                                       StageOperand::SplatConstant{Scalar::f32(3.0f), 2},
                                       StageOperand::StreamRepeatOf{StageOperand::Parameter{0}},
                                       StageOperand::StreamRepeatOf{StageOperand::SegmentLength{}},
                                       stream_repeat_of_register(0),
                                       StageOperand::StreamRepeatOf{StageOperand::PipelineInput{0}},
                                       parameter(1),
                                       StageOperand::EmptyEvent{events}};
    for (bool through_call : {false, true})
    {
        SCOPED_TRACE(through_call ? "passed to a callee" : "returned");
        HandProgram p;
        HandPipeline root;
        root.inputs({atom(PrimitiveType::f32, Timing::uniform)})
            .outputs(types)
            .stream_constants(
                {stream_constant_row(ElementVec::from_elements<float>({1.0f, 2.0f}), max_block)})
            .stage(copy(constant<float>({5.0f}), 0));
        if (through_call)
        {
            // Registers 1 to 8 take the callee's outputs, one per operand.
            std::vector<StageOperand> returned;
            std::vector<StageOperand> callee_inputs;
            std::vector<std::uint64_t> outputs;
            for (std::size_t i = 0; i < operands.size(); ++i)
            {
                returned.push_back(reg(i + 1));
                callee_inputs.push_back(input(i));
                outputs.push_back(i + 1);
            }
            // Offset 0 with the caller's own segment length covers the whole run. Both
            // arrangements therefore have the same expected values, and the checks below need not
            // know which one ran.
            root.stage(call_over(1, i32_constant(0), StageOperand::SegmentLength{}, operands, outputs, types))
                .stage(ret(std::move(returned)));
            p.add(root.build());
            p.add(HandPipeline().inputs(types).outputs(types).stage(ret(std::move(callee_inputs))).build());
        }
        else
        {
            root.stage(ret(operands));
            p.add(root.build());
        }
        // Parameter operands count positions in the list given to the run, not the numbers used in
        // these declarations: Parameter{0} reads 4 and parameter(1) reads -7.
        p.parameter(1, Scalar::f32(0)).parameter(2, Scalar::i32(0));
        Program program = std::move(p).build(max_block);
        std::vector<Scalar> parameters{Scalar::f32(4.0f), Scalar::i32(-7)};
        for (std::size_t frames : block_sizes())
        {
            SCOPED_TRACE(frames);
            // The program is built once for each arrangement and reused for all block sizes, but
            // each size starts from a fresh state.
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            HostStream<float> table(2, frames), splat(2, frames), param(1, frames), repeat_reg(1, frames),
                repeat_input(1, frames);
            HostStream<std::int32_t> length(1, frames);
            HostUniform<std::int32_t> uniform({0});
            // The host's event output lives in an arena of its own, apart from the one the machine
            // runs in.
            Arena events_arena(1 << 12);
            io::DataMut event_out = alloc_event_payload(events_arena, events, frames, 4);
            std::vector<float> six{6.0f};
            io::DataRef uniform_in = io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(six)));
            MachineRun run;
            run.context.parameters = parameters;
            ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {uniform_in},
                                {table.mut(), splat.mut(), param.mut(), length.mut(), repeat_reg.mut(),
                                 repeat_input.mut(), uniform.mut(), event_out},
                                0, frames));
            // The two-channel outputs are interleaved, so frame f has its channels at 2f and 2f +
            // 1. The constant row {1, 2} must come back in each frame, with 1 in the first channel
            // and 2 in the second.
            for (std::size_t f = 0; f < frames; ++f)
            {
                ASSERT_EQ(table.values[2 * f], 1.0f);
                ASSERT_EQ(table.values[2 * f + 1], 2.0f);
                ASSERT_EQ(splat.values[2 * f + 1], 3.0f);
                ASSERT_EQ(param.values[f], 4.0f);
                ASSERT_EQ(length.values[f], static_cast<std::int32_t>(frames));
                ASSERT_EQ(repeat_reg.values[f], 5.0f);
                ASSERT_EQ(repeat_input.values[f], 6.0f);
            }
            EXPECT_EQ(uniform.values[0], -7);
            // Reading the payload back also shows that an empty event operand leaves a valid
            // output holding no events.
            EXPECT_EQ(event_out.events()->count(), 0u);
        }
    }
}

// A pair of segment operands that the machine must refuse, with the error it must give for them.
struct SegmentCase
{
    const char* name;
    StageOperand offset;
    StageOperand length;
    RunError expected;
};

// Each case runs a root over 6 frames whose call has one bad segment operand, or a range that does
// not fit. The other operand is a valid one, so that the reported error can be traced to a single
// cause.
TEST(Machine, SegmentOperandsAreCheckedBeforeTheCall)
{
    std::vector<SegmentCase> cases;
    cases.push_back({"negative offset", i32_constant(-1), i32_constant(1),
                     errors::InvalidSegmentOperandValue{"offset", Scalar::i32(-1)}});
    cases.push_back({"non-integer length", i32_constant(0), constant<float>({2.0f}),
                     errors::InvalidSegmentOperandValue{"length", Scalar::f32(2.0f)}});
    // Each operand is valid alone, but 3 + 5 is 8, past the 6 frames of the caller. The error
    // carries the offset, the length and the frame count.
    cases.push_back(
        {"past the frame count", i32_constant(3), i32_constant(5), errors::InvalidSegmentRange{3, 5, 6}});
    // An empty segment is no exception to the range check: its offset still has to lie within the
    // block, and 7 is past 6.
    cases.push_back({"offset past the frame count", i32_constant(7), i32_constant(0),
                     errors::InvalidSegmentRange{7, 0, 6}});
    cases.push_back({"two-value offset", constant<std::int32_t>({1, 2}), i32_constant(1),
                     errors::SegmentOperandNotScalar{"offset"}});
    // A stream is refused for its shape even though its element type is i32 and it holds the same
    // value in each frame.
    cases.push_back({"stream length", i32_constant(0), StageOperand::SplatConstant{Scalar::i32(1), 1},
                     errors::SegmentOperandNotScalar{"length"}});
    // The root declares a single input, so input 3 does not exist. The failure to read the operand
    // is reported as it is, not turned into a segment error.
    cases.push_back({"missing input offset", input(3), i32_constant(1), errors::MissingInput{3}});
    for (SegmentCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Program program = segment_program(c.offset, c.length);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        HostStream<float> in(1, 6, 1.0f);
        HostStream<float> out(1, 6);
        MachineRun run;
        RunResult result = run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 0, 6);
        ASSERT_FALSE(result);
        Unwrapped layers = unwrap(result.error());
        // One layer means that the root's frame alone was live: the segment is checked before the
        // callee gets a frame of its own.
        EXPECT_EQ(layers.stacks.size(), 1u);
        // Comparing the texts covers the error's kind and its values together, whichever kind of
        // error the case expects.
        EXPECT_EQ(debug_text(*layers.innermost), debug_text(c.expected));
        EXPECT_NE(state.call_states[0], nullptr);
    }
}

// The callee still runs when its segment is empty, which shows in the uniform output. The stream
// has no frame to write, so register 0 keeps its 3 and the callee's 8 appears nowhere.
TEST(Machine, ZeroLengthCallKeepsPreFilledOutputAndReadsZeroSegmentLength)
{
    HandProgram p;
    PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform);
    p.add(HandPipeline()
              .outputs({f32_stream(), i32_uniform})
              .stage(copy(constant<float>({3.0f}), 0))
              .stage(copy(i32_constant(-9), 1))
              .stage(call_over(1, i32_constant(2), i32_constant(0), {}, {0, 1}, {f32_stream(), i32_uniform}))
              .stage(ret({reg(0), reg(1)}))
              .build());
    p.add(HandPipeline()
              .outputs({f32_stream(), i32_uniform})
              .stage(ret({constant<float>({8.0f}), segment_length()}))
              .build());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostStream<float> out(1, 4);
    // Three starting values tell the writers apart: -1 is the host's, -9 the root's earlier
    // register value and 0 the callee's segment length. A call that was skipped would leave -9.
    HostUniform<std::int32_t> length({-1});
    MachineRun run;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {}, {out.mut(), length.mut()}, 0, 4));
    EXPECT_EQ(out.values, std::vector<float>(4, 3.0f));
    // A uniform output is the callee's value whatever the segment: the callee wrote 0.
    EXPECT_EQ(length.values[0], 0);
}

// Exactly one of `result` and `failure` is set in each case: the value returned by the chosen
// target, or the operand at which the run must fail.
struct ControlCase
{
    const char* name;
    Stage stage; // stage 0; targets 1 and 2 return 1 and 2, stage 3 returns 3
    std::optional<std::int32_t> result;
    std::optional<OperandSite> failure;
};

TEST(Machine, BranchAndSwitchChooseTheirTargets)
{
    using Arm = Stage::SwitchArm;
    std::vector<ControlCase> cases;
    // The stage under test is stage 0, and target n returns n, so the output names the target that
    // was taken.
    cases.push_back({"branch true", branch(constant<bool>({true}), 1, 2), 1, {}});
    cases.push_back({"branch false", branch(constant<bool>({false}), 1, 2), 2, {}});
    cases.push_back({"branch on i32", branch(i32_constant(1), 1, 2), {}, OperandSite::branch_condition});
    // Arms are tried in order and the first match wins. Both patterns equal 5, and the result is 2
    // because the arm that leads to stage 2 comes first.
    cases.push_back({"switch first of equal arms",
                     Stage::Switch{i32_constant(5), {Arm{Scalar::i32(5), 2}, Arm{Scalar::i32(5), 1}}, 3},
                     2,
                     {}});
    // A pattern's type is checked when its arm is reached. The first arm matches, so the f32
    // pattern after it is not looked at and the run succeeds.
    cases.push_back({"switch bad pattern after the match",
                     Stage::Switch{i32_constant(5), {Arm{Scalar::i32(5), 1}, Arm{Scalar::f32(5), 2}}, 3},
                     1,
                     {}});
    // Here the i64 pattern is reached first and fails the run: 5 as an i64 is a type mismatch
    // against an i32, not a match and not an arm to skip.
    cases.push_back({"switch bad pattern before the match",
                     Stage::Switch{i32_constant(5), {Arm{Scalar::i64(5), 1}, Arm{Scalar::i32(5), 2}}, 3},
                     {},
                     OperandSite::switch_arm_pattern});
    cases.push_back({"switch no arms", Stage::Switch{i32_constant(5), {}, 3}, 3, {}});
    // With no matching arm control goes to the default target, the last field. It is stage 2 here
    // and not 3 as in the other cases, so the result shows that the field is read.
    cases.push_back({"switch no match", Stage::Switch{i32_constant(4), {Arm{Scalar::i32(5), 1}}, 2}, 2, {}});
    // The scrutinee's type is checked even when there are no arms to compare it with; otherwise
    // this would reach the default target and return 3.
    cases.push_back(
        {"switch on bool", Stage::Switch{constant<bool>({true}), {}, 3}, {}, OperandSite::switch_scrutinee});
    // The loop moves each case's stage into its program, so a case can be run once only.
    for (ControlCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandProgram p;
        PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform);
        p.add(HandPipeline()
                  .outputs({i32_uniform})
                  .stage(std::move(c.stage))
                  .stage(ret({i32_constant(1)}))
                  .stage(ret({i32_constant(2)}))
                  .stage(ret({i32_constant(3)}))
                  .build());
        Program program = std::move(p).build(max_block);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        HostUniform<std::int32_t> out({0});
        MachineRun run;
        RunResult result = run.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 0, 16);
        if (c.result)
        {
            ASSERT_TRUE(result);
            EXPECT_EQ(out.values[0], *c.result);
            continue;
        }
        ASSERT_FALSE(result);
        const auto* mismatch = unwrap(result.error()).innermost->get_if<errors::OperandTypeMismatch>();
        ASSERT_NE(mismatch, nullptr);
        EXPECT_EQ(mismatch->site, *c.failure);
    }
}

TEST(Machine, CallRunAgainInALoopDoesNotPreFillFromItsOwnResult)
{
    // Two turns through one Call: offset 0 then offset 1, each of length 1. The second turn's buffer is not
    // pre-filled from the first turn's result, so frame 0 ends up zero rather than the input.
    HandProgram p;
    // Memory 0 says whether a turn has already been made and memory 1 holds the offset. In the
    // first turn stage 3 loads false before stage 4 stores true, so the branch goes to stage 7 and
    // back to stage 1. In the second turn register 3 is 1 and register 2 is true, and the branch
    // leaves for the Return at stage 8. Loading after the store would end the loop one turn early.
    p.add(HandPipeline()
              .inputs({f32_stream()})
              .outputs({f32_stream()})
              .memories(
                  {ElementVec::from_elements<bool>({false}), ElementVec::from_elements<std::int32_t>({0})})
              .stage(copy(constant<float>({-1.0f}), 0))
              .stage(load(1, 3))
              .stage(call_over(1, reg(3), i32_constant(1), {input(0)}, {0}, {f32_stream()}))
              .stage(load(0, 2))
              .stage(store(constant<bool>({true}), 0))
              .stage(store(i32_constant(1), 1))
              .stage(branch(reg(2), 8, 7))
              .stage(jump(1))
              .stage(ret({reg(0)}))
              .build());
    p.add(pass_through());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostStream<float> in(1, 4);
    in.values = {1, 2, 3, 4};
    HostStream<float> out(1, 4, 9.0f);
    MachineRun run;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 0, 4));
    // The second turn writes input frame 1, which is 2. The other frames are zero: the 1 written
    // in the first turn is gone, and so is the -1 from stage 0, which the first turn's result had
    // replaced in register 0.
    EXPECT_EQ(out.values, (std::vector<float>{0, 2, 0, 0}));
}

// A callee of the root's f32 stream input: it calls pass_through over it (a stream buffer of the frame in its
// own frame of the arena) and returns the segment length. Its 64 registers' slots, zeroed first thing when
// its frame is made, cover what a callee before it took from the arena.
Pipeline buffering_callee(std::size_t pass_through_index)
{
    // Nothing reads register 63 afterwards. Its number sets how many registers the frame has, and
    // the call's result there is a stream buffer which dies with the frame.
    return HandPipeline()
        .inputs({f32_stream()})
        .outputs({atom(PrimitiveType::i32, Timing::uniform)})
        .stage(call(pass_through_index, {input(0)}, {RegisterIndex(63)}, {f32_stream()}, 0))
        .stage(ret({segment_length()}))
        .build();
}

// Pipeline `first` calls `first + 1` and so on down to `last`; each returns nothing.
void add_chain(HandProgram& program, std::size_t first, std::size_t last)
{
    // The program must already hold exactly `first` pipelines, since each call names the next
    // index. For 4 and 9 this adds pipelines 4 to 8, each calling the one after it, and then
    // pipeline 9, which just returns. With `first` equal to `last` that final one is all it adds.
    for (std::size_t p = first; p < last; ++p)
        program.add(HandPipeline().stage(call(p + 1, {}, {}, {}, 0)).stage(ret()).build());
    program.add(HandPipeline().stage(ret()).build());
}

// A pipeline that emits event 7 with the payload {0.5, 1.5} and returns nothing.
Pipeline emitting_callee()
{
    // The payload is read from a register of this callee, so the event has to keep the values once
    // the callee's frame is gone.
    return HandPipeline()
        .stage(copy(constant<float>({0.5f, 1.5f}), 0))
        .stage(Stage::EmitEvent{constant<std::int32_t>({7}), reg(0), {}})
        .stage(ret())
        .build();
}

// What a callee allocates is dead once it returns, so its memory is taken again by the next callee: a root
// of many calls, each of whose callees fills a frame-long buffer, stays within the arena's first chunk, which
// holds a few of those buffers but not all of them.
TEST(Machine, ACalleesArenaMemoryIsTakenAgainOnceItReturns)
{
    constexpr std::size_t calls = 80;
    constexpr std::size_t frames = max_block;
    HandProgram p;
    HandPipeline root;
    root.inputs({f32_stream()}).outputs({atom(PrimitiveType::i32, Timing::uniform)});
    // Each call writes a register of its own, while all of them share the callee and slot 0.
    // Returning the last register shows that the final call still ran over the full frame.
    for (std::size_t c = 0; c < calls; ++c)
        root.stage(call(1, {input(0)}, {RegisterIndex(c)}, {atom(PrimitiveType::i32, Timing::uniform)}, 0));
    root.stage(ret({reg(calls - 1)}));
    p.add(root.build());
    p.add(buffering_callee(2));
    p.add(pass_through());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostStream<float> in(1, frames, 2.0f);
    HostUniform<std::int32_t> out({0});
    MachineRun run;
    const std::size_t first_chunk = run.arena.capacity_bytes();
    // The test rests on this: the buffers of all the calls together must exceed the first chunk.
    // If they fitted, the capacity would stay the same even with no memory taken again.
    ASSERT_LT(first_chunk, calls * frames * sizeof(float));
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 0, frames));
    EXPECT_EQ(out.values[0], static_cast<std::int32_t>(frames));
    // An unchanged capacity means that the arena never had to add a chunk, so the callees' memory
    // was reused.
    EXPECT_EQ(run.arena.capacity_bytes(), first_chunk);
}

// What outlives a callee stays: an event's payload and call sites, and the frame list grown while a callee
// ran (a chain of calls deeper than the list's first room). Calls after them fill the arena with other
// values, which would show in the event or break the frames had their memory been taken again.
TEST(Machine, EventsAndFramesOfACalleeOutliveItsReturn)
{
    constexpr std::size_t depth = 6;
    constexpr std::size_t later_calls = 8;
    for (std::size_t frames : {std::size_t{1}, std::size_t{64}, max_block})
    {
        SCOPED_TRACE(frames);
        HandProgram p;
        HandPipeline root;
        root.inputs({f32_stream()}).outputs({atom(PrimitiveType::i32, Timing::uniform), f32_stream()});
        // The order matters. The deep chain runs first, so that the frame list grows inside a
        // callee, then the event is emitted, and the calls that could overwrite either come after.
        // Slots are given one per callee: 3, 1, 0 and 2.
        root.stage(call(4, {}, {}, {}, 3)).stage(call(3, {}, {}, {}, 1));
        for (std::size_t c = 0; c < later_calls; ++c)
            root.stage(
                call(1, {input(0)}, {RegisterIndex(c)}, {atom(PrimitiveType::i32, Timing::uniform)}, 0));
        root.stage(call(2, {input(0)}, {RegisterIndex(later_calls)}, {f32_stream()}, 2));
        root.stage(ret({reg(later_calls - 1), reg(later_calls)}));
        p.add(root.build());
        p.add(buffering_callee(2));
        p.add(pass_through());
        p.add(emitting_callee());
        // Pipelines 0 to 3 are the root, the buffering callee, the pass-through and the emitter,
        // so the chain takes 4 to 9. Its six frames lie on top of the root's, seven live at the
        // deepest point.
        add_chain(p, 4, 4 + depth - 1);
        Program program = std::move(p).build(max_block);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        HostStream<float> in(1, frames, -3.0f);
        HostUniform<std::int32_t> count({0});
        HostStream<float> out(1, frames, 0.0f);
        MachineRun run;
        ASSERT_TRUE(
            run.run(program, PipelineIndex{0}, state, {in.ref()}, {count.mut(), out.mut()}, 0, frames));
        EXPECT_EQ(count.values[0], static_cast<std::int32_t>(frames));
        EXPECT_EQ(out.values, in.values);
        EXPECT_TRUE(run.frames.empty());

        // The event is read after the later calls have run, so its code, call sites and payload
        // must have survived them. The one call site is the root's stage 1, and the emitting
        // pipeline is recorded apart from it.
        std::span<const EmittedEvent> events = run.context.emitted_events.items();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, 7);
        EXPECT_EQ(events[0].pipeline, PipelineIndex{3});
        ASSERT_EQ(events[0].call_sites.size(), 1u);
        EXPECT_EQ(events[0].call_sites[0], (CallSite{PipelineIndex{0}, 1}));
        ASSERT_TRUE(events[0].payload.has_value());
        std::span<const float> payload = events[0].payload->uniform_values()->typed<float>();
        EXPECT_EQ(std::vector<float>(payload.begin(), payload.end()), (std::vector<float>{0.5f, 1.5f}));
    }
}

// A root that runs a callee over its f32 stream input in some arrangement and returns the input back, given
// the register the callee's work lands in: the higher it is, the more the callee's frame takes.
struct CalleeShape
{
    const char* name;
    void (*add)(HandProgram& program, std::uint64_t callee_register);
};

// The callee: its work in register `r`, a copy of its input or the sum of it and zero.
Pipeline stream_callee(std::uint64_t r, bool processor)
{
    // Both forms give the input back unchanged, since adding zero alters nothing, so the caller
    // expects the same output whether the value came from a copy or from a processor.
    HandPipeline callee;
    callee.inputs({f32_stream()}).outputs({f32_stream()});
    if (processor)
        callee.stage(
            process(add_processor(), {input(0), constant<float>({0.0f})}, registers({r}), {f32_stream()}));
    else
        callee.stage(copy(input(0), r));
    return callee.stage(ret({reg(r)})).build();
}

const CalleeShape callee_shapes[] = {
    {"a callee returning nothing",
     [](HandProgram& p, std::uint64_t r)
     {
         p.add(HandPipeline()
                   .inputs({f32_stream()})
                   .outputs({f32_stream()})
                   .stage(call(1, {input(0)}, {}, {}, 0))
                   .stage(ret({input(0)}))
                   .build());
         p.add(HandPipeline().inputs({f32_stream()}).stage(copy(input(0), r)).stage(ret()).build());
     }},
    {"callees in turn, each returning the last one's value",
     [](HandProgram& p, std::uint64_t r)
     {
         // Each call reads the register that the call before it wrote, so a returned value has to
         // stay intact while the next callee runs and takes arena memory of its own.
         HandPipeline root;
         root.inputs({f32_stream()}).outputs({f32_stream()});
         root.stage(call(1, {input(0)}, {RegisterIndex(0)}, {f32_stream()}, 0));
         for (std::uint64_t c = 1; c < 4; ++c)
             root.stage(call(1, {reg(c - 1)}, {RegisterIndex(c)}, {f32_stream()}, 0));
         p.add(root.stage(ret({reg(3)})).build());
         p.add(stream_callee(r, false));
     }},
    {"a callee whose processor's value is returned",
     [](HandProgram& p, std::uint64_t r)
     {
         p.add(HandPipeline()
                   .inputs({f32_stream()})
                   .outputs({f32_stream()})
                   .stage(call(1, {input(0)}, {RegisterIndex(0)}, {f32_stream()}, 0))
                   .stage(ret({reg(0)}))
                   .build());
         p.add(stream_callee(r, true));
     }},
    {"a callee over a segment, called again over the rest",
     [](HandProgram& p, std::uint64_t r)
     {
         // The first call covers [0, 1). The processor then adds -1 to the segment length, and the
         // second call covers the remaining frames: with 2 frames, register 5 is 1 and the segment
         // is [1, 2). Both write register 0, and the second must keep frame 0 from the first. It
         // is a different Call stage, so this is not the loop case, where a Call meets its own
         // result.
         p.add(HandPipeline()
                   .inputs({f32_stream()})
                   .outputs({f32_stream()})
                   .stage(call_over(1, i32_constant(0), i32_constant(1), {input(0)}, {0}, {f32_stream()}))
                   .stage(process(add_processor(), {segment_length(), i32_constant(-1)}, registers({5}),
                                  {atom(PrimitiveType::i32, Timing::uniform)}))
                   .stage(call_over(1, i32_constant(1), reg(5), {input(0)}, {0}, {f32_stream()}))
                   .stage(ret({reg(0)}))
                   .build());
         p.add(stream_callee(r, false));
     }},
    {"nested callees",
     [](HandProgram& p, std::uint64_t r)
     {
         p.add(HandPipeline()
                   .inputs({f32_stream()})
                   .outputs({f32_stream()})
                   .stage(call(1, {input(0)}, {RegisterIndex(0)}, {f32_stream()}, 0))
                   .stage(ret({reg(0)}))
                   .build());
         // With r = 1 the second inner call writes over the register that held the input's copy.
         // That is harmless, because the first inner call has already read it. With r = 300 the
         // two registers are separate, and register 1 is returned either way.
         p.add(HandPipeline()
                   .inputs({f32_stream()})
                   .outputs({f32_stream()})
                   .stage(copy(input(0), r))
                   .stage(call(2, {reg(r)}, {RegisterIndex(0)}, {f32_stream()}, 0))
                   .stage(call(2, {reg(0)}, {RegisterIndex(1)}, {f32_stream()}, 1))
                   .stage(ret({reg(1)}))
                   .build());
         p.add(stream_callee(r, true));
     }},
};

// Nothing a callee takes from the arena outlives its Return when no event or grown frame list holds it: the
// arena's use after the run is the same whether the callees' frames hold few registers or many, with or
// without a plan, over every block size. The root's output is its input either way.
TEST(Machine, ArenaUseAfterTheRunDoesNotGrowWithTheCallees)
{
    for (const CalleeShape& shape : callee_shapes)
        for (bool planned : {false, true})
            for (std::size_t frames : {std::size_t{2}, std::size_t{64}, max_block})
            {
                SCOPED_TRACE(testing::Message() << shape.name << (planned ? ", planned, " : ", ") << frames);
                HostStream<float> in(1, frames);
                for (std::size_t f = 0; f < frames; ++f)
                    in.values[f] = static_cast<float>(f) - 1.5f;
                std::ptrdiff_t used[2] = {};
                // The same shape is built twice, with the callee's work in register 1 and in
                // register 300. The second needs a far larger callee frame, so memory kept after a
                // Return would show as a difference.
                for (std::uint64_t callee_register : {std::uint64_t{1}, std::uint64_t{300}})
                {
                    HandProgram p;
                    shape.add(p, callee_register);
                    Program program = std::move(p).build(max_block);
                    // The plan is built in both cases but attached only in the planned one. It and
                    // the program are declared before `run`, and so outlive it.
                    const ExecutionPlan plan(program);
                    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
                    HostStream<float> out(1, frames, 99.0f);
                    MachineRun run;
                    run.context.plan = tarnel::run::AttachedPlan::attach(planned ? &plan : nullptr, program);
                    run.arena.reset();
                    // A one-byte allocation before the run and another after it mark the arena's
                    // position, and their distance is what the run left in use.
                    const auto* base = static_cast<const std::byte*>(run.arena.allocate_bytes(1, 1));
                    ASSERT_TRUE(
                        run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 0, frames));
                    EXPECT_EQ(out.values, in.values);
                    // The comparison gives index 0 for register 1 and index 1 for register 300.
                    used[callee_register > 1] =
                        static_cast<const std::byte*>(run.arena.allocate_bytes(1, 1)) - base;
                }
                // The two distances are compared with each other, not with zero, because what the
                // root itself takes may still be in use after the run.
                EXPECT_EQ(used[0], used[1]);
            }
}

} // namespace run_machine_test
