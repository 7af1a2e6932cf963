// Programs and pipelines: call depths, pipeline lookup, state layouts and the kept-voice comparison, the
// parameter operand check that lets valid programs through, and the builders' tables and sizes.

#include "tarnel/src/program/builder.h"
#include "tarnel/src/program/program.h"
#include "tarnel/tests/support/program_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace program_program_test
{

using namespace tarnel_test;
using tarnel::hir::ParamId;
using tarnel::hir::StateKey;
using tarnel::program::compute_call_depths;
using tarnel::program::MemoryLayout;
using tarnel::program::PipelineBuilder;
using tarnel::program::ProgramBuilder;
using tarnel::program::state_layout;

const PortType f32_uniform = atom(PrimitiveType::f32, Timing::uniform);
const PortType f64_uniform = atom(PrimitiveType::f64, Timing::uniform);

// Stand-in for a processor's declared state signature, which the run machine's processors supply: here it
// is derived from the stage's first output type, and a stage without outputs declares none.
struct TestSignature
{
    PrimitiveType element;
    // Comparing signatures in the assertions needs this equality; two signatures are equal when
    // their elements are.
    friend bool operator==(const TestSignature&, const TestSignature&) = default;
};

// Looks at the first output alone and dereferences as_atom() unchecked, so a stage with outputs
// must have an atom as its first one.
std::optional<TestSignature> signature_of(const Stage::Process& process)
{
    if (process.output_types.empty())
        return std::nullopt;
    return TestSignature{process.output_types[0].as_atom()->element};
}

// A pipeline that returns one constant.
Pipeline leaf()
{
    // It makes no calls, so its call depth is 1, the base from which the expected depths below are
    // counted.
    return HandPipeline().stage(ret({constant<float>({1.0f})})).build();
}

// A pipeline whose Call stages run `callees` in order, each on a call state slot of its own.
Pipeline caller(std::initializer_list<std::size_t> callees)
{
    // Slots are handed out from 0 upwards without gaps, as finish requires of call slots. For
    // callees {1, 2}, the call into 1 gets slot 0 and the call into 2 gets slot 1.
    HandPipeline pipeline;
    std::uint64_t slot = 0;
    for (std::size_t callee : callees)
        pipeline.stage(call(callee, {}, {}, {}, slot++));
    return std::move(pipeline.stage(ret())).build();
}

// A pipeline with a stateful stage whose output has `element`, one memory of `memory_length` F32 elements,
// and one call into `callee` on slot 0 when given.
Pipeline stateful(PrimitiveType element, std::size_t memory_length, std::optional<std::size_t> callee = {})
{
    HandPipeline pipeline;
    pipeline.inputs({f32_uniform}).memories({ElementVec::zeroed(PrimitiveType::f32, memory_length)});
    // The stage claims processor slot 0. Its output type is what signature_of reads, so changing
    // `element` changes the state signature and leaves the memory alone.
    pipeline.stage(process(nullptr, {input(0)}, registers({0}), {atom(element, Timing::uniform)}, 0));
    // Tests whether a callee was given, not its value: callee 0 is a real index and does add a
    // call and a call slot.
    if (callee)
        pipeline.stage(call(*callee, {}, {}, {}, 0));
    return std::move(pipeline.stage(ret())).build();
}

// A live pipeline counts 1 plus the deepest callee it has an edge to, and a tombstone counts 0. In
// the chain 0 → 1 → 2 the leaf has 1, its caller 2 and the root 3.
TEST(CallDepths, FollowChainsSelfCallsAndTombstones)
{
    struct Case
    {
        const char* name;
        std::vector<std::optional<Pipeline>> pipelines;
        std::vector<std::uint64_t> depths;
    };
    // Copies the pipelines into a vector, because the elements of an initializer list are const
    // and cannot be moved out.
    auto table = [](std::initializer_list<std::optional<Pipeline>> pipelines)
    {
        std::vector<std::optional<Pipeline>> out;
        for (const auto& pipeline : pipelines)
            out.push_back(pipeline);
        return out;
    };
    std::vector<Case> cases;
    cases.push_back({"ChainGivesThreeTwoOne", table({caller({1}), caller({2}), leaf()}), {3, 2, 1}});
    // The same chain in reverse table order. Depths must follow the calls and not the positions,
    // so a callee listed before its caller gives the same numbers, mirrored.
    cases.push_back({"ChainListedCalleeFirst", table({leaf(), caller({0}), caller({1})}), {1, 2, 3}});
    // Were the self call an edge, the depth would have no end. It is left out, and the pipeline
    // counts as if it called nothing.
    cases.push_back({"SelfCallAddsNothing", table({caller({0})}), {1}});
    // The self call is skipped but the call to the leaf still counts: 1 + 1 = 2.
    cases.push_back({"SelfCallAboveALeaf", table({caller({0, 1}), leaf()}), {2, 1}});
    cases.push_back({"TombstoneHasDepthZero", table({std::nullopt, leaf()}), {0, 1}});
    cases.push_back({"CallIntoTombstoneIsNoEdge", table({caller({1}), std::nullopt}), {1, 0}});
    // Index 7 is past a table of one entry. Computing depths ignores such a call instead of
    // stopping on it.
    cases.push_back({"CallPastTheTableIsNoEdge", table({caller({7})}), {1}});
    // Pipeline 0 reaches the leaf directly and through 1. The sides have depths 1 and 2, and the
    // larger decides: 1 + 2 = 3.
    cases.push_back({"DiamondTakesTheDeeperSide", table({caller({1, 2}), caller({2}), leaf()}), {3, 2, 1}});
    // 0 → 1 → 0: when 1 finishes, 0 is still on the path, so 1 counts no callee.
    cases.push_back({"MutualRecursion", table({caller({1}), caller({0})}), {2, 1}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The tables go straight to the function with no program built around them, which is how
        // cycles and calls past the table can be tried here.
        EXPECT_EQ(compute_call_depths(c.pipelines), c.depths);
    }
}

TEST(ProgramLookup, SkipsTombstonesWhereAskedTo)
{
    HandProgram hand;
    hand.add(leaf());
    hand.tombstone();
    Program program = std::move(hand).build(64);
    EXPECT_NE(program.find_pipeline(PipelineIndex{0}), nullptr);
    // A tombstone and, on the next line, an index past the two entries both give null. The
    // pipeline() lookup stops on the same two inputs, so callers unsure of an index need
    // find_pipeline.
    EXPECT_EQ(program.find_pipeline(PipelineIndex{1}), nullptr);
    EXPECT_EQ(program.find_pipeline(PipelineIndex{2}), nullptr);
    // Comparing addresses shows that both lookups lead to the same stored pipeline and that
    // neither hands out a copy.
    EXPECT_EQ(&program.pipeline(PipelineIndex{0}), program.find_pipeline(PipelineIndex{0}));
    // Building the program fills in the depths, with one entry for each table slot, tombstone
    // included.
    EXPECT_EQ(program.call_depths, (std::vector<std::uint64_t>{1, 0}));
    EXPECT_EQ(program.max_block_size, 64u);
}

TEST(ProgramBuilder, OrdersParametersByIdAndChecksOperands)
{
    ProgramBuilder builder(1);
    // The ids go in as 30, 10, 20 so that insertion order and id order differ. An index is the
    // rank of the id: 10 gets 0, 20 gets 1 and 30 gets 2.
    builder.insert_parameter(ParamId(30), Scalar::f32(3.0f));
    builder.insert_parameter(ParamId(10), Scalar::i32(1));
    builder.insert_parameter(ParamId(20), Scalar::boolean(true));
    std::map<ParamId, std::uint32_t> expected{{ParamId(10), 0}, {ParamId(20), 1}, {ParamId(30), 2}};
    // The indices can be read before finish, but they are ranks: inserting a smaller id afterwards
    // would shift them, and operands already made from them would name other parameters.
    EXPECT_EQ(builder.parameter_indices(), expected);

    // The highest index in range passes the check, through a plain operand and through a repeat of one.
    builder.place(PipelineIndex{0},
                  HandPipeline()
                      .stage(copy(parameter(2), 0))
                      .stage(copy(StageOperand::StreamRepeatOf{StageOperand::Parameter{2}}, 1))
                      .stage(ret({reg(0), reg(1)}))
                      .build());
    Program program = std::move(builder).finish(128);
    // An assertion that ends the test, since the lines below index into the list.
    ASSERT_EQ(program.parameters.size(), 3u);
    EXPECT_EQ(program.parameters[0].id, ParamId(10));
    // The default moves with its id: index 2 belongs to id 30, which was inserted first with 3.0.
    EXPECT_EQ(program.parameters[2].default_value, Scalar::f32(3.0f));
    EXPECT_EQ(program.parameter_indices, expected);
}

TEST(PipelineBuilder, EmptyPipelineHasNoSizes)
{
    // With no stages there is no largest stage and no highest register, so the sizes must fall
    // back to 0.
    Pipeline pipeline = PipelineBuilder().finish({}, {});
    EXPECT_EQ(pipeline.max_stage_operands, 0u);
    EXPECT_EQ(pipeline.max_stage_outputs, 0u);
    EXPECT_EQ(pipeline.register_count, 0u);
    EXPECT_TRUE(pipeline.processor_state_slot_keys.empty());
    EXPECT_TRUE(pipeline.call_state_slot_targets.empty());
}

TEST(PipelineBuilder, SizesFollowTheLargestStage)
{
    PipelineBuilder builder;
    // Deliberately lower than what the stages use. The register count is the larger of the number
    // handed out and the highest register used plus one: max(2, 9 + 1) = 10.
    builder.set_registers_handed_out(2);
    // A Call reads its 3 arguments plus offset and length; a Process writes 3 outputs; the StreamRepeatOf
    // reads register 9, which sets the register count.
    builder.push(copy(constant<float>({1.0f}), 0));
    builder.push(call(4, {reg(0), reg(0), stream_repeat_of_register(9)}, registers({1}), {f32_uniform}, 0));
    builder.push(process(nullptr, {reg(1)}, registers({2, 3, 4}), {f32_uniform, f32_uniform, f32_uniform}));
    builder.push(ret({reg(2)}));
    Pipeline pipeline = std::move(builder).finish({}, {});
    // The Call sets this maximum with 3 + 2 operands, while the Process sets the output maximum
    // below. The two sizes may come from different stages.
    EXPECT_EQ(pipeline.max_stage_operands, 5u);
    EXPECT_EQ(pipeline.max_stage_outputs, 3u);
    EXPECT_EQ(pipeline.register_count, 10u);
}

TEST(PipelineBuilder, HandedOutRegistersAreCountedEvenWhenUnused)
{
    PipelineBuilder builder;
    // The one stage uses register 0, which alone would give a count of 1; the 7 handed out is
    // larger and wins.
    builder.set_registers_handed_out(7);
    builder.push(copy(constant<float>({1.0f}), 0));
    EXPECT_EQ(std::move(builder).finish({}, {}).register_count, 7u);
}

TEST(PipelineBuilder, FillsSlotTablesFromKeysAndCalls)
{
    PipelineBuilder builder;
    // Only slot 1 has a stage here, though two keys follow. Finish accepts a processor slot that
    // no stage claims, whereas it stops on an unclaimed call slot.
    builder.push(process(nullptr, {}, registers({0}), {f32_uniform}, 1));
    builder.push(call(5, {}, {}, {}, 0));
    builder.push(call(5, {}, {}, {}, 0)); // shares slot 0 with the same callee
    builder.push(call(3, {}, {}, {}, 1));
    builder.push(ret());
    // Keys are listed by slot index, not by stage. Call slot 1 is given none, and that absence
    // must survive into the finished table.
    Pipeline pipeline = std::move(builder).finish({StateKey(40), StateKey(41)}, {StateKey(7), std::nullopt});
    EXPECT_EQ(pipeline.processor_state_slot_keys, (std::vector<StateKey>{StateKey(40), StateKey(41)}));
    EXPECT_EQ(pipeline.call_state_slot_keys,
              (std::vector<std::optional<StateKey>>{StateKey(7), std::nullopt}));
    // One target per slot, not per Call: three calls on two slots give two entries, 5 for slot 0
    // and 3 for slot 1.
    EXPECT_EQ(pipeline.call_state_slot_targets,
              (std::vector<PipelineIndex>{PipelineIndex{5}, PipelineIndex{3}}));
}

TEST(PipelineBuilder, SlotsWithoutRecordedKeysHoldZeroAndNone)
{
    PipelineBuilder builder;
    // Slot 2 makes the table three long. With one key recorded, slot 0 gets it, and slots 1 and 2
    // are padded with key 0.
    builder.push(process(nullptr, {}, registers({0}), {f32_uniform}, 2));
    // Slot 1 is pushed before slot 0, so a gap may exist for a while as long as it is closed
    // before finish. Call slots without keys hold none instead of 0.
    builder.push(call(0, {}, {}, {}, 1));
    builder.push(call(0, {}, {}, {}, 0));
    Pipeline pipeline = std::move(builder).finish({StateKey(9)}, {});
    EXPECT_EQ(pipeline.processor_state_slot_keys,
              (std::vector<StateKey>{StateKey(9), StateKey(0), StateKey(0)}));
    EXPECT_EQ(pipeline.call_state_slot_keys, (std::vector<std::optional<StateKey>>(2)));
}

TEST(StateLayout, ListsSlotsCallKeysAndMemories)
{
    HandPipeline hand;
    hand.memories({ElementVec::zeroed(PrimitiveType::i32, 3), ElementVec::unit(5)});
    hand.stage(process(nullptr, {}, registers({0}), {f64_uniform}, 0));
    // The Call targets the pipeline's own index. That does no harm, because the layout describes
    // this one pipeline and does not follow calls.
    hand.stage(call(0, {}, {}, {}, 0));
    hand.stage(ret());
    Pipeline pipeline = std::move(hand).build();
    auto layout = state_layout(pipeline, signature_of);
    ASSERT_EQ(layout.processor_slots.size(), 1u);
    // The test passes no key itself; key 1 comes from the HandPipeline helper, which gives the
    // call slot none.
    EXPECT_EQ(layout.processor_slots[0].key, StateKey(1));
    EXPECT_EQ(layout.processor_slots[0].signature, TestSignature{PrimitiveType::f64});
    EXPECT_EQ(layout.call_state_slot_keys, (std::vector<std::optional<StateKey>>{std::nullopt}));
    // A memory counts by its element type and length, in declaration order. The unit memory is
    // listed too, with its length of 5.
    EXPECT_EQ(layout.memories,
              (std::vector<MemoryLayout>{{PrimitiveType::i32, 3}, {PrimitiveType::unit, 5}}));
}

TEST(StateLayout, TakesASharedSlotFromItsFirstStage)
{
    int asked = 0;
    // Counts the questions and then answers as usual, so the test sees how often a signature is
    // asked for as well as which one is used.
    auto counting = [&](const Stage::Process& process)
    {
        ++asked;
        return signature_of(process);
    };
    Pipeline pipeline =
        HandPipeline()
            .stage(process(nullptr, {}, registers({0}), {f32_uniform}, 0))
            .stage(process(nullptr, {}, registers({1}), {f64_uniform}, 0))
            .stage(process(nullptr, {}, registers({2}), {f64_uniform})) // stateless: never asked
            .stage(ret())
            .build();
    auto layout = state_layout(pipeline, counting);
    // One question for three stages: the second stage finds its slot already settled, and the
    // third owns no slot.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(layout.processor_slots.size(), 1u);
    EXPECT_EQ(layout.processor_slots[0].signature, TestSignature{PrimitiveType::f32});
}

TEST(StateLayout, WithoutStatefulStagesHoldsOnlyMemoriesAndCallKeys)
{
    Pipeline pipeline = HandPipeline()
                            .memories({ElementVec::zeroed(PrimitiveType::f32, 2)})
                            .stage(process(nullptr, {}, registers({0}), {f32_uniform}))
                            .stage(ret())
                            .build();
    auto layout = state_layout(pipeline, signature_of);
    EXPECT_TRUE(layout.processor_slots.empty());
    EXPECT_TRUE(layout.call_state_slot_keys.empty());
    EXPECT_EQ(layout.memories, (std::vector<MemoryLayout>{{PrimitiveType::f32, 2}}));
}

TEST(StateLayout, EqualForEqualPipelinesAndDifferentWhenStateChanges)
{
    // The comparisons below change one argument at a time, so a failure points at the one part of
    // the layout that was not compared.
    auto base = state_layout(stateful(PrimitiveType::f32, 4), signature_of);
    EXPECT_EQ(base, state_layout(stateful(PrimitiveType::f32, 4), signature_of));
    EXPECT_NE(base, state_layout(stateful(PrimitiveType::f32, 5), signature_of)) << "memory length";
    EXPECT_NE(base, state_layout(stateful(PrimitiveType::f64, 4), signature_of)) << "state signature";
    // Adding a call into pipeline 0 turns an empty list of call slot keys into a list of one
    // entry, which is enough to make the layouts differ.
    EXPECT_NE(base, state_layout(stateful(PrimitiveType::f32, 4, 0), signature_of)) << "call state slot";
}

TEST(CanKeepVoice, FollowsCalleesAndInputPorts)
{
    // Takes the table by value, so the pipelines can be moved out while a caller such as the old
    // table keeps its own. Positions are preserved, which keeps the callee indices valid.
    auto program_of = [](std::vector<std::optional<Pipeline>> pipelines)
    {
        HandProgram hand;
        // The casts to void give both arms of the conditional the same type.
        for (auto& pipeline : pipelines)
            pipeline ? (void)hand.add(std::move(*pipeline)) : (void)hand.tombstone();
        return std::move(hand).build(64);
    };
    // Old program: 0 calls 1.
    std::vector<std::optional<Pipeline>> old_table;
    old_table.push_back(stateful(PrimitiveType::f32, 2, 1));
    old_table.push_back(stateful(PrimitiveType::f32, 1));
    Program old_program = program_of(old_table);

    struct Case
    {
        const char* name;
        std::vector<std::optional<Pipeline>> pipelines;
        std::size_t new_root;
        bool kept;
    };
    std::vector<Case> cases;
    cases.push_back({"SameTree", old_table, 0, true});
    {
        // The root sits at 2 instead of 0, behind a tombstone, and still calls index 1. The
        // comparison must pair pipelines by their place in the call tree and not by table index.
        std::vector<std::optional<Pipeline>> moved;
        moved.push_back(std::nullopt);
        moved.push_back(stateful(PrimitiveType::f32, 1));
        moved.push_back(stateful(PrimitiveType::f32, 2, 1));
        cases.push_back({"SameTreeAtOtherIndices", std::move(moved), 2, true});
    }
    {
        // The root is unchanged, so comparing roots alone would keep the voice. The difference
        // shows up only when the walk follows the call into pipeline 1.
        std::vector<std::optional<Pipeline>> callee_changed;
        callee_changed.push_back(stateful(PrimitiveType::f32, 2, 1));
        callee_changed.push_back(stateful(PrimitiveType::f64, 1));
        cases.push_back({"CalleeSignatureChanged", std::move(callee_changed), 0, false});
    }
    {
        // The root's own layout still matches, but its call now leads to a tombstone. The answer
        // has to be false, not a stop.
        std::vector<std::optional<Pipeline>> callee_gone;
        callee_gone.push_back(stateful(PrimitiveType::f32, 2, 1));
        callee_gone.push_back(std::nullopt);
        cases.push_back({"CalleeIsATombstone", std::move(callee_gone), 0, false});
    }
    {
        Pipeline other_inputs = stateful(PrimitiveType::f32, 2, 1);
        // Replaced after the build, so stages, slots and memories stay as they were and the
        // declared input type is the one difference.
        other_inputs.input_port_types = {f64_uniform};
        std::vector<std::optional<Pipeline>> inputs_changed;
        inputs_changed.push_back(std::move(other_inputs));
        inputs_changed.push_back(stateful(PrimitiveType::f32, 1));
        cases.push_back({"RootInputPortsChanged", std::move(inputs_changed), 0, false});
    }
    // Index 5 is past the table of two. A missing new root means that the voice is not kept, and
    // again nothing stops.
    cases.push_back({"RootPastTheTable", old_table, 5, false});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table is moved out of the case, which is why the loop takes its cases by non-const
        // reference.
        Program new_program = program_of(std::move(c.pipelines));
        EXPECT_EQ(tarnel::program::can_keep_voice(old_program, PipelineIndex{0}, new_program,
                                                  PipelineIndex{c.new_root}, signature_of),
                  c.kept);
    }
}

TEST(CanKeepVoice, PairsCalleesInStageOrderNotSlotOrder)
{
    // The root calls 1 then 2; the old root keeps them on slots 1 and 0, the new one on slots 0 and 1.
    auto program_with_slots = [](std::uint64_t first_slot, std::uint64_t second_slot)
    {
        // Pairing by stage matches f32 with f32 and f64 with f64. Pairing by slot would set the
        // old slot 0, which calls pipeline 2, against the new slot 0, which calls pipeline 1, and
        // find f64 against f32.
        HandProgram hand;
        hand.add(std::move(HandPipeline()
                               .stage(call(1, {}, {}, {}, first_slot))
                               .stage(call(2, {}, {}, {}, second_slot))
                               .stage(ret()))
                     .build());
        hand.add(stateful(PrimitiveType::f32, 1));
        hand.add(stateful(PrimitiveType::f64, 1));
        return std::move(hand).build(64);
    };
    Program old_program = program_with_slots(1, 0);
    Program new_program = program_with_slots(0, 1);
    EXPECT_TRUE(tarnel::program::can_keep_voice(old_program, PipelineIndex{0}, new_program, PipelineIndex{0},
                                                signature_of));
}

TEST(CanKeepVoice, CallCycleEndsTheWalk)
{
    // Hand-placed: the builders refuse call cycles, which only a broken program could hold.
    auto cycle = [](PrimitiveType element)
    {
        // The pipelines are pushed straight into the table, past the builder and its checks.
        // Pipeline 0 calls 1 and 1 calls 0.
        Program program;
        program.pipelines.push_back(stateful(PrimitiveType::f32, 1, 1));
        program.pipelines.push_back(stateful(element, 1, 0));
        return program;
    };
    Program old_program = cycle(PrimitiveType::f32);
    // That the call returns at all is part of the test: walking 0 → 1 → 0 without noticing the
    // repeat would not end.
    EXPECT_TRUE(tarnel::program::can_keep_voice(old_program, PipelineIndex{0}, cycle(PrimitiveType::f32),
                                                PipelineIndex{0}, signature_of));
    // Ending the walk early must not hide a difference. Pipeline 1 differs in its signature and
    // has to be compared before the cycle closes.
    EXPECT_FALSE(tarnel::program::can_keep_voice(old_program, PipelineIndex{0}, cycle(PrimitiveType::f64),
                                                 PipelineIndex{0}, signature_of));
}

} // namespace program_program_test
