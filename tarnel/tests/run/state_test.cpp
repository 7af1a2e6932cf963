// Run states: building them from a pipeline, memories through Load and Store, and ResetState of a callee's
// nested state, in place.

#include "tarnel/tests/run/machine_harness.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

namespace run_state_test
{

using namespace tarnel_test;
using tarnel::program::Stage;

PortType f32_uniform(std::uint16_t width)
{
    return atom(PrimitiveType::f32, Timing::uniform, width);
}

// Stateful stages placed after the Return: they own slots but never run.
Pipeline pipeline_with_latches()
{
    PortType f32_two = f32_uniform(2);
    // The last argument of each process call is the state slot. The f32 and i32 latches both name
    // slot 1, while the bool latch, last in stage order, names slot 0, so slot order and stage
    // order differ.
    return HandPipeline()
        .outputs({})
        .stage(ret())
        .stage(process(latch_processor(PrimitiveType::f32, 2), {constant<float>({1, 2})}, registers({0}),
                       {f32_two}, 1))
        .stage(process(latch_processor(PrimitiveType::i32, 3), {constant<std::int32_t>({1, 2, 3})},
                       registers({1}), {atom(PrimitiveType::i32, Timing::uniform, 3)}, 1))
        .stage(process(latch_processor(PrimitiveType::bool_, 1), {constant<bool>({true})}, registers({2}),
                       {atom(PrimitiveType::bool_, Timing::uniform)}, 0))
        .build();
}

TEST(RunState, SharedSlotGetsTheStateOfItsFirstStage)
{
    HandProgram p;
    p.add(pipeline_with_latches());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    // Three latch stages yield two states, one for each slot. The size is asserted before the
    // elements are indexed.
    ASSERT_EQ(state.processor_states.size(), 2u);
    const auto* slot0 = dynamic_cast<const LatchState*>(state.processor_states[0].get());
    const auto* slot1 = dynamic_cast<const LatchState*>(state.processor_states[1].get());
    ASSERT_NE(slot0, nullptr);
    ASSERT_NE(slot1, nullptr);
    EXPECT_EQ(slot0->value, ElementVec::zeroed(PrimitiveType::bool_, 1));
    // Both latches on slot 1 would give a LatchState, so the value tells them apart: two f32 zeros
    // belong to the earlier stage, three i32 zeros would belong to the later one.
    EXPECT_EQ(slot1->value, ElementVec::zeroed(PrimitiveType::f32, 2));
    EXPECT_EQ(slot1->type_id(), state_type_ids::latch);
}

// Callee: a latch state in slot 0, memory m0 = {0}; Load m0 → r0, Store 7 → m0, Return r0.
Pipeline counting_callee()
{
    // Loading before storing makes the result show what the memory held on entry: 0 on a first
    // call, 7 on a later one unless the state was reset. The latch stage follows the Return, so it
    // never runs and just supplies a processor state for ResetState to clear.
    PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform);
    return HandPipeline()
        .outputs({i32_uniform})
        .memories({ElementVec::from_elements<std::int32_t>({0})})
        .stage(load(0, 0))
        .stage(store(constant<std::int32_t>({7}), 0))
        .stage(ret({reg(0)}))
        .stage(process(latch_processor(PrimitiveType::f32, 1), {constant<float>({1})}, registers({1}),
                       {atom(PrimitiveType::f32, Timing::uniform)}, 0))
        .build();
}

// Root: memory m0 = {3.0, 4.0}; with `reset`, stores {9, 9} into its own memory and resets the callee first.
Program reset_program(bool reset)
{
    PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform);
    HandPipeline root;
    root.outputs({i32_uniform}).memories({ElementVec::from_elements<float>({3.0f, 4.0f})});
    // The reset must come before the call, so that the callee loads its initial 0 in every block.
    // It names call state 0, the same one the call below uses. The root's Store gives the test a
    // changed value that the reset must leave alone.
    if (reset)
        root.stage(store(constant<float>({9.0f, 9.0f}), 0)).stage(reset_state(0));
    root.stage(call(1, {}, registers({0}), {i32_uniform}, 0)).stage(ret({reg(0)}));
    HandProgram p;
    // Order matters here: the root must become pipeline 0, which the test runs, and the callee
    // pipeline 1, which the call stage names.
    p.add(root.build());
    p.add(counting_callee());
    return std::move(p).build(max_block);
}

