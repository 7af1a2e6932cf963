// Tests of the function compiler: block layout, edge copies and thunks, target patching, memories, call and
// reset slots, side maps and the pipeline's tables, compared as one line per stage.

#include "tarnel/tests/compile/function_support.h"

#include <gtest/gtest.h>

namespace tarnel_test::codegen
{
namespace compile_function_test
{

using Lines = std::vector<std::string>;

// The unit input comes first, so if it took a position x would print as in1 instead of in0. The
// returned unit constant is dropped in the same way, which leaves r0 alone in the return although
// the function gives back two values.
TEST(FunctionCompiler, UnitInputsTakeNoPositionAndUnitOutputsNoValue)
{
    MirBuilder b({unit, f32_stream});
    b.input(unit);
    ValueId x = b.input(f32_stream);
    ValueId y = b.value(f32_stream);
    BlockId entry = b.blocks(1)[0];
    b.define(entry, {},
             {apply(element_wise<ops::Add>(atom(PrimitiveType::f32, Timing::stream)),
                    {val(x), f32(2, Timing::stream)}, {y})},
             mir::Return{{mir::Const{ElementVec::unit(1), Timing::uniform}, val(y)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    const program::Pipeline& pipeline = compiled->pipeline;
    EXPECT_EQ(stage_texts(pipeline), (Lines{"process Add(in0, splat(F32(2.0) x1)) -> (r0)", "return (r0)"}));
    EXPECT_EQ(pipeline.input_port_types, std::vector<PortType>{f32_stream});
    EXPECT_EQ(pipeline.output_port_types, std::vector<PortType>{f32_stream});
    // Only y needs a register: x is read from its port and the constant is an operand of the Add.
    // That stage, with two operands and one result, also sets both maxima below.
    EXPECT_EQ(pipeline.register_count, 1u);
    EXPECT_EQ(pipeline.max_stage_operands, 2u);
    EXPECT_EQ(pipeline.max_stage_outputs, 1u);
}

// Even with every value elided the terminator remains, so the pipeline still has one stage, a
// return with an empty operand list.
TEST(FunctionCompiler, AFunctionOfOnlyUnitReturnsNothing)
{
    MirBuilder b({unit});
    ValueId u = b.input(unit);
    b.define(b.blocks(1)[0], {}, {}, mir::Return{{val(u)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_EQ(stage_texts(compiled->pipeline), Lines{"return ()"});
    EXPECT_TRUE(compiled->pipeline.input_port_types.empty());
    EXPECT_TRUE(compiled->pipeline.output_port_types.empty());
}

// entry branches to `then` and `else`, which each pass their sum to `join`.
MirFunction diamond()
{
    MirBuilder b({f32_uniform});
    ValueId condition = b.input(bool_uniform);
    ValueId x = b.input(f32_uniform);
    ValueId then_sum = b.value(f32_uniform);
    ValueId else_sum = b.value(f32_uniform);
    ValueId joined = b.value(f32_uniform);
    std::vector<BlockId> blocks = b.blocks(4);
    // Neither side of the branch passes arguments, so no copies are needed and the branch can name
    // the first stage of each block directly.
    b.define(blocks[0], {}, {}, mir::Branch{blocks[1], blocks[2], {}, {}, val(condition)});
    b.define(blocks[1], {},
             {apply(element_wise<ops::Add>(atom(PrimitiveType::f32)), {val(x), f32(1)}, {then_sum})},
             mir::Jump{blocks[3], {val(then_sum)}});
    b.define(blocks[2], {},
             {apply(element_wise<ops::Add>(atom(PrimitiveType::f32)), {val(x), f32(2)}, {else_sum})},
             mir::Jump{blocks[3], {val(else_sum)}});
    b.define(blocks[3], {joined}, {}, mir::Return{{val(joined)}});
    return b.finish();
}

// The order equals a depth-first walk that takes the then side first, read backwards: join, then,
// else and entry finish in that order, so entry, else, then and join are laid out. Without loops
// this puts a block after the blocks that lead to it.
TEST(FunctionCompiler, LaysABranchOutElseSideFirstThenThenSideThenTheJoin)
{
    ContextTables tables;
    auto compiled = compile(tables, diamond());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    // Register numbers follow this layout: the else sum takes r0, the join's parameter has r1 by
    // the time the first edge into it is written, and the then sum takes r2. Both edges must write
    // r1, as the join can't tell which side ran.
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{
                                                   "branch in0 ? 4 : 1",
                                                   "process Add(in1, f32[2.0]) -> (r0)",
                                                   "copy r1 = r0",
                                                   "jump 7",
                                                   "process Add(in1, f32[1.0]) -> (r2)",
                                                   "copy r1 = r2",
                                                   "jump 7",
                                                   "return (r1)",
                                               }));
    const program::FunctionStageMaps& maps = compiled->stage_maps;
    using Starts = std::map<BlockId, std::uint64_t>;
    EXPECT_EQ(maps.block_starts,
              (Starts{{BlockId(0), 0}, {BlockId(1), 4}, {BlockId(2), 1}, {BlockId(3), 7}}));
    // A block's terminator maps to its jump and not to the edge copies in front of it: the then
    // block has its Add at 4, the copy at 5 and the jump at 6.
    EXPECT_EQ(maps.terminator_to_stage,
              (Starts{{BlockId(0), 0}, {BlockId(1), 6}, {BlockId(2), 3}, {BlockId(3), 7}}));
    using Instructions = std::map<std::pair<std::uint64_t, BlockId>, std::uint64_t>;
    // The key pairs an instruction's position within its block with the block, so position 0
    // appears twice. Edge copies belong to the terminator and have no entry here.
    EXPECT_EQ(maps.instruction_stages, (Instructions{{{0, BlockId(1)}, 4}, {{0, BlockId(2)}, 1}}));
}

// A jump can have its copies right in front of it, but copies ahead of a branch would run
// whichever side is taken. So a side with arguments gets a thunk of its own: the copies, then a
// jump to the block.
TEST(FunctionCompiler, EdgesWithCopiesGoThroughThunksThatJumpToTheTarget)
{
    MirBuilder b({f32_uniform});
    ValueId condition = b.input(bool_uniform);
    ValueId x = b.input(f32_uniform);
    ValueId joined = b.value(f32_uniform);
    std::vector<BlockId> blocks = b.blocks(2);
    // Both sides lead to the same block and differ only in their arguments, so the stage the
    // branch picks is what decides the value of joined.
    b.define(blocks[0], {}, {}, mir::Branch{blocks[1], blocks[1], {val(x)}, {f32(7)}, val(condition)});
    b.define(blocks[1], {joined}, {}, mir::Return{{val(joined)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    // The thunks follow the branch with the then side first: stages 1 and 2 pass x, 3 and 4 pass
    // 7.0. The block starts after them at 5, the target of both jumps.
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{
                                                   "branch in0 ? 1 : 3",
                                                   "copy r0 = in1",
                                                   "jump 5",
                                                   "copy r0 = f32[7.0]",
                                                   "jump 5",
                                                   "return (r0)",
                                               }));
}

TEST(FunctionCompiler, SwitchArmsAndDefaultArePatchedOrThunked)
{
    MirBuilder b({f32_uniform});
    ValueId scrutinee = b.input(i32_uniform);
    ValueId joined = b.value(f32_uniform);
    std::vector<BlockId> blocks = b.blocks(3);
    b.define(blocks[0], {}, {},
             mir::Switch{blocks[1],
                         {mir::MirSwitchArm{{f32(1)}, Scalar::i32(1), blocks[1]},
                          mir::MirSwitchArm{{}, Scalar::i32(2), blocks[2]}},
                         {f32(3)},
                         val(scrutinee)});
    b.define(blocks[1], {joined}, {}, mir::Return{{val(joined)}});
    b.define(blocks[2], {}, {}, mir::Return{{f32(9)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    // Whether an edge needs a thunk is decided edge by edge. Arm 1 and the default pass a value to
    // the same block, so they get stages 1 to 2 and 3 to 4. Arm 2 passes none and goes straight to
    // its block at 5.
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{
                                                   "switch in0 [1 => 1, 2 => 5] else 3",
                                                   "copy r0 = f32[1.0]",
                                                   "jump 6",
                                                   "copy r0 = f32[3.0]",
                                                   "jump 6",
                                                   "return (f32[9.0])",
                                                   "return (r0)",
                                               }));
}

// An edge assigns its parameters as if all at once. The back edge wants p = q and q = p; written
// one after the other, the first copy would destroy the value the second one reads, and both would
// end up as the old q.
TEST(FunctionCompiler, ALoopBackEdgeThatSwapsItsParametersSavesOneThroughAFreshRegister)
{
    MirBuilder b({f32_uniform});
    ValueId a = b.input(f32_uniform);
    ValueId bv = b.input(f32_uniform);
    ValueId go_on = b.input(bool_uniform);
    ValueId p = b.value(f32_uniform);
    ValueId q = b.value(f32_uniform);
    std::vector<BlockId> blocks = b.blocks(4);
    b.define(blocks[0], {}, {}, mir::Jump{blocks[1], {val(a), val(bv)}});
    b.define(blocks[1], {p, q}, {}, mir::Branch{blocks[2], blocks[3], {}, {}, val(go_on)});
    b.define(blocks[2], {}, {}, mir::Jump{blocks[1], {val(q), val(p)}});
    b.define(blocks[3], {}, {}, mir::Return{{val(p)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    // The exit block is placed at 4, ahead of the loop body at 5. With p = 1 and q = 2 the body
    // sets r2 = 1, r0 = 2 and r1 = 1, then jumps back to the loop's branch at 3.
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{
                                                   "copy r0 = in0",
                                                   "copy r1 = in1",
                                                   "jump 3",
                                                   "branch in2 ? 5 : 4",
                                                   "return (r0)",
                                                   "copy r2 = r0",
                                                   "copy r0 = r1",
                                                   "copy r1 = r2",
                                                   "jump 3",
                                               }));
    // The count includes the register that saves p, though no value of the function stands for it.
    EXPECT_EQ(compiled->pipeline.register_count, 3u);
}

// Only paths from the entry keep a block. Block 1 leads to a live block, but nothing leads to
// block 1, so it gets no stage.
TEST(FunctionCompiler, BlocksTheEntryCannotReachAreLeftOut)
{
    MirBuilder b({f32_uniform});
    std::vector<BlockId> blocks = b.blocks(3);
    b.define(blocks[0], {}, {}, mir::Jump{blocks[2], {}});
    b.define(blocks[1], {}, {}, mir::Jump{blocks[2], {}}); // only a dead block leads here
    b.define(blocks[2], {}, {}, mir::Return{{f32(1)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{"jump 1", "return (f32[1.0])"}));
    // The maps hold no entry at all for a block left out, so a reader has to check for one before
    // using it.
    EXPECT_FALSE(compiled->stage_maps.block_starts.contains(BlockId(1)));
    EXPECT_FALSE(compiled->stage_maps.terminator_to_stage.contains(BlockId(1)));
}

// Edge copies seen through compile_edge: the target's parameters hold r0, r1, r2 and the arguments name
// values mapped to registers or views.
TEST(FunctionCompiler, EdgeCopiesFormOneParallelAssignment)
{
    struct Case
    {
        const char* name;
        std::vector<int> args; // parameter index whose register the argument reads; -1: the input
        int viewed;            // the argument that reads its register through a StreamRepeatOf; -1: none
        Lines expected;
    };
    // A move can be written once no pending move reads its target. In the chain {1, 2, 2} nothing
    // reads r0, so r0 = r1 goes first and frees r1 to take r2. In a cycle no target is free, so
    // the first one, r0, is saved in r3, and the remaining reads of r0 go to r3, even through a
    // view.
    const Case cases[] = {
        {"OwnRegisterNeedsNoCopy", {0, 1, -1}, -1, {"copy r2 = in0"}},
        {"ChainCopiesIntoTheUnreadRegisterFirst", {1, 2, 2}, -1, {"copy r0 = r1", "copy r1 = r2"}},
        {"SwapBreaksTheCycleAtTheFirstMove", {1, 0, 2}, -1, {"copy r3 = r0", "copy r0 = r1", "copy r1 = r3"}},
        {"RotationOfThree", {1, 2, 0}, -1, {"copy r3 = r0", "copy r0 = r1", "copy r1 = r2", "copy r2 = r3"}},
        {"ViewOfTheSavedRegisterIsRedirected",
         {1, 0, 2},
         1,
         {"copy r3 = r0", "copy r0 = r1", "copy r1 = repeat(r3)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MirBuilder b({f32_uniform});
        ValueId input = b.input(f32_uniform);
        std::vector<ValueId> params = {b.value(f32_uniform), b.value(f32_uniform), b.value(f32_uniform)};
        ValueId view = b.value(f32_stream);
        std::vector<BlockId> blocks = b.blocks(2);
        b.define(blocks[0], {}, {}, mir::Return{{f32(0)}});
        b.define(blocks[1], params, {}, mir::Return{{val(params[0])}});
        ContextTables tables;
        compile::CompileContext context = tables.context();
        compile::FunctionCompiler compiler(context, b.function());
        // compile_edge is called directly, so the set-up of a full compile is done by hand: the
        // input becomes in0 and the parameters take r0, r1 and r2 in order. That leaves r3 as the
        // next free register for breaking a cycle.
        compiler.value_to_operand.emplace(input, StageOperand::PipelineInput{0});
        for (ValueId param : params)
            compiler.fresh_register(param);
        std::vector<Operand> args;
        for (int i = 0; i < int(c.args.size()); ++i)
        {
            // A view holds no value of its own but reads the register underneath, so a move from
            // it has to count as a read of that register when the copies are ordered.
            if (i == c.viewed)
                compiler.value_to_operand.emplace(
                    view, StageOperand::StreamRepeatOf{
                              StageOperand::Register{program::RegisterIndex(std::uint64_t(c.args[i]))}});
            args.push_back(c.args[i] < 0 ? val(input) : i == c.viewed ? val(view) : val(params[c.args[i]]));
        }
        auto copies = compile::compile_edge(compiler, blocks[1], args);
        ASSERT_TRUE(copies.ok());
        Lines lines;
        for (const Stage& copy : *copies)
            lines.push_back(stage_text(copy));
        EXPECT_EQ(lines, c.expected);
    }
}

// The unit memory is created first, so the pair has the second memory id but slot 0. Ids and slots
// differ as soon as a unit memory is dropped, and stages name slots.
TEST(FunctionCompiler, MemoriesOfUnitTakeNoSlot)
{
    MirBuilder b({atom(PrimitiveType::f32, Timing::uniform, 2)});
    mir::MirMemoryId nothing = b.function().new_memory(ElementVec::unit(1));
    mir::MirMemoryId pair = b.function().new_memory(ElementVec::from_elements<float>({0.5f, 0.25f}));
    ValueId loaded = b.value(b.function().memory_value_type(pair));
    ValueId unit_loaded = b.value(unit);
    b.define(b.blocks(1)[0], {},
             {mir::Load{nothing, unit_loaded}, mir::Load{pair, loaded}, mir::Store{val(unit_loaded), nothing},
              mir::Store{val(loaded), pair}},
             mir::Return{{val(loaded)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{"load r0 = m0", "store m0 = r0", "return (r0)"}));
    ASSERT_EQ(compiled->pipeline.memories.size(), 1u);
    EXPECT_TRUE(compiled->pipeline.memories[0].eq(ElementVec::from_elements<float>({0.5f, 0.25f})));
}

TEST(FunctionCompiler, CallsSharingAKeyShareASlotThatTheirResetNames)
{
    MirBuilder b({f32_uniform});
    ValueId x = b.input(f32_uniform);
    ValueId first = b.value(f32_uniform);
    ValueId second = b.value(f32_uniform);
    ValueId own = b.value(f32_uniform);
    // The call without a key stands between the keyed ones and takes slot 1 for itself. The last
    // call must therefore find slot 0 by its key, not by being the latest slot, and the reset
    // names that same slot.
    b.define(b.blocks(1)[0], {},
             {call(FunctionId(2), {val(x)}, {first}, StateKey(7)), call(FunctionId(2), {val(first)}, {own}),
              mir::ResetState{StateKey(7)}, call(FunctionId(2), {val(own)}, {second}, StateKey(7))},
             mir::Return{{val(second)}});
    ContextTables tables;
    tables.pipelines.emplace(FunctionId(2), program::PipelineIndex{4});
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{
                                                   "call p4 slot 0 [i32[0], len](in0) -> (r0)",
                                                   "call p4 slot 1 [i32[0], len](r0) -> (r1)",
                                                   "reset 0",
                                                   "call p4 slot 0 [i32[0], len](r1) -> (r2)",
                                                   "return (r2)",
                                               }));
    using Keys = std::vector<std::optional<StateKey>>;
    // The keys and targets are parallel lists indexed by slot. The slot without a key keeps an
    // empty entry, so the positions of the others hold.
    EXPECT_EQ(compiled->pipeline.call_state_slot_keys, (Keys{StateKey(7), std::nullopt}));
    EXPECT_EQ(compiled->pipeline.call_state_slot_targets,
              (std::vector<program::PipelineIndex>{program::PipelineIndex{4}, program::PipelineIndex{4}}));
}

// A slot belongs to the key and not to the operator: one latch is applied twice with keys 11 and
// 12 and gets two slots, so the two held values don't mix.
TEST(FunctionCompiler, StatefulOperatorsOwnProcessorSlotsByTheirKeys)
{
    MirBuilder b({f32_uniform});
    ValueId x = b.input(f32_uniform);
    ValueId trigger = b.input(bool_uniform);
    ValueId held = b.value(f32_uniform);
    ValueId again = b.value(f32_uniform);
    ops::Operator latch(ops::Latch{std::nullopt, Timing::uniform, PrimitiveType::f32});
    b.define(b.blocks(1)[0], {},
             {apply(latch, {val(x), val(trigger)}, {held}, StateKey(11)),
              apply(latch, {val(held), val(trigger)}, {again}, StateKey(12))},
             mir::Return{{val(again)}});
    ContextTables tables;
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{
                                                   "process Latch(in0, in1) -> (r0) state 0",
                                                   "process Latch(r0, in1) -> (r1) state 1",
                                                   "return (r1)",
                                               }));
    EXPECT_EQ(compiled->pipeline.processor_state_slot_keys,
              (std::vector<StateKey>{StateKey(11), StateKey(12)}));
}

TEST(FunctionCompiler, AnnotationsFollowTheStageOutputTheyDefine)
{
    MirBuilder b({f32_uniform});
    ValueId x = b.input(f32_uniform);
    ValueId sum = b.value(f32_uniform);
    ValueId called = b.value(f32_uniform);
    hir::Annotation sum_note{1, {}, 2};
    hir::Annotation call_note{3, {}, 4};
    b.function().value(sum).annotation = sum_note;
    b.function().value(called).annotation = call_note;
    // The segment carries an initial value for the result. It becomes a copy into the call's own
    // output register ahead of the call, so this one instruction makes two stages.
    mir::Call with_init{
        mir::CallSegment(i32(0), i32(1), {f32(5)}, 1), {val(sum)}, {called}, {}, FunctionId(2), std::nullopt};
    b.define(b.blocks(1)[0], {},
             {apply(element_wise<ops::Add>(atom(PrimitiveType::f32)), {val(x), val(x)}, {sum}), with_init},
             mir::Return{{val(called)}});
    ContextTables tables;
    tables.pipelines.emplace(FunctionId(2), program::PipelineIndex{0});
    auto compiled = compile(tables, b.finish());
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_EQ(stage_texts(compiled->pipeline), (Lines{
                                                   "process Add(in0, in0) -> (r0)",
                                                   "copy r1 = f32[5.0]",
                                                   "call p0 slot 0 [i32[0], i32[1]](r0) -> (r1)",
                                                   "return (r1)",
                                               }));
    using Notes = std::map<std::pair<std::uint64_t, std::uint64_t>, hir::Annotation>;
    // Keys are stage and output index. The call's note sits at stage 2, because the initial copy
    // takes stage 1 and carries no note although it writes the same register.
    EXPECT_EQ(compiled->output_annotations, (Notes{{{0, 0}, sum_note}, {{2, 0}, call_note}}));
    EXPECT_EQ(compiled->stage_maps.instruction_stages.at({1, BlockId(0)}), 2u);
}

} // namespace compile_function_test
} // namespace tarnel_test::codegen
