// Dead code removal: unused definitions go, whole dead chains in one run; effects and non-removable
// operators stay.

#include "tarnel/src/mir/opt/dead_code.h"

#include "tarnel/tests/mir/opt/mir_builder.h"

namespace tarnel::mir::opt::test
{
namespace mir_opt_dead_code_test
{

// Functions with unread results are run through DeadCode, and the tests check which instructions
// survive and how many were removed. Table rows go through expect_rewrite and compare printed
// text; the separate tests further down build their function, run the pass and look at the blocks'
// instruction lists directly. Taking out an instruction also takes away its reads, which can leave
// earlier definitions unread, so a single run has to follow such chains to their end. The returned
// count is the number of instructions removed.
class DeadCodeTable : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(DeadCodeTable, RemovesUnusedInstructions)
{
    expect_rewrite(DeadCode(), GetParam());
}

MirFunction dead_chain()
{
    // x = Add(in, 1); y = Copy x; nothing reads y.
    FunctionBuilder f({i32_uniform});
    const ValueId in = f.input(i32_uniform);
    const ValueId x = f.value(i32_uniform);
    const ValueId y = f.value(i32_uniform);
    const BlockId entry = f.blocks(1)[0];
    // Only y is unread at first. Removing its Copy takes away the sole read of x, so the Add goes
    // as well, making two changes. The input stays because the Return reads it.
    f.define(entry, {}, {apply(uniform_op<ops::Add>(i32_uniform), {val(in), i32(1)}, {x}), Copy{val(x), y}},
             Return{{val(in)}});
    return f.finish();
}

MirFunction effects()
{
    FunctionBuilder f({i32_uniform});
    const ValueId called = f.value(i32_uniform);
    const ValueId coin = f.value(bool_uniform);
    const ValueId level = f.value(f32_stream);
    const MirMemoryId memory = f.function().new_memory(ElementVec::from_elements({std::int32_t{0}}));
    const BlockId entry = f.blocks(1)[0];
    // None of called, coin and level is read, so being unread is not enough for removal. The call,
    // event, store and reset stay for their effects, and the RandomBool and Compressor
    // applications stay because their operators are not removable.
    f.define(
        entry, {},
        {Call{std::nullopt, {}, {called}, {}, FunctionId(1), std::nullopt},
         EmitEvent{i32(0), std::nullopt, {}}, Store{i32(3), memory}, ResetState{StateKey(2)},
         apply(ops::Operator(ops::RandomBool{}), {}, {coin}),
         apply(ops::Operator(ops::Compressor{}), {f32(0, Timing::stream), f32(0, Timing::stream)}, {level})},
        Return{{i32(0)}});
    return f.finish();
}

MirFunction removable_engine_and_stateful_operators()
{
    FunctionBuilder f({i32_uniform});
    const ValueId held = f.value(f32_uniform);
    const ValueId gain = f.value(f32_stream);
    const ValueId loaded = f.value(i32_uniform);
    const MirMemoryId memory = f.function().new_memory(ElementVec::from_elements({std::int32_t{0}}));
    const BlockId entry = f.blocks(1)[0];
    // All three results are unread and all three instructions go, in contrast to the operators in
    // effects(). The memory declaration is not an instruction and remains in the expected text
    // even though its only Load is gone.
    f.define(entry, {},
             {apply(ops::Operator(ops::Latch{std::nullopt, Timing::uniform, PrimitiveType::f32}),
                    {f32(1), boolean(true)}, {held}),
              apply(ops::Operator(ops::Pan{}), {f32(0, Timing::stream), f32(0, Timing::stream)}, {gain}),
              Load{memory, loaded}},
             Return{{i32(0)}});
    return f.finish();
}

MirFunction live_everything()
{
    FunctionBuilder f({i32_uniform});
    const ValueId in = f.input(i32_uniform);
    const ValueId x = f.value(i32_uniform);
    const std::vector<BlockId> b = f.blocks(2);
    const ValueId p = f.value(i32_uniform);
    // The only read of x is the argument on the jump edge, so terminator arguments must count as
    // uses. Missing that would delete the Add and leave the jump passing an undefined value.
    f.define(b[0], {}, {apply(uniform_op<ops::Add>(i32_uniform), {val(in), i32(1)}, {x})},
             Jump{b[1], {val(x)}});
    f.define(b[1], {p}, {}, Return{{val(p)}});
    return f.finish();
}

MirFunction copy_cycle()
{
    // Each copy reads the other, so neither use ever goes away.
    FunctionBuilder f({i32_uniform});
    const ValueId a = f.value(i32_uniform);
    const ValueId b = f.value(i32_uniform);
    const BlockId entry = f.blocks(1)[0];
    // Nothing outside the pair reads a or b, yet each has one read left, so the count of changes
    // is 0. The pass goes by remaining reads and does not search for groups that only keep
    // themselves alive.
    f.define(entry, {}, {Copy{val(b), a}, Copy{val(a), b}}, Return{{i32(0)}});
    return f.finish();
}

const PassCase cases[] = {
    {"DeadChainGoesInOneRun", dead_chain,
     "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  return (%0)\n",
     2},
    {"EffectsAndUnremovableOperatorsStay", effects, unchanged, 0, malformed},
    {"UnusedRemovableOperatorsAndLoadsGo", removable_engine_and_stateful_operators,
     "function \"f\"() -> (i32 uniform) entry bb0\n"
     "  memory mem0 = i32 [0]\n"
     "bb0:\n"
     "  return (const i32 [0] uniform)\n",
     3, malformed},
    {"NothingToDo", live_everything, unchanged, 0},
    {"CopyCycleStays", copy_cycle, unchanged, 0, malformed},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeadCodeTable, ::testing::ValuesIn(cases), case_name);

TEST(DeadCode, LongDeadChainAcrossBlocksGoesInOneRun)
{
    // Links alternate between two blocks, defined in reverse so the walk meets uses before definitions.
    constexpr int links = 1000;
    FunctionBuilder f({i32_uniform});
    const std::vector<BlockId> b = f.blocks(2);
    std::vector<ValueId> chain;
    for (int i = 0; i < links; ++i)
        chain.push_back(f.value(i32_uniform));
    std::vector<Instruction> first;
    std::vector<Instruction> second;
    const ops::Operator add = uniform_op<ops::Add>(i32_uniform);
    // Counting down puts link 999 first in block 0 and link 998 first in block 1: odd links go to
    // the first block and even ones to the second.
    for (int i = links - 1; i >= 0; --i)
    {
        // Link 0 starts from a constant and every other link reads the one before it. So at the
        // start only link 999 is unread, and each removal frees exactly one more link, in the
        // other block.
        Operand previous = i == 0 ? i32(1) : val(chain[i - 1]);
        (i % 2 ? first : second).push_back(apply(add, {std::move(previous), i32(1)}, {chain[i]}));
    }
    f.define(b[0], {}, std::move(first), Jump{b[1], {}});
    f.define(b[1], {}, std::move(second), Return{{i32(0)}});
    MirFunction function = f.finish();

    // All 1000 links must go in this single call. A pass that only walked the blocks once, without
    // returning to newly freed definitions, would report fewer.
    EXPECT_EQ(DeadCode().run(function), std::uint64_t{links});
    EXPECT_TRUE(function.blocks[0]->instructions.empty());
    EXPECT_TRUE(function.blocks[1]->instructions.empty());
    // A second run reporting 0 shows that the first one reached a settled state.
    EXPECT_EQ(DeadCode().run(function), 0u);
}

TEST(DeadCode, ApplyStaysWhileAnyResultIsRead)
{
    FunctionBuilder f({f32_uniform});
    const ValueId left = f.value(f32_uniform);
    const ValueId right = f.value(f32_uniform);
    const BlockId entry = f.blocks(1)[0];
    ops::Operator split(ops::Split{2, Timing::uniform, PrimitiveType::f32});
    // Split defines two results in one instruction. Nothing reads left, but right is returned, and
    // an instruction can only be removed whole, so nothing changes.
    f.define(entry, {}, {apply(split, {constant({1.0f, 2.0f})}, {left, right})}, Return{{val(right)}});
    MirFunction function = f.finish();
    EXPECT_EQ(DeadCode().run(function), 0u);
    ASSERT_EQ(function.blocks[0]->instructions.size(), 1u);
}

// A value defined twice (which only malformed input has) is freed at its last definition, whether its id
// is in the value table or past it, where the definitions are looked up apart.
TEST(DeadCode, FreedValueGoesAtItsLastDefinitionInAndPastTheValueTable)
{
    for (const bool past_table : {false, true})
    {
        SCOPED_TRACE(past_table ? "past the table" : "in the table");
        FunctionBuilder f({i32_uniform});
        const BlockId entry = f.blocks(1)[0];
        // Ids 4 and 7 are made by hand without asking the builder for a value, so they have no
        // entry in function.values.
        const ValueId twice = past_table ? ValueId(4) : f.value(i32_uniform);
        const ValueId unread = past_table ? ValueId(7) : f.value(i32_uniform);
        // The copy into unread goes first, which removes the only read of twice. That frees its
        // last definition, the copy of 2, for two changes in all; the earlier copy of 1 stays
        // although nothing reads it any more.
        f.define_unchecked(entry, {Copy{i32(1), twice}, Copy{i32(2), twice}, Copy{val(twice), unread}},
                           Return{{i32(0)}});
        MirFunction function = f.finish();
        // Checks the setup itself: the ids must really lie on the intended side of the value
        // table, or the two rounds would test the same path.
        ASSERT_EQ(function.values.size() <= twice.index(), past_table);

        EXPECT_EQ(DeadCode().run(function), 2u);
        const std::vector<Instruction>& kept = function.blocks[0]->instructions;
        ASSERT_EQ(kept.size(), 1u);
        const Copy* first = kept[0].as<Copy>();
        ASSERT_NE(first, nullptr);
        // The source tells the two definitions of twice apart: 1 means the earlier one was kept.
        EXPECT_EQ(first->src, i32(1));
        EXPECT_EQ(first->dest, twice);
    }
}

} // namespace mir_opt_dead_code_test
} // namespace tarnel::mir::opt::test
