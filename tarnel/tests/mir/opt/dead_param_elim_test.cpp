// Dead parameter elimination: unread parameters go with the matching argument on every incoming edge; the
// entry block and loop-carried parameters that only feed themselves stay.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/mir/opt/dead_param_elim.h"

#include "tarnel/tests/mir/opt/mir_builder.h"

namespace tarnel::mir::opt::test
{
namespace mir_opt_dead_param_elim_test
{

// Block parameters that nothing reads are removed, together with the argument at the same position
// on the edges that enter the block. The table rows build such functions and let expect_rewrite
// compare the printed result and the count, which is the number of parameters removed, however
// many edges lose an argument. The remaining tests call remove_positions directly, the helper that
// takes elements out of a list by index, and cover order, equivalence with single erasures and
// out-of-range positions.
class DeadParamElimTable : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(DeadParamElimTable, RemovesUnreadParameters)
{
    expect_rewrite(DeadParamElim(), GetParam());
}

MirFunction outer_of_three_through_branch()
{
    // Parameters 0 and 2 of bb1 are unread; both edges of the branch enter bb1.
    FunctionBuilder f({i32_uniform});
    const ValueId c = f.input(bool_uniform);
    const std::vector<BlockId> b = f.blocks(2);
    const ValueId p0 = f.value(i32_uniform);
    const ValueId p1 = f.value(i32_uniform);
    const ValueId p2 = f.value(i32_uniform);
    // Every argument is a different constant, so the text shows which position survived on which
    // edge: 2 on the first and 5 on the second. Four arguments disappear, but the count is 2, one
    // for p0 and one for p2.
    f.define(b[0], {}, {}, Branch{b[1], b[1], {i32(1), i32(2), i32(3)}, {i32(4), i32(5), i32(6)}, val(c)});
    f.define(b[1], {p0, p1, p2}, {}, Return{{val(p1)}});
    return f.finish();
}

MirFunction switch_arms()
{
    FunctionBuilder f({i32_uniform});
    const ValueId s = f.input(i32_uniform);
    const std::vector<BlockId> b = f.blocks(2);
    const ValueId p = f.value(i32_uniform);
    // Three edges enter the same block, two arms and the default, and each must drop its argument
    // or it would no longer match the block's parameter list. The count is still 1, for the single
    // parameter.
    f.define(
        b[0], {}, {},
        Switch{b[1],
               {MirSwitchArm{{i32(1)}, Scalar::i32(0), b[1]}, MirSwitchArm{{i32(2)}, Scalar::i32(1), b[1]}},
               {i32(3)},
               val(s)});
    f.define(b[1], {p}, {}, Return{{i32(0)}});
    return f.finish();
}

MirFunction entry_and_loop_carried()
{
    // The entry's parameter is never removed; the loop's counter feeds only itself, which counts as a use.
    FunctionBuilder f({i32_uniform});
    const std::vector<BlockId> b = f.blocks(2);
    const ValueId unused = f.value(i32_uniform);
    const ValueId counter = f.value(i32_uniform);
    const ValueId next = f.value(i32_uniform);
    f.define(b[0], {unused}, {}, Jump{b[1], {i32(0)}});
    // The Add reads counter, and the back edge passes its result in again, so both have a reader
    // although no result ever leaves the loop. This is also why DeadParamElim reports 0 here.
    f.define(b[1], {counter}, {apply(uniform_op<ops::Add>(i32_uniform), {val(counter), i32(1)}, {next})},
             Jump{b[1], {val(next)}});
    return f.finish();
}

MirFunction no_predecessors()
{
    FunctionBuilder f({i32_uniform});
    const std::vector<BlockId> b = f.blocks(2);
    const ValueId p = f.value(i32_uniform);
    f.define(b[0], {}, {}, Return{{i32(0)}});
    // No edge enters this block, so there are no arguments to cut, but its unread parameter still
    // goes and counts as one change. The block itself stays, since removing unreachable blocks is
    // not this pass's work.
    f.define(b[1], {p}, {}, Return{{i32(1)}});
    return f.finish();
}

MirFunction loop_and_exit_lose_different_positions()
{
    // bb1's back edge enters the block whose parameters are being cut, and its other edge a block that loses
    // another position: each edge must lose its own target's positions.
    FunctionBuilder f({i32_uniform});
    const ValueId c = f.input(bool_uniform);
    const std::vector<BlockId> b = f.blocks(3);
    const ValueId counter = f.value(i32_uniform);
    const ValueId unread = f.value(i32_uniform);
    const ValueId unread_first = f.value(i32_uniform);
    const ValueId read = f.value(i32_uniform);
    f.define(b[0], {}, {}, Jump{b[1], {i32(0), i32(7)}});
    // The first edge goes back to this block and loses position 1, the constant 8; the second goes
    // to the exit and loses position 0, the constant 9. Both then pass only counter. Using one
    // target's positions for both edges would drop counter from one of them.
    f.define(b[1], {counter, unread}, {},
             Branch{b[1], b[2], {val(counter), i32(8)}, {i32(9), val(counter)}, val(c)});
    f.define(b[2], {unread_first, read}, {}, Return{{val(read)}});
    return f.finish();
}

// Surviving values keep their ids after a removal, so gaps are expected: the first row keeps %2 as
// its only block parameter, and the loop row keeps %1 and %4.
const PassCase cases[] = {
    {"OuterOfThreeThroughBothBranchEdges", outer_of_three_through_branch,
     "function \"f\"(%0: bool uniform) -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  branch %0 then bb1(const i32 [2] uniform) else bb1(const i32 [5] uniform)\n"
     "bb1(%2: i32 uniform):\n"
     "  return (%2)\n",
     2},
    {"EverySwitchEdgeShrinks", switch_arms,
     "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  switch %0 [0 -> bb1(), 1 -> bb1()] default bb1()\n"
     "bb1:\n"
     "  return (const i32 [0] uniform)\n",
     1},
    {"EntryAndSelfFedParametersStay", entry_and_loop_carried, unchanged, 0, malformed},
    {"LoopAndExitLoseDifferentPositions", loop_and_exit_lose_different_positions,
     "function \"f\"(%0: bool uniform) -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  jump bb1(const i32 [0] uniform)\n"
     "bb1(%1: i32 uniform):\n"
     "  branch %0 then bb1(%1) else bb2(%1)\n"
     "bb2(%4: i32 uniform):\n"
     "  return (%4)\n",
     2},
    {"BlockWithoutPredecessors", no_predecessors,
     "function \"f\"() -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  return (const i32 [0] uniform)\n"
     "bb1:\n"
     "  return (const i32 [1] uniform)\n",
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeadParamElimTable, ::testing::ValuesIn(cases), case_name);

TEST(RemovePositions, RemovesInAnyGivenOrder)
{
    std::vector<int> list{10, 11, 12, 13, 14};
    // Positions refer to the list as it was before the call. Indices 3, 0 and 4 name 13, 10 and
    // 14, which leaves 11 and 12.
    remove_positions(list, {3, 0, 4});
    EXPECT_EQ(list, (std::vector<int>{11, 12}));
}

// Several distinct positions are removed in one pass; the result must be what erasing them one by one from
// the largest down leaves.
TEST(RemovePositions, OnePassEqualsErasingOneByOne)
{
    // The sets cover neighbours, both ends, the whole list and unsorted input. For example, {4, 0,
    // 2} must leave b and d.
    const std::vector<std::vector<std::size_t>> cases{
        {0, 1}, {3, 4}, {0, 4}, {1, 2, 3}, {4, 0, 2}, {0, 1, 2, 3, 4}, {2, 1}, {3, 0, 4, 1},
    };
    for (const std::vector<std::size_t>& positions : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(positions));
        std::vector<std::string> expected{"a", "b", "c", "d", "e"};
        std::vector<std::size_t> descending = positions;
        // Erasing from the largest position down keeps the smaller ones valid, because an erase
        // only shifts the elements behind it.
        std::sort(descending.begin(), descending.end(), std::greater<>());
        for (std::size_t position : descending)
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(position));
        std::vector<std::string> list{"a", "b", "c", "d", "e"};
        remove_positions(list, positions);
        EXPECT_EQ(list, expected);
    }
}

TEST(RemovePositionsDeathTest, PositionBeyondTheListStops)
{
    // The messages fix how the check counts. With {0, 2} the bad index is reported against the
    // full list of 2, so it is met before position 0 is taken out. With {1, 1} the first removal
    // leaves one element, so the repeated 1 is reported against a list of 1; duplicates therefore
    // stop the program and are not ignored.
    const struct
    {
        std::vector<std::size_t> positions;
        const char* message;
    } cases[] = {
        {{2}, "index 2 is out of range for a list of 2"},
        {{0, 2}, "index 2 is out of range for a list of 2"},
        {{1, 1}, "index 1 is out of range for a list of 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<int> list{1, 2};
        // The death assertion runs the call in a child process, so the stop does not end the test
        // and the remaining rows still run.
        EXPECT_DEATH(remove_positions(list, c.positions), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace mir_opt_dead_param_elim_test
} // namespace tarnel::mir::opt::test
