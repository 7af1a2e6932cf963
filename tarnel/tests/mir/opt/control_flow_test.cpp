// Control-flow simplification: branch folding, jump threading, block merging and unreachable block
// removal, each as a before/after table, and the stops of the edge helpers.

#include "tarnel/src/mir/opt/block_merging.h"
#include "tarnel/src/mir/opt/branch_fold.h"
#include "tarnel/src/mir/opt/edges.h"
#include "tarnel/src/mir/opt/jump_threading.h"
#include "tarnel/src/mir/opt/remove_unreachable_blocks.h"

#include "tarnel/tests/mir/opt/mir_builder.h"

#include <limits>

namespace tarnel::mir::opt::test
{
namespace mir_opt_control_flow_test
{

// entry: branch <condition> then bb1(<then args>) else <else target>(<else args>); bb1 and bb2 take one f32.
MirFunction branch_on(Operand condition, std::vector<Operand> then_args, std::vector<Operand> else_args,
                      bool same_target)
{
    // p1 and p2 are created first and so print as %0 and %1, the names branch_tail relies on.
    FunctionBuilder f({f32_uniform});
    const std::vector<BlockId> b = f.blocks(3);
    const ValueId p1 = f.value(f32_uniform);
    const ValueId p2 = f.value(f32_uniform);
    // With same_target both edges enter bb1, each with its own arguments, and bb2 stays defined
    // although nothing jumps to it.
    f.define(b[0], {}, {},
             Branch{b[1], same_target ? b[1] : b[2], std::move(then_args), std::move(else_args),
                    std::move(condition)});
    f.define(b[1], {p1}, {}, Return{{val(p1)}});
    f.define(b[2], {p2}, {}, Return{{val(p2)}});
    return f.finish();
}

// NaN is unequal to itself under ==, so two NaN arguments count as the same only if constants are
// not compared with plain float equality.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// Shared by the folding rows: only the entry's terminator is rewritten, and the block no longer
// taken keeps its slot and its contents.
const std::string branch_tail = "bb1(%0: f32 uniform):\n"
                                "  return (%0)\n"
                                "bb2(%1: f32 uniform):\n"
                                "  return (%1)\n";

class BranchFoldTable : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(BranchFoldTable, FoldsDecidableBranches)
{
    expect_rewrite(BranchFold(), GetParam());
}

const PassCase branch_cases[] = {
    {"ConstantTrueTakesThen", [] { return branch_on(boolean(true), {f32(1)}, {f32(2)}, false); },
     "function \"f\"() -> (f32 uniform) entry bb0\nbb0:\n  jump bb1(const f32 [1.0] uniform)\n" + branch_tail,
     1},
    {"ConstantFalseTakesElse", [] { return branch_on(boolean(false), {f32(1)}, {f32(2)}, false); },
     "function \"f\"() -> (f32 uniform) entry bb0\nbb0:\n  jump bb2(const f32 [2.0] uniform)\n" + branch_tail,
     1},
    {"TwoElementConditionStays",
     [] {
         // Two elements give no single truth value to branch on, even though both are true here.
         return branch_on(constant({true, true}), {f32(1)}, {f32(2)}, false);
     },
     unchanged, 0, malformed},
    {"SameTargetEqualArgs",
     [] { return branch_on(Param{ParamId(1)}, {f32(nan_value)}, {f32(nan_value)}, true); },
     "function \"f\"() -> (f32 uniform) entry bb0\nbb0:\n  jump bb1(const f32 [NaN] uniform)\n" + branch_tail,
     1},
    {"SameTargetSignedZerosDiffer",
     [] { return branch_on(Param{ParamId(1)}, {f32(0.0f)}, {f32(-0.0f)}, true); }, unchanged, 0},
    {"NothingToDo", [] { return branch_on(Param{ParamId(1)}, {f32(1)}, {f32(1)}, false); }, unchanged, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, BranchFoldTable, ::testing::ValuesIn(branch_cases), case_name);

TEST(BranchFold, SwitchOnAConstantStays)
{
    FunctionBuilder f({i32_uniform});
    const std::vector<BlockId> b = f.blocks(2);
    // The fields are default target, arms, default arguments and the tested value. The value 1
    // matches the arm, and arm and default both lead to bb1, yet the pass handles only Branch and
    // reports no change.
    f.define(b[0], {}, {}, Switch{b[1], {MirSwitchArm{{}, Scalar::i32(1), b[1]}}, {}, i32(1)});
    f.define(b[1], {}, {}, Return{{i32(0)}});
    MirFunction function = f.finish();
    EXPECT_EQ(BranchFold().run(function), 0u);
}

class JumpThreadingTable : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(JumpThreadingTable, SkipsEmptyForwardingBlocks)
{
    expect_rewrite(JumpThreading(), GetParam());
}

// bb0 jumps to bb1(x); bb1(p) is empty and jumps to bb2(p, 5); bb2 returns. `escape` reads p in bb2 too.
MirFunction forwarding(bool escape)
{
    // Creation order numbers the values: x is %0, p is %1, q is %2 and r is %3.
    FunctionBuilder f({i32_uniform});
    const ValueId x = f.input(i32_uniform);
    const std::vector<BlockId> b = f.blocks(3);
    const ValueId p = f.value(i32_uniform);
    const ValueId q = f.value(i32_uniform);
    const ValueId r = f.value(i32_uniform);
    f.define(b[0], {}, {}, Jump{b[1], {val(x)}});
    // Threading replaces p by what the incoming edge passes for it, here x, and keeps the
    // constant, so bb0's jump becomes bb2(%0, 5).
    f.define(b[1], {p}, {}, Jump{b[2], {val(p), i32(5)}});
    // When bb2 reads p directly, p must still be defined on the way there; skipping bb1 would
    // leave that read without a definition.
    f.define(b[2], {q, r}, {}, Return{{escape ? val(p) : val(q)}});
    return f.finish();
}

// Two edges of one terminator enter the same forwarder with different arguments, 1 from the arm
// and 2 from the default, so each edge needs its own substitution and counts as its own change.
MirFunction switch_into_forwarder()
{
    FunctionBuilder f({i32_uniform});
    const ValueId s = f.input(i32_uniform);
    const std::vector<BlockId> b = f.blocks(3);
    const ValueId p = f.value(i32_uniform);
    const ValueId q = f.value(i32_uniform);
    f.define(b[0], {}, {}, Switch{b[1], {MirSwitchArm{{i32(1)}, Scalar::i32(0), b[1]}}, {i32(2)}, val(s)});
    f.define(b[1], {p}, {}, Jump{b[2], {val(p)}});
    f.define(b[2], {q}, {}, Return{{val(q)}});
    return f.finish();
}

MirFunction self_loop()
{
    FunctionBuilder f({i32_uniform});
    const std::vector<BlockId> b = f.blocks(2);
    // The Copy keeps bb0 from being an empty block itself, which leaves bb1 as the only block that
    // looks like a forwarder.
    f.define(b[0], {}, {Copy{i32(0), f.value(i32_uniform)}}, Jump{b[1], {}});
    // bb1 is empty and ends in a jump, but its target is itself: redirecting an edge past it would
    // lead straight back to it.
    f.define(b[1], {}, {}, Jump{b[1], {}});
    return f.finish();
}

// bb0 jumps to bb1 with the constants 0..16; bb1 takes them as seventeen parameters (enough to be looked
// up by value rather than scanned), numbered `stride` apart with function inputs in the gaps, and jumps to
// bb2 with them reversed, the last one twice, then a 99, an input numbered below every parameter and, where
// there are gaps, an input numbered between two parameters: the inputs are no parameters and pass through as
// they are. A stride of 1 or 2 keeps the parameters close together, 5 scatters them.
struct WideForwarder
{
    // Distance between the ids of neighbouring parameters, so parameter k is %(1 + k * stride). A
    // stride of 5 puts four inputs in each gap and spreads the parameters from %1 to %81.
    std::size_t stride;

    static constexpr int params = 17;

    // The order of the value() and input() calls fixes the printed ids, and threaded() counts them
    // in the same order; change one and the other must follow.
    MirFunction build() const
    {
        FunctionBuilder f({i32_uniform});
        const std::vector<BlockId> b = f.blocks(3);
        // Created before the parameters so that it gets %0, just below their range.
        const ValueId low = f.input(i32_uniform);
        std::vector<ValueId> forwarded;
        std::vector<ValueId> gaps;
        std::vector<Operand> into, onward;
        for (int k = 0; k < params; ++k)
        {
            forwarded.push_back(f.value(i32_uniform));
            into.push_back(i32(k));
            // The test on k + 1 leaves no gap after the last parameter: a stride of 2 makes 16
            // inputs, not 17.
            for (std::size_t g = 1; k + 1 < params && g < stride; ++g)
                gaps.push_back(f.input(i32_uniform));
        }
        // Reversed so that passing the incoming arguments on by position gives a wrong result;
        // each parameter has to be looked up.
        for (int k = params - 1; k >= 0; --k)
            onward.push_back(val(forwarded[static_cast<std::size_t>(k)]));
        // The same parameter a second time: a lookup must not use up its entry.
        onward.push_back(val(forwarded.back()));
        onward.push_back(i32(99));
        onward.push_back(val(low));
        // With a stride of 2 this is gaps[8], which is %18, between the parameters %17 and %19. It
        // lies inside the parameters' id range without being one of them, so a range check alone
        // would mistake it.
        if (!gaps.empty())
            onward.push_back(val(gaps[gaps.size() / 2]));
        // One bb2 parameter for each forwarded argument, so the two lists keep the same length
        // with or without gaps: 20 without, 21 with.
        std::vector<ValueId> targets;
        for (std::size_t k = 0; k < onward.size(); ++k)
            targets.push_back(f.value(i32_uniform));
        f.define(b[0], {}, {}, Jump{b[1], std::move(into)});
        f.define(b[1], forwarded, {}, Jump{b[2], std::move(onward)});
        f.define(b[2], targets, {}, Return{{val(targets.front())}});
        return f.finish();
    }

    // Writes the expected text by counting ids itself instead of printing a built function, so the
    // expectation does not depend on the printer or the pass.
    std::string threaded() const
    {
        // The separator depends on the text so far being empty, which works because no item is an
        // empty string.
        auto list = [](const std::vector<std::string>& items)
        {
            std::string text;
            for (const std::string& item : items)
                text += (text.empty() ? "" : ", ") + item;
            return text;
        };
        auto id = [](std::size_t n) { return "%" + std::to_string(n); };
        const std::string ty = ": i32 uniform";
        // Numbering as build() makes it: the low input, then each parameter followed by its gap's inputs.
        std::vector<std::string> inputs{id(0) + ty}, params_text, gaps;
        // Starts at 1 because the low input has already taken %0.
        std::size_t next = 1;
        std::vector<std::size_t> param_ids;
        for (int k = 0; k < params; ++k)
        {
            // Kept apart from the printed parameters because bb1's jump needs the bare ids later,
            // in reverse.
            param_ids.push_back(next);
            params_text.push_back(id(next++) + ty);
            for (std::size_t g = 1; k + 1 < params && g < stride; ++g)
            {
                gaps.push_back(id(next));
                inputs.push_back(id(next++) + ty);
            }
        }
        // Two argument lists for the same target: threaded_args is bb0's jump after the pass, with
        // the constants filled in, and forwarded is bb1's own jump, which the pass leaves as it
        // was.
        std::vector<std::string> threaded_args, forwarded;
        for (int k = params - 1; k >= 0; --k)
        {
            threaded_args.push_back("const i32 [" + std::to_string(k) + "] uniform");
            forwarded.push_back(id(param_ids[static_cast<std::size_t>(k)]));
        }
        // The repeated last parameter received the constant 16.
        threaded_args.push_back("const i32 [16] uniform");
        forwarded.push_back(id(param_ids.back()));
        // The tail is the same in both lists, since a constant and function inputs mean the same
        // in bb0 as in bb1.
        for (std::vector<std::string>* args : {&threaded_args, &forwarded})
        {
            args->push_back("const i32 [99] uniform");
            args->push_back(id(0));
            if (!gaps.empty())
                args->push_back(gaps[gaps.size() / 2]);
        }
        std::vector<std::string> targets;
        // Must be read before the loop below advances next: bb2 returns its first parameter.
        const std::size_t first_target = next;
        for (std::size_t k = 0; k < forwarded.size(); ++k)
            targets.push_back(id(next++) + ty);
        // bb1 is still printed in full, because threading redirects the edges around a block and
        // leaves the block itself in place.
        return "function \"f\"(" + list(inputs) + ") -> (i32 uniform) entry bb0\n" + "bb0:\n  jump bb2(" +
               list(threaded_args) + ")\nbb1(" + list(params_text) + "):\n  jump bb2(" + list(forwarded) +
               ")\nbb2(" + list(targets) + "):\n  return (" + id(first_target) + ")\n";
    }
};

// The change count is the number of redirected edges, which is why the switch row expects 2 and
// the rows with a single jump expect 1. Bypassed blocks stay in the expected text.
const PassCase threading_cases[] = {
    {"ParametersBecomeIncomingArguments", [] { return forwarding(false); },
     "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  jump bb2(%0, const i32 [5] uniform)\n"
     "bb1(%1: i32 uniform):\n"
     "  jump bb2(%1, const i32 [5] uniform)\n"
     "bb2(%2: i32 uniform, %3: i32 uniform):\n"
     "  return (%2)\n",
     1},
    {"EscapingParameterBlocksThreading", [] { return forwarding(true); }, unchanged, 0},
    {"EachSwitchEdgeKeepsItsArguments", switch_into_forwarder,
     "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  switch %0 [0 -> bb2(const i32 [1] uniform)] default bb2(const i32 [2] uniform)\n"
     "bb1(%1: i32 uniform):\n"
     "  jump bb2(%1)\n"
     "bb2(%2: i32 uniform):\n"
     "  return (%2)\n",
     2},
    {"SelfJumpIsNoCandidate", self_loop, unchanged, 0},
    {"ManyParametersAreFoundByValue", [] { return WideForwarder{1}.build(); }, WideForwarder{1}.threaded(),
     1},
    {"ManyParametersWithGapsAreFoundByValue", [] { return WideForwarder{2}.build(); },
     WideForwarder{2}.threaded(), 1},
    {"ManyScatteredParametersAreFoundByValue", [] { return WideForwarder{5}.build(); },
     WideForwarder{5}.threaded(), 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, JumpThreadingTable, ::testing::ValuesIn(threading_cases), case_name);

// Two wide forwarders in one run: bb1's seventeen parameters are numbered together, bb3's alternate with
// inputs, and bb3 also forwards one of those inputs and the input numbered just above its last parameter.
// Neither input is bb3's parameter, whatever bb1's lookup left behind, so both pass through unchanged.
TEST(JumpThreading, SecondWideForwarderSeesOnlyItsOwnParameters)
{
    // The ids come out as c = %0, the dense parameters %1 to %17, then the alternating ones on
    // even ids from %18 to %50 with inputs on the odd ids from %19 to %51.
    FunctionBuilder f({i32_uniform});
    const ValueId c = f.input(bool_uniform);
    const std::vector<BlockId> b = f.blocks(5);
    std::vector<ValueId> dense, alternating, inputs;
    std::vector<Operand> into_dense, into_alternating;
    for (int k = 0; k < 17; ++k)
    {
        dense.push_back(f.value(i32_uniform));
        into_dense.push_back(i32(k));
    }
    for (int k = 0; k < 17; ++k)
    {
        alternating.push_back(f.value(i32_uniform));
        // Offset by 100 so that an argument taken from the wrong edge shows up: bb1 receives 0 to
        // 16 and bb3 receives 100 to 116.
        into_alternating.push_back(i32(100 + k));
        inputs.push_back(f.input(i32_uniform));
    }
    // %19, between the first two alternating parameters %18 and %20.
    const ValueId between = inputs.front();
    const ValueId above = inputs.back();
    // The case depends on this numbering: the input has to sit one past the last parameter, where
    // a lookup with a bound too wide by one would find it.
    ASSERT_EQ(above.index(), alternating.back().index() + 1);
    const ValueId t = f.value(i32_uniform);
    const std::vector<ValueId> u{f.value(i32_uniform), f.value(i32_uniform), f.value(i32_uniform)};
    // One branch feeds both forwarders, so a single run has to thread two different parameter
    // sets.
    f.define(b[0], {}, {}, Branch{b[1], b[3], std::move(into_dense), std::move(into_alternating), val(c)});
    f.define(b[1], dense, {}, Jump{b[2], {val(dense[5])}});
    f.define(b[2], {t}, {}, Return{{val(t)}});
    // Only the first argument is a parameter of bb3; it should turn into 103, the constant passed
    // for alternating[3].
    f.define(b[3], alternating, {}, Jump{b[4], {val(alternating[3]), val(between), val(above)}});
    f.define(b[4], u, {}, Return{{val(u[0])}});
    MirFunction function = f.finish();

    // Asserted, not just expected, because the checks below read the redirected edges and their
    // arguments.
    ASSERT_EQ(JumpThreading().run(function), 2u);
    const Branch* branch = function.blocks[0]->terminator.as<Branch>();
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->then_target, b[2]);
    EXPECT_EQ(branch->else_target, b[4]);
    ASSERT_EQ(branch->then_args.size(), 1u);
    EXPECT_EQ(print_operand(branch->then_args[0]), print_operand(i32(5)));
    ASSERT_EQ(branch->else_args.size(), 3u);
    EXPECT_EQ(print_operand(branch->else_args[0]), print_operand(i32(103)));
    // An input must come through under its own id; a constant here would mean it had been taken
    // for a parameter.
    EXPECT_EQ(print_operand(branch->else_args[1]), print_operand(val(between)));
    EXPECT_EQ(print_operand(branch->else_args[2]), print_operand(val(above)));
}

class BlockMergingTable : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(BlockMergingTable, GluesOnlySuccessors)
{
    expect_rewrite(BlockMerging(), GetParam());
}

// bb0 -> bb1(7) -> bb2 -> return: a chain of single-predecessor jumps.
MirFunction chain_of_three()
{
    // p is created before x and prints as %0 although its definition comes second once the blocks
    // are merged.
    FunctionBuilder f({i32_uniform});
    const std::vector<BlockId> b = f.blocks(3);
    const ValueId p = f.value(i32_uniform);
    const ValueId x = f.value(i32_uniform);
    const ValueId y = f.value(i32_uniform);
    f.define(b[0], {}, {Copy{i32(1), x}}, Jump{b[1], {i32(7)}});
    // bb1 reads x from bb0 directly as well as its own parameter p, so after merging x must still
    // come before the addition.
    f.define(b[1], {p}, {apply(uniform_op<ops::Add>(i32_uniform), {val(p), val(x)}, {y})}, Jump{b[2], {}});
    f.define(b[2], {}, {}, Return{{val(y)}});
    return f.finish();
}

// The only Jump here is bb1's and it leads to the entry, which has to stay the block where the
// function starts. The entry itself ends in a Branch, so there is no jump to replace with a
// successor's contents.
MirFunction into_entry_and_join()
{
    // bb1 jumps back to the entry; bb2 has two predecessors.
    FunctionBuilder f({i32_uniform});
    const ValueId c = f.input(bool_uniform);
    const std::vector<BlockId> b = f.blocks(3);
    f.define(b[0], {}, {}, Branch{b[1], b[2], {}, {}, val(c)});
    f.define(b[1], {}, {}, Jump{b[0], {}});
    f.define(b[2], {}, {}, Return{{i32(0)}});
    return f.finish();
}

// The merged block's parameter becomes a Copy of the jump's argument, %0 = 7, placed after bb0's
// own instructions and before the addition that reads it. The emptied slot stays in the list, so
// bb2 keeps its id. One run glues one link of this chain, hence the count of 1.
const PassCase merging_cases[] = {
    {"FirstLinkOfAChainPerRun", chain_of_three,
     "function \"f\"() -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  %1: i32 uniform = copy const i32 [1] uniform\n"
     "  %0: i32 uniform = copy const i32 [7] uniform\n"
     "  %2: i32 uniform = apply Add(%0, %1)\n"
     "  jump bb2()\n"
     "bb1: empty\n"
     "bb2:\n"
     "  return (%2)\n",
     1},
    {"EntryAndJoinsAreNotMerged", into_entry_and_join, unchanged, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlockMergingTable, ::testing::ValuesIn(merging_cases), case_name);

TEST(BlockMerging, NextRunMergesTheNextLink)
{
    // Built afresh, so that the first run below starts from the whole chain.
    MirFunction function = chain_of_three();
    ASSERT_EQ(BlockMerging().run(function), 1u);
    EXPECT_EQ(BlockMerging().run(function), 1u);
    // The second run takes over bb2's return; that block had no parameters, so no further Copy
    // appears.
    EXPECT_EQ(print_function(function), "function \"f\"() -> (i32 uniform) entry bb0\n"
                                        "bb0:\n"
                                        "  %1: i32 uniform = copy const i32 [1] uniform\n"
                                        "  %0: i32 uniform = copy const i32 [7] uniform\n"
                                        "  %2: i32 uniform = apply Add(%0, %1)\n"
                                        "  return (%2)\n"
                                        "bb1: empty\n"
                                        "bb2: empty\n");
    // Nothing is left to glue, so repeating the pass until it reports 0 comes to an end.
    EXPECT_EQ(BlockMerging().run(function), 0u);
}

class RemoveUnreachableBlocksTable : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(RemoveUnreachableBlocksTable, EmptiesUnreachableSlots)
{
    expect_rewrite(RemoveUnreachableBlocks(), GetParam());
}

MirFunction unreachable_pair()
{
    // bb1 is reachable only from bb2, which nothing reaches; bb3 names the empty slot bb4.
    FunctionBuilder f({i32_uniform});
    const std::vector<BlockId> b = f.blocks(5);
    f.define(b[0], {}, {}, Jump{b[3], {}});
    f.define(b[1], {}, {}, Return{{i32(1)}});
    // This edge gives bb1 a predecessor, so dropping just the blocks without predecessors would
    // miss it in the first run. Both go at once only if reachability is followed from the entry.
    f.define(b[2], {}, {}, Jump{b[1], {}});
    f.define(b[3], {}, {}, Jump{b[4], {}});
    f.define(b[4], {}, {}, Return{{i32(4)}});
    MirFunction function = f.finish();
    // Emptied after building, while bb3 still jumps to it: the walk from the entry has to get past
    // a target that holds no block.
    function.blocks[4].reset();
    return function;
}

MirFunction only_entry()
{
    FunctionBuilder f({i32_uniform});
    f.define(f.blocks(1)[0], {}, {}, Return{{i32(0)}});
    return f.finish();
}

// The count covers the blocks emptied by this run, bb1 and bb2; bb4 was empty beforehand and is
// not counted.
const PassCase unreachable_cases[] = {
    {"ChainsOfUnreachableBlocksGoTogether", unreachable_pair,
     "function \"f\"() -> (i32 uniform) entry bb0\n"
     "bb0:\n"
     "  jump bb3()\n"
     "bb1: empty\n"
     "bb2: empty\n"
     "bb3:\n"
     "  jump bb4()\n"
     "bb4: empty\n",
     2, malformed},
    {"OnlyTheEntry", only_entry, unchanged, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemoveUnreachableBlocksTable, ::testing::ValuesIn(unreachable_cases),
                         case_name);

TEST(ControlFlow, OnlyTheEntryBlockIsLeftAloneByEveryPass)
{
    // One function goes through the three passes in turn, which works because each must leave it
    // alone; the same function has its own row in the table for removing unreachable blocks.
    MirFunction function = only_entry();
    EXPECT_EQ(BranchFold().run(function), 0u);
    EXPECT_EQ(JumpThreading().run(function), 0u);
    EXPECT_EQ(BlockMerging().run(function), 0u);
}

TEST(PredecessorMap, ListsEveryEdgeInPredecessorAndEdgeOrder)
{
    MirFunction function = into_entry_and_join();
    // Both edges of bb1 now lead to bb2, so one predecessor appears twice and only the edge kind
    // tells the two entries apart.
    function.blocks[1]->terminator = Branch{BlockId(2), BlockId(2), {}, {}, boolean(true)};
    const PredecessorMap map = predecessor_map(function.blocks);
    // Copies the span into a vector because spans have no == to compare with.
    const auto edges_of = [&](std::uint32_t target)
    {
        const std::span<const Edge> edges = map.of(BlockId(target));
        return std::vector<Edge>(edges.begin(), edges.end());
    };
    EXPECT_EQ(edges_of(2), (std::vector<Edge>{{EdgeKind::branch_false(), BlockId(0)},
                                              {EdgeKind::branch_true(), BlockId(1)},
                                              {EdgeKind::branch_false(), BlockId(1)}}));
    EXPECT_EQ(edges_of(1), (std::vector<Edge>{{EdgeKind::branch_true(), BlockId(0)}}));
    // bb1's old jump was the entry's only incoming edge, and replacing the terminator removed it.
    EXPECT_TRUE(edges_of(0).empty());
    // No slot 7 exists and no edge names it; asking for it gives an empty list.
    EXPECT_TRUE(edges_of(7).empty());

    // A removed block's edges go, a target past the slots is still listed, and a switch's arms come in arm
    // order before its default.
    function.blocks[1].reset();
    // The arm for 0 goes to bb2, while the arm for 1 and the default both go to bb9, well past the
    // three slots.
    function.blocks[0]->terminator =
        Switch{BlockId(9),
               {MirSwitchArm{{}, Scalar::i32(0), BlockId(2)}, MirSwitchArm{{}, Scalar::i32(1), BlockId(9)}},
               {},
               i32(0)};
    const PredecessorMap after = predecessor_map(function.blocks);
    // begin() and end() come from two separate calls, so both spans must view the same storage
    // inside the map.
    EXPECT_EQ(std::vector<Edge>(after.of(BlockId(2)).begin(), after.of(BlockId(2)).end()),
              (std::vector<Edge>{{EdgeKind::switch_arm(0), BlockId(0)}}));
    EXPECT_EQ(
        std::vector<Edge>(after.of(BlockId(9)).begin(), after.of(BlockId(9)).end()),
        (std::vector<Edge>{{EdgeKind::switch_arm(1), BlockId(0)}, {EdgeKind::switch_default(), BlockId(0)}}));
    // bb0's switch no longer names bb1, so its earlier edge must be gone from the new map.
    EXPECT_TRUE(after.of(BlockId(1)).empty());
}

// The action is held as a function so that it runs inside the death assertion and not while the
// list is being built.
struct EdgeStop
{
    const char* name;
    std::function<void()> action;
    // Matched as a regular expression, so literal parentheses need escaping, as in SwitchArm\(0\).
    const char* message;
};

Terminator jump_to(std::uint32_t target)
{
    return Jump{BlockId(target), {}};
}

Terminator branch_terminator()
{
    return Branch{BlockId(1), BlockId(2), {}, {}, boolean(true)};
}

Terminator switch_terminator()
{
    return Switch{BlockId(1), {MirSwitchArm{{}, Scalar::i32(0), BlockId(2)}}, {}, i32(0)};
}

// Asking for an edge kind that the terminator does not have must end the process with a message
// naming both. The read and write helpers word this differently: reading says "terminator variant
// Return", writing just "Branch".
TEST(EdgesDeathTest, ForeignKindsStop)
{
    const EdgeStop stops[] = {
        {"ReadReturn", [] { (void)edge_args(Terminator(Return{{}}), EdgeKind::jump()); },
         "internal error: entered unreachable code: EdgeKind Jump doesn't match terminator variant Return"},
        {"ReadBranchAsSwitch", [] { (void)edge_args(branch_terminator(), EdgeKind::switch_arm(0)); },
         "internal error: entered unreachable code: EdgeKind SwitchArm\\(0\\) doesn't match terminator "
         "variant "
         "Branch"},
        {"WriteBranchAsJump",
         []
         {
             // A named local, since the writing helper needs a terminator it can change.
             Terminator t = branch_terminator();
             (void)edge_args_mut(t, EdgeKind::jump());
         },
         "internal error: entered unreachable code: EdgeKind Jump doesn't match Branch"},
        {"WriteSwitchAsBranch",
         []
         {
             Terminator t = switch_terminator();
             (void)edge_args_mut(t, EdgeKind::branch_true());
         },
         "internal error: entered unreachable code: EdgeKind BranchTrue doesn't match Switch"},
        {"WriteJumpAsDefault",
         []
         {
             Terminator t = jump_to(1);
             (void)edge_args_mut(t, EdgeKind::switch_default());
         },
         "internal error: entered unreachable code: EdgeKind SwitchDefault doesn't match Jump"},
        {"RedirectReturn",
         []
         {
             // Return has no edge of whatever kind, so the message speaks of missing successors
             // and not of a mismatched kind.
             Terminator t = Return{{}};
             redirect_edge(t, EdgeKind::jump(), BlockId(1), {});
         },
         "internal error: entered unreachable code: Return has no successor edges"},
        {"ArmBeyondTheList",
         []
         {
             // The kind does fit a Switch here, but the list has one arm, index 0, so index 3
             // stops at the range check instead of the kind check.
             Terminator t = switch_terminator();
             (void)edge_args_mut(t, EdgeKind::switch_arm(3));
         },
         "index 3 is out of range for a list of 1"},
    };
    for (const EdgeStop& stop : stops)
    {
        // Puts the row's name into a failure report, since all rows share the assertion below.
        SCOPED_TRACE(stop.name);
        // The action dies in a child process, so the loop carries on with the next row.
        EXPECT_DEATH(stop.action(), stop.message);
    }
}

} // namespace mir_opt_control_flow_test
} // namespace tarnel::mir::opt::test
