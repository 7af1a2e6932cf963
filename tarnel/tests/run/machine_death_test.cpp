// Every invariant the run machine, run states and processor states enforce by stopping, with its exact text.

#include "base/testing/stop_pattern.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace run_machine_death_test
{

using namespace tarnel_test;
using tarnel::program::Stage;
using vessik_testing::stop_pattern;

PortType i32_uniform()
{
    return atom(PrimitiveType::i32, Timing::uniform);
}

// Runs a one-pipeline program whose stages are `stages` after `patch` edits the built program and state.
void run_stages(std::vector<Stage> stages, std::vector<PortType> outputs,
                std::vector<ElementVec> memories = {}, std::function<void(Program&, RunState&)> patch = {})
{
    // The pipeline under test is added first and so gets index 0, the one that is run.
    HandPipeline pipeline;
    pipeline.outputs(outputs).memories(std::move(memories));
    for (Stage& stage : stages)
        pipeline.stage(std::move(stage));
    HandProgram p;
    p.add(pipeline.build());
    // Index 1 is the callee for the cases that use call(1, ...). It gives back the segment length
    // as its one i32 output.
    p.add(HandPipeline().outputs({i32_uniform()}).stage(ret({segment_length()})).build());
    Program program = std::move(p).build(max_block);
    // State is created from the program as built, before any patch. A case can thus start from a
    // consistent program and state and then break one thing that only the running machine will
    // meet.
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    if (patch)
        patch(program, state);
    std::vector<io::DataMut> views;
    HostStream<float> stereo(2, 16);
    HostUniform<std::int32_t> one({0});
    // An output with a width gets the stereo float buffer and one without gets the single i32, so
    // outputs must be atom types. Two outputs of the same kind would share one buffer.
    for (const PortType& type : outputs)
        views.push_back(type.as_atom()->width ? stereo.mut() : one.mut());
    MachineRun run;
    (void)run.run(program, PipelineIndex{0}, state, {}, views, 0, 16);
}

// The stop function must end the process; if it returns, EXPECT_DEATH fails. The message is the
// text handed to stop_pattern.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

const std::vector<StopCase>& stop_cases()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. Building the table runs none of the listed lambdas.
    static const std::vector<StopCase> cases = {
        {"TombstoneRoot",
         []
         {
             // The real pipeline takes index 0 and the tombstone index 1, which is the one run. A
             // default RunState is passed, as there is no pipeline at index 1 to create one from.
             HandProgram p;
             p.add(HandPipeline().stage(ret()).build());
             p.tombstone();
             Program program = std::move(p).build(max_block);
             RunState state;
             MachineRun run;
             (void)run.run(program, PipelineIndex{1}, state, {}, {}, 0, 4);
         },
         "Pipeline at index PipelineIndex(1) is a tombstone"},
        {"NoReturn", [] { run_stages({copy(constant<std::int32_t>({1}), 0)}, {}); },
         "Pipeline finished without a Return stage"},
        {"OutputNotProvided",
         []
         {
             run_stages(
                 {ret({constant<std::int32_t>({1})})}, {i32_uniform()}, {},
                 [](Program& program, RunState&) {
                     // The Return now gives two values while one output is declared and one view
                     // passed, so the value at index 1 has no buffer to go to.
                     program.pipelines[0]->stages[0] = ret({constant<std::int32_t>({1}), segment_length()});
                 });
         },
         "Output 1 was not provided to pipeline"},
        {"RegisterReadBeforeWrite",
         []
         {
             // As built, register 1 is written before the Return reads it. The patch points the
             // second Copy at register 0 instead, so register 1 is still unwritten when it is
             // read.
             run_stages(
                 {copy(constant<std::int32_t>({1}), 0), copy(constant<std::int32_t>({2}), 1), ret({reg(1)})},
                 {i32_uniform()}, {},
                 [](Program& program, RunState&)
                 { program.pipelines[0]->stages[1] = copy(constant<std::int32_t>({2}), 0); });
         },
         "register read before write; this is a compiler bug"},
        {"UnitConstant",
         [] {
             run_stages({copy(constant(ElementVec::unit(1)), 0), ret()}, {});
         },
         "Unit values must be elided at compile time"},
        {"BranchOnTwoValues",
         [] {
             // Both targets are stage 1, so the choice of branch cannot matter; the stop comes
             // from the condition holding two values.
             run_stages({branch(constant<bool>({true, false}), 1, 1), ret()}, {});
         },
         "Branch condition must be scalar (compiler bug)"},
        {"SwitchOnStream",
         [] {
             run_stages({Stage::Switch{StageOperand::SplatConstant{Scalar::i32(1), 1}, {}, 1}, ret()}, {});
         },
         "Switch scrutinee must be scalar (compiler bug)"},
        {"EmptyEventNotEventTimed",
         [] {
             run_stages({copy(StageOperand::EmptyEvent{atom(PrimitiveType::f32, Timing::uniform)}, 0), ret()},
                        {});
         },
         "EmptyEvent atom operand must be event-timed, got Uniform"},
        {"StreamRepeatOfMultiChannel",
         [] {
             // The first Copy leaves two values in register 0, and the repeat in the second stage
             // then finds two channels where it accepts one.
             run_stages(
                 {copy(constant<std::int32_t>({1, 2}), 0), copy(stream_repeat_of_register(0), 1), ret()}, {});
         },
         "StreamRepeatOf over a multi-channel register"},
        {"ScalarIntoStereoStream",
         [] { run_stages({ret({constant<float>({1.0f})})}, {f32_stream(std::uint16_t{2})}); },
         "compose_from channel mismatch: a scalar cannot fill a 2-channel stream; the compiler routes these "
         "edges through `to_stream`"},
        {"FillElementType", [] { run_stages({ret({constant<float>({1.0f})})}, {i32_uniform()}); },
         "fill element type mismatch: expected i32, got f32"},
        {"CallWithoutState",
         []
         {
             // The Call's state is dropped after RunState::create has made it, so the Call finds
             // slot 0 empty.
             run_stages({call(1, {}, registers({0}), {i32_uniform()}, 0), ret({reg(0)})}, {i32_uniform()}, {},
                        [](Program&, RunState& state) { state.call_states[0].reset(); });
         },
         "Call stage must have state"},
        {"ResetStateWithoutState",
         []
         {
             // ResetState runs ahead of the Call on the same empty slot, so its own message
             // appears and not the Call's.
             run_stages({reset_state(0), call(1, {}, registers({0}), {i32_uniform()}, 0), ret({reg(0)})},
                        {i32_uniform()}, {}, [](Program&, RunState& state) { state.call_states[0].reset(); });
         },
         "ResetState target slot must have allocated state"},
        {"StoreElementType",
         []
         {
             run_stages({store(constant<float>({1.0f}), 0), ret()}, {},
                        {ElementVec::from_elements<std::int32_t>({0})});
         },
         "Store: element type mismatch — input f32, memory i32"},
        {"StoreStream",
         []
         {
             // A splat constant counts as a stream even when it holds one scalar. Its i32 type
             // matches the memory, so the rate is the reason for the stop.
             run_stages({store(StageOperand::SplatConstant{Scalar::i32(1), 1}, 0), ret()}, {},
                        {ElementVec::from_elements<std::int32_t>({0})});
         },
         "Store: stream-rate input not supported for memories"},
        {"LatchOfUnit", [] { (void)ProcessorState::new_state(*latch_processor(PrimitiveType::unit, 1)); },
         "Latch cannot have a Unit element type"},
        {"StateOfStatelessKind", [] { (void)ProcessorState::new_state(*add_processor()); },
         "ProcessorState::new_state called without an override on a stage that owns a state slot; override "
         "new_state on this processor"},
    };
    return cases;
}

TEST(MachineDeathTest, StopsWithExactMessage)
{
    // Each stop happens in a child process of its own, so the loop goes on to the next case, and
    // the trace names the one that failed.
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace run_machine_death_test