TEST(RunState, CalleeMemoryPersistsAcrossBlocksUntilResetState)
{
    Program plain = reset_program(false);
    RunState state = RunState::create(plain, plain.pipeline(PipelineIndex{0}));
    // Starts at -1, which neither program returns, so an output left unwritten can't pass for the
    // expected 0.
    HostUniform<std::int32_t> out({-1});
    MachineRun run;
    std::vector<std::int32_t> seen;
    for (int block = 0; block < 2; ++block)
    {
        ASSERT_TRUE(run.run(plain, PipelineIndex{0}, state, {}, {out.mut()}, 0, 16));
        seen.push_back(out.values[0]);
    }
    // The first block loads 0 and then stores 7, and the second block loads that 7. The same
    // RunState serves both blocks, which is what carries the value over.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 7}));

    Program resetting = reset_program(true);
    RunState reset_state = RunState::create(resetting, resetting.pipeline(PipelineIndex{0}));
    auto& latch = dynamic_cast<LatchState&>(*reset_state.call_states[0]->processor_states[0]);
    // Taken before any block runs, to show later that the reset wrote into the existing storage
    // instead of replacing it.
    const std::int32_t* callee_memory =
        reset_state.call_states[0]->memories[0].elements<std::int32_t>().data();
    for (int block = 0; block < 2; ++block)
    {
        // Set by hand because the latch's own stage never runs. Finding it false after the block
        // therefore shows that ResetState reached the callee's processor states as well as its
        // memories.
        latch.latched = true;
        ASSERT_TRUE(run.run(resetting, PipelineIndex{0}, reset_state, {}, {out.mut()}, 0, 16));
        EXPECT_EQ(out.values[0], 0) << "block " << block;
        EXPECT_FALSE(latch.latched);
    }
    // Reset in place: the memory's storage is the same; the root's own memory keeps its Store.
    EXPECT_EQ(reset_state.call_states[0]->memories[0].elements<std::int32_t>().data(), callee_memory);
    // The memory ends at 7, not 0, because within the block the callee's Store comes after the
    // reset.
    EXPECT_EQ(reset_state.call_states[0]->memories[0], ElementVec::from_elements<std::int32_t>({7}));
    EXPECT_EQ(reset_state.memories[0], ElementVec::from_elements<float>({9.0f, 9.0f}));
}

TEST(RunState, LoadBeforeStoreKeepsTheOldValueAndLoadAfterSeesTheNew)
{
    PortType pair = f32_uniform(2);
    HandProgram p;
    // Register 0 must hold a copy of the memory, since the Store that follows would otherwise
    // change what the Return reads from it.
    p.add(HandPipeline()
              .outputs({pair, pair})
              .memories({ElementVec::from_elements<float>({1.0f, 2.0f})})
              .stage(load(0, 0))
              .stage(store(constant<float>({5.0f, 6.0f}), 0))
              .stage(load(0, 1))
              .stage(ret({reg(0), reg(1)}))
              .build());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostUniform<float> before({0, 0});
    HostUniform<float> after({0, 0});
    MachineRun run;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {}, {before.mut(), after.mut()}, 0, 8));
    EXPECT_EQ(before.values, (std::vector<float>{1, 2}));
    EXPECT_EQ(after.values, (std::vector<float>{5, 6}));
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {}, {before.mut(), after.mut()}, 0, 8));
    // The second run starts from the {5, 6} left by the first, not from the pipeline's initial {1,
    // 2}.
    EXPECT_EQ(before.values, (std::vector<float>{5, 6}));
}

TEST(RunState, ResetRestoresMemoriesAndProcessorStatesWithoutAllocating)
{
    HandProgram p;
    p.add(HandPipeline()
              .outputs({})
              .memories({ElementVec::from_elements<double>({0.5, 1.5})})
              .stage(ret())
              .stage(process(latch_processor(PrimitiveType::f32, 1), {constant<float>({1})}, registers({0}),
                             {atom(PrimitiveType::f32, Timing::uniform)}, 0))
              .build());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    // The pipeline is never run in this test, so both kinds of state are altered by hand. One
    // element changes and the other keeps 0.5, and the check below expects the whole initial value
    // back.
    state.memories[0].elements_mut<double>()[1] = -4.0;
    auto& latch = dynamic_cast<LatchState&>(*state.processor_states[0]);
    latch.latched = true;
    {
        // The guard's scope holds nothing but the reset, because building the state and the
        // expected values may allocate.
        vessik_testing::ScopedForbidAllocation forbid;
        state.reset(program, PipelineIndex{0});
    }
    EXPECT_EQ(state.memories[0], ElementVec::from_elements<double>({0.5, 1.5}));
    // The reference was taken before the reset, so reading through it also relies on the state
    // object being cleared in place.
    EXPECT_FALSE(latch.latched);
}

} // namespace run_state_test
