// Tests of the MIR function form: block definition and its refusals, block names, edges, memories and
// operand equality.

#include "tarnel/src/mir/function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace tarnel::mir
{
namespace mir_function_test
{

// Builds small MirFunction objects by hand and checks what their tables give back. Ids are indices
// handed out in creation order, so the tests spell them as literals such as ValueId(3), and
// creating one more value or block earlier shifts the ids that follow. Short helpers make operands
// and blocks, and a fixture supplies a few values and still undefined blocks to the tests that
// share them. Refusals a caller can handle come back as a Result and are compared whole, while
// broken preconditions end the process and are matched by message in a table near the end.
const PortType f32_uniform = ops::AtomType{PrimitiveType::f32, std::nullopt, Timing::uniform};
// Differs from the type the fixture gives its values, so a test can tell that a new value kept its
// own type.
const PortType bool_uniform = ops::AtomType{PrimitiveType::bool_, std::nullopt, Timing::uniform};

// The id is not checked against a function here, which lets the refusal cases build operands that
// point past the value table.
Operand value(std::uint32_t id)
{
    return Value{ValueId(id)};
}

// Holds a single element. Timing is a separate argument so that an equality case can change it and
// leave the bits alone.
Operand f32_const(float x, Timing timing = Timing::uniform)
{
    return Const{ElementVec::from_elements({x}), timing};
}

// The block has no parameters, instructions or name, so only its returned values can make
// define_block refuse it.
Block returning(std::vector<Operand> values)
{
    return Block{{}, {}, std::nullopt, Return{std::move(values)}};
}

// A function with three F32 values (0, 1, 2) and two declared blocks.
class MirFunctionTest : public ::testing::Test
{
protected:
    MirFunctionTest() : function("f", {f32_uniform})
    {
        // The ids become 0, 1 and 2, which makes 3 the first value outside the table in the tests
        // below.
        for (int i = 0; i < 3; ++i)
            function.new_value(f32_uniform);
        // Both slots are declared but stay empty, so a test can define block 0 with branches to
        // block 1 before block 1 has a body.
        function.declare_block();
        function.declare_block();
    }

    // googletest builds a new fixture object for each test, so blocks and names made in one test
    // never reach another.
    MirFunction function;
};

TEST_F(MirFunctionTest, NewValuesAndBlocksTakeTheNextIndex)
{
    EXPECT_EQ(function.new_value(bool_uniform), ValueId(3));
    EXPECT_EQ(function.value(ValueId(3)).ty, bool_uniform);
    EXPECT_FALSE(function.value(ValueId(3)).name.has_value());
    // An unnamed value reads as no name through the lookup as well as in its record. An empty name
    // is a different state, tested further down.
    EXPECT_EQ(function.value_name(ValueId(3)), std::nullopt);
    function.name_value(ValueId(3), "flag");
    EXPECT_EQ(function.value_name(ValueId(3)), "flag");
    EXPECT_EQ(function.declare_block(), BlockId(2));
    // A declared block without a body reads as null, so callers have to check the pointer before
    // using it.
    EXPECT_EQ(function.block(BlockId(2)), nullptr);
}

TEST_F(MirFunctionTest, DefineBlockStoresAWellFormedBlock)
{
    // Value 2 is in the table but nothing in this block defines it, and the target block 1 has no
    // body yet. The block is still accepted: the ids have to lie in the value table, not be
    // defined earlier in the block.
    Block block{{ValueId(0)},
                {Copy{value(0), ValueId(1)}},
                "entry",
                Branch{BlockId(1), BlockId(1), {value(1)}, {}, Operand(Value{ValueId(2)})}};
    ASSERT_TRUE(function.define_block(BlockId(0), block).ok());
    // An ASSERT, because the lines after it dereference the pointer.
    ASSERT_NE(function.block(BlockId(0)), nullptr);
    EXPECT_EQ(function.block(BlockId(0))->name, "entry");
    EXPECT_EQ(function.block(BlockId(0))->instructions.size(), 1u);
}

TEST_F(MirFunctionTest, DefineBlockRefusesValuesOutsideTheTableAndStoresNothing)
{
    struct Case
    {
        const char* name;
        Block block;
        // The place is a site and an index within that site, followed by the value that was
        // refused.
        ValueOutOfRange expected;
    };
    using Site = ValuePlace::Site;
    // The index counts parameters for block_param and whole instructions for instruction:
    // ReduceAt's third operand is wrong, yet the index is 0. For a terminator it runs on through
    // the operands: the branch has one true argument (0) and one false argument (1), so its
    // condition is 2. A switch's arm arguments come before its condition, giving 0. When a Copy
    // has both ids out of range, the destination 8 is reported before the operand 9.
    const Case cases[] = {
        {"Parameter",
         Block{{ValueId(0), ValueId(3)}, {}, std::nullopt, Return{{}}},
         {{Site::block_param, 1}, ValueId(3)}},
        {"InstructionDest",
         Block{{}, {Copy{value(0), ValueId(1)}, Copy{value(0), ValueId(7)}}, std::nullopt, Return{{}}},
         {{Site::instruction, 1}, ValueId(7)}},
        {"DefinedBeforeOperands",
         Block{{}, {Copy{value(9), ValueId(8)}}, std::nullopt, Return{{}}},
         {{Site::instruction, 0}, ValueId(8)}},
        {"InstructionOperand",
         Block{{}, {ReduceAt{value(0), value(1), value(3), ValueId(2)}}, std::nullopt, Return{{}}},
         {{Site::instruction, 0}, ValueId(3)}},
        {"CallSegmentInit",
         Block{{},
               {Call{CallSegment(value(0), value(1), {std::nullopt, value(4)}, 2),
                     {},
                     {ValueId(1), ValueId(2)},
                     {},
                     FunctionId(1),
                     std::nullopt}},
               std::nullopt,
               Return{{}}},
         {{Site::instruction, 0}, ValueId(4)}},
        {"ReturnValue", returning({value(0), value(3)}), {{Site::terminator, 1}, ValueId(3)}},
        {"BranchCondition",
         Block{
             {}, {}, std::nullopt, Branch{BlockId(1), BlockId(1), {value(0)}, {value(1)}, Operand(value(5))}},
         {{Site::terminator, 2}, ValueId(5)}},
        {"SwitchArmArgument",
         Block{
             {},
             {},
             std::nullopt,
             Switch{
                 BlockId(1), {MirSwitchArm{{value(3)}, Scalar::i32(1), BlockId(1)}}, {}, Operand(value(0))}},
         {{Site::terminator, 0}, ValueId(3)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases aim at the same slot of the same function, so the null check at the end of
        // each round also shows that no earlier refused block was left there.
        base::Result<void, DefineBlockError> result = function.define_block(BlockId(0), c.block);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), DefineBlockError(c.expected));
        EXPECT_EQ(function.block(BlockId(0)), nullptr);
    }
}

TEST_F(MirFunctionTest, RedefiningASlotReportsTheReplacement)
{
    ASSERT_TRUE(function.define_block(BlockId(1), returning({value(0)})).ok());
    // Unlike an out-of-range value, a second definition is stored even though the result is an
    // error: the slot ends up returning value 2, not value 0. A caller must not read this error as
    // "nothing changed".
    base::Result<void, DefineBlockError> again = function.define_block(BlockId(1), returning({value(2)}));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), DefineBlockError(BlockReplaced{BlockId(1)}));
    EXPECT_EQ(function.block(BlockId(1))->terminator.as<Return>()->values, (std::vector<Operand>{value(2)}));
}

// A block name is the requested one, or the lowest free "_<n>" suffix of it; requests that collide with names
// handed out earlier (also ones that look like suffixes) still get the lowest free one.
TEST(MirFunctionBlockNames, TakeTheLowestFreeSuffix)
{
    MirFunction f("f", {f32_uniform});
    std::vector<std::string> given;
    for (const char* request : {"x", "x", "x_3", "x", "x", "y", "x_2", "z", "z_2", "z"})
        given.push_back(f.unique_block_name(request));
    // The third request for "x" would get "x_3", but that text was already handed out as a request
    // of its own, so it gets "x_4". The later request "x_2" is taken too and becomes a base
    // itself, giving "x_2_2".
    EXPECT_EQ(given,
              (std::vector<std::string>{"x", "x_2", "x_3", "x_4", "x_5", "y", "x_2_2", "z", "z_2", "z_3"}));

    // Many requests over a few names, against the plain search; the later sets hold names that only look
    // like suffixes (a leading zero, a sign, suffix 0 or 1, a number past any counter, an empty base) and
    // names that are suffixes of suffixes.
    const std::vector<std::vector<std::string>> base_sets = {
        {"loop", "loop_2", "loop_10", "join"},
        {"x", "x_1", "x_0", "x_02", "x_+3", "x_3", "x_2_2", "x_2", "x_99999999999999999999999"},
        {"", "_2", "_", "__2", "a_", "a__3", "a_b_4", "a_b", "a"},
    };
    for (const std::vector<std::string>& bases : base_sets)
    {
        SCOPED_TRACE(bases.front());
        // A new function for each set, since names given out for one set would change the suffixes
        // expected in the next.
        MirFunction g("g", {f32_uniform});
        std::set<std::string> used;
        for (std::size_t i = 0; i < 400; ++i)
        {
            // Mixes the bases instead of running through them in order. With four bases the first
            // picks are 0, 3, 2, 2, 1, so requests for one base fall between requests for others.
            const std::string& base = bases[(i * 7 + i / 3) % bases.size()];
            std::string expected = base;
            // The reference answer: try the base itself, then suffixes from 2 upwards until one is
            // free. It is slow but keeps no counters that could go stale.
            for (std::size_t n = 2; used.contains(expected); ++n)
                expected = base + "_" + std::to_string(n);
            // Suffixed results go in as well, so a later request for exactly that text collides,
            // as it must in the function.
            used.insert(expected);
            // Stops at the first difference, because from then on the two sets of used names
            // differ and later mismatches would mean little.
            ASSERT_EQ(g.unique_block_name(base), expected) << "request " << i;
        }
    }
}

// A value's annotation is held behind a pointer: a copied or assigned value table must own its records, and
// an assignment over a table must leave exactly the source's annotations.
TEST(ValueAnnotations, CopiesAndAssignmentsOwnTheirRecords)
{
    // The two annotations differ in each field, so a record that was only partly copied equals
    // neither.
    const Annotation note{3, {0x11, 0x22}, 7};
    const Annotation other{4, {0x33}, 9};
    MirFunction source("f", {f32_uniform});
    const ValueId noted = source.new_value(f32_uniform);
    const ValueId plain = source.new_value(f32_uniform);
    source.value(noted).annotation = note;
    EXPECT_EQ(source.value(plain).annotation, std::nullopt);

    // Copied before the source changes. If both tables shared one record, the copy would show the
    // new annotation after the next line.
    MirFunction copy = source;
    source.value(noted).annotation = other;
    EXPECT_EQ(copy.value(noted).annotation, note);
    EXPECT_FALSE(copy.value(plain).annotation.has_value());

    // Over a table whose slots hold annotations where the source has none, and none where it has one.
    MirFunction kept("g", {f32_uniform});
    kept.new_value(f32_uniform);
    // Puts the annotation in slot 1 and leaves slot 0 without one, the reverse of the table
    // assigned next. The assignment therefore has to create one record and drop another.
    kept.value(kept.new_value(f32_uniform)).annotation = note;
    kept = copy;
    EXPECT_EQ(kept.value(noted).annotation, note);
    EXPECT_FALSE(kept.value(plain).annotation.has_value());
    // Clears the record in the table that was assigned from. The assigned table must still read
    // the full annotation, so it cannot be pointing at the same record.
    copy.value(noted).annotation.reset();
    EXPECT_EQ(kept.value(noted).annotation, note);
    EXPECT_EQ(kept.value(noted).annotation->index, 7u);

    // Over a table as long whose slots all hold another annotation, so that each slot is assigned in place,
    // then onto itself: a record takes the source's fields.
    MirFunction over("h", {f32_uniform});
    for (int v = 0; v < 2; ++v)
        over.value(over.new_value(f32_uniform)).annotation = other;
    over = kept;
    EXPECT_FALSE(over.value(plain).annotation.has_value());
    EXPECT_EQ(over.value(noted).annotation, note);
    // Changes the source after the in-place assignment, to show that the fields were copied into
    // the target's own record.
    kept.value(noted).annotation = other;
    EXPECT_EQ(over.value(noted).annotation, note);
    // The reference names the very object assigned to on the next line. An assignment that
    // released its record before reading the source would lose the annotation here.
    const BoxedAnnotation& same = over.value(noted).annotation;
    over.value(noted).annotation = same;
    EXPECT_EQ(over.value(noted).annotation, note);
}

// Names live in one text of the function: each must read back as given after later names were added and
// room was made for more, when shared by several values, when empty (which is a name, not none) and in a
// copy of the function.
TEST_F(MirFunctionTest, ValueNamesReadBackAsGivenInTheFunctionAndItsCopies)
{
    // The returned handle can be stored in other values of the same function, which then share the
    // text without adding it again.
    const ValueName gain = function.name_value(ValueId(0), "p12_gate_out345_long_enough");
    function.name_value(ValueId(1), "");
    // Asks for room after names exist, so handles made earlier must stay valid if the text is
    // moved to a larger buffer.
    function.reserve_names(1 << 16);
    function.value(ValueId(2)).name = gain;
    const ValueId later = function.new_value(f32_uniform);
    function.name_value(later, "x");

    const MirFunction copy = function;
    const MirFunction* const both[] = {&function, &copy};
    for (const MirFunction* f : both)
    {
        EXPECT_EQ(f->value_name(ValueId(0)), "p12_gate_out345_long_enough");
        EXPECT_EQ(f->value_name(ValueId(1)), "");
        EXPECT_EQ(f->value_name(ValueId(2)), "p12_gate_out345_long_enough");
        EXPECT_EQ(f->value_name(later), "x");
    }

    // Renaming a value gives it the new text and leaves the values sharing the old name as they were.
    function.name_value(ValueId(0), "renamed");
    // Value 2 was given the handle, not a link to value 0, so the new name reaches only the value
    // that was renamed.
    EXPECT_EQ(function.value_name(ValueId(0)), "renamed");
    EXPECT_EQ(function.value_name(ValueId(2)), "p12_gate_out345_long_enough");
}

TEST(DefineBlockError, DebugForm)
{
    std::ostringstream out;
    out << DefineBlockError(ValueOutOfRange{{ValuePlace::Site::terminator, 2}, ValueId(9)}) << " / "
        << DefineBlockError(BlockReplaced{BlockId(4)});
    // The comparison is exact, so a change to a field name, spacing or site name in the printed
    // form fails here.
    EXPECT_EQ(out.str(),
              "ValueOutOfRange { place: Terminator(2), value: ValueId(9) } / BlockReplaced { block: "
              "BlockId(4) }");
}

TEST(MirFunction, UniqueBlockNamesCountFromTwo)
{
    MirFunction function("f", {f32_uniform});
    EXPECT_EQ(function.unique_block_name("join"), "join");
    EXPECT_EQ(function.unique_block_name("join"), "join_2");
    EXPECT_EQ(function.unique_block_name("then"), "then");
    // The request for "then" in between does not advance the count for "join": suffixes are found
    // separately for each base.
    EXPECT_EQ(function.unique_block_name("join"), "join_3");
    // A base that already carries a suffix is taken as it is, and the counter skips it.
    MirFunction other("g", {f32_uniform});
    EXPECT_EQ(other.unique_block_name("arm_2"), "arm_2");
    EXPECT_EQ(other.unique_block_name("arm"), "arm");
    // "arm" itself was still free, so it came back unchanged. The next request starts at 2, finds
    // "arm_2" taken and moves on to 3.
    EXPECT_EQ(other.unique_block_name("arm"), "arm_3");
}

TEST(Terminator, EdgesInSuccessorOrder)
{
    // Reduces each edge to its kind and target so that whole lists compare in one step. Edge
    // arguments are left out and checked separately.
    auto kinds_and_targets = [](const Terminator& terminator)
    {
        std::vector<std::pair<EdgeKind, BlockId>> out;
        for (const OutgoingEdge& edge : terminator.edges())
            out.emplace_back(edge.kind, edge.target);
        return out;
    };
    using Edges = std::vector<std::pair<EdgeKind, BlockId>>;

    // A return has operands but leads to no block, so it gives no edges.
    EXPECT_TRUE(Terminator(Return{{value(0)}}).edges().empty());
    EXPECT_EQ(kinds_and_targets(Jump{BlockId(3), {}}), (Edges{{EdgeKind::jump(), BlockId(3)}}));

    // Both ways lead to block 2 but must stay two edges, because each carries its own arguments.
    // Merging edges by target would lose one list.
    const Terminator same_target = Branch{BlockId(2), BlockId(2), {value(0)}, {value(1)}, Operand(value(2))};
    EXPECT_EQ(kinds_and_targets(same_target),
              (Edges{{EdgeKind::branch_true(), BlockId(2)}, {EdgeKind::branch_false(), BlockId(2)}}));
    EXPECT_EQ(std::vector<Operand>(same_target.edges()[1].args.begin(), same_target.edges()[1].args.end()),
              (std::vector<Operand>{value(1)}));

    // Even a switch without arms has one successor, its default.
    EXPECT_EQ(kinds_and_targets(Switch{BlockId(5), {}, {}, Operand(value(0))}),
              (Edges{{EdgeKind::switch_default(), BlockId(5)}}));
    const Terminator two_arms = Switch{
        BlockId(5),
        {MirSwitchArm{{}, Scalar::i32(1), BlockId(3)}, MirSwitchArm{{value(4)}, Scalar::i32(2), BlockId(4)}},
        {},
        Operand(value(0))};
    // Arms come first in their stored order and the default comes last, although the Switch value
    // names its default target first. Code that pairs edges with positions depends on this order.
    EXPECT_EQ(kinds_and_targets(two_arms), (Edges{{EdgeKind::switch_arm(0), BlockId(3)},
                                                  {EdgeKind::switch_arm(1), BlockId(4)},
                                                  {EdgeKind::switch_default(), BlockId(5)}}));
    std::ostringstream out;
    out << EdgeKind::switch_arm(1) << ' ' << EdgeKind::branch_false();
    EXPECT_EQ(out.str(), "SwitchArm(1) BranchFalse");
}

TEST(MirFunction, RemovingABlockKeepsOtherIds)
{
    MirFunction function("f", {f32_uniform});
    for (int i = 0; i < 3; ++i)
    {
        const BlockId id = function.declare_block();
        ASSERT_TRUE(function.define_block(id, returning({})).ok());
    }
    // Empties the slot without closing the gap. The list stays three long and block 2 keeps its
    // id, so branches that name it remain correct.
    function.remove_block(BlockId(1));
    EXPECT_EQ(function.blocks.size(), 3u);
    EXPECT_EQ(function.block(BlockId(1)), nullptr);
    EXPECT_NE(function.block(BlockId(2)), nullptr);
}

TEST(MirFunction, MemoriesCarryTheirChannelCount)
{
    MirFunction function("f", {f32_uniform});
    const MirMemoryId one = function.new_memory(ElementVec::from_elements({std::int32_t{4}}));
    const MirMemoryId three = function.new_memory(ElementVec::from_elements({1.0f, 2.0f, 3.0f}));
    // 65535 is the largest channel count accepted. One more is a stop case below.
    const MirMemoryId widest = function.new_memory(ElementVec::zeroed(PrimitiveType::f64, 65535));
    EXPECT_EQ(one, MirMemoryId(0));
    EXPECT_EQ(function.memory(three).element, PrimitiveType::f32);
    EXPECT_FALSE(function.memory(three).name.has_value());
    // A single channel gives a type with no count rather than a count of 1. Three channels give 3.
    EXPECT_EQ(function.memory_value_type(one),
              PortType(ops::AtomType{PrimitiveType::i32, std::nullopt, Timing::uniform}));
    EXPECT_EQ(function.memory_value_type(three),
              PortType(ops::AtomType{PrimitiveType::f32, 3, Timing::uniform}));
    EXPECT_EQ(function.memory_value_type(widest),
              PortType(ops::AtomType{PrimitiveType::f64, 65535, Timing::uniform}));
}

TEST(Operand, EqualityComparesConstantsBitForBit)
{
    // As floats, a NaN is unequal to itself and 0.0 equals -0.0. Operand equality reverses both,
    // since it looks at the bits.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PortType event = ops::AtomType{PrimitiveType::f32, std::nullopt, Timing::event};
    const PortType notes = PortType::structured({{PrimitiveType::i32, std::nullopt}});
    struct Case
    {
        const char* name;
        Operand a;
        Operand b;
        bool equal;
    };
    // Most pairs differ in just one respect. 1.0f and 1.0 are the same number in different element
    // types, and the last pair uses id 0 on both sides, so only the operand kind can tell them
    // apart.
    const Case cases[] = {
        {"SameConst", f32_const(1.5f), f32_const(1.5f), true},
        {"SignedZero", f32_const(0.0f), f32_const(-0.0f), false},
        {"SameNaN", f32_const(nan), f32_const(nan), true},
        {"ConstTiming", f32_const(1.0f), f32_const(1.0f, Timing::stream), false},
        {"ConstElementType", f32_const(1.0f), Const{ElementVec::from_elements({1.0}), Timing::uniform},
         false},
        {"UnitCounts", Const{ElementVec::unit(2), Timing::uniform},
         Const{ElementVec::unit(2), Timing::uniform}, true},
        {"Values", value(1), value(1), true},
        {"OtherValue", value(1), value(2), false},
        {"SegmentLength", SegmentLength{}, SegmentLength{}, true},
        {"SampleRateTiming", SampleRate{Timing::uniform}, SampleRate{Timing::stream}, false},
        {"Param", Param{ParamId(3)}, Param{ParamId(3)}, true},
        {"EmptyEventTypes", EmptyEvent{event}, EmptyEvent{notes}, false},
        {"KindsDiffer", value(0), Param{ParamId(0)}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

struct StopCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and each has to build
    // what it needs itself.
    void (*stop)();
    // A regular expression, which is why parentheses in the messages are escaped. The leading
    // anchor and closing newline keep it from matching inside a longer message.
    const char* expected;
};

const StopCase stop_cases[] = {
    {"BlockNeverDefined",
     []
     {
         MirFunction function("f", {f32_uniform});
         function.declare_block();
         // Only block 1 is left undefined, so the message must name that block and not simply the
         // first one.
         function.declare_block();
         (void)function.define_block(BlockId(0), returning({}));
         function.finish();
     },
     "^block 1 was declared but never defined\n"},
    {"MemoryTooWide",
     [] { MirFunction("f", {f32_uniform}).new_memory(ElementVec::zeroed(PrimitiveType::bool_, 65536)); },
     "^a memory of 65536 channels exceeds the 65535 channels an element type can carry\n"},
    {"MemoryCountWiderThanU16",
     []
     {
         MirFunction function("f", {f32_uniform});
         // Goes into the list directly, because new_memory would already stop on 70000 channels
         // and the check in memory_value_type would not be reached.
         function.memories.push_back(MirMemory{ElementVec::unit(70000), std::nullopt, PrimitiveType::unit});
         (void)function.memory_value_type(MirMemoryId(0));
     },
     "^new_memory rejects a count wider than u16\n"},
    {"OutputInitsMismatch", [] { CallSegment(value(0), value(1), {std::nullopt}, 2); },
     "^CallSegment::output_inits must have one entry per output value\n"},
    {"RemoveEntry",
     []
     {
         MirFunction function("f", {f32_uniform});
         function.declare_block();
         function.remove_block(BlockId(0));
     },
     "^cannot remove the entry block \\(id 0\\)\n"},
    {"ValueOutsideTable", [] { (void)MirFunction("f", {f32_uniform}).value(ValueId(0)); },
     "^ValueId\\(0\\) is outside the value table of 0 values\n"},
    {"DefineUndeclaredSlot",
     [] { (void)MirFunction("f", {f32_uniform}).define_block(BlockId(2), returning({})); },
     "^BlockId\\(2\\) is outside the 0 block slots\n"},
    {"MemoryOutsideTable", [] { (void)MirFunction("f", {f32_uniform}).memory(MirMemoryId(1)); },
     "^MirMemoryId\\(1\\) is outside the 0 memories\n"},
    {"NameOfAnotherFunction",
     []
     {
         MirFunction named("f", {f32_uniform});
         // The handle covers 13 characters of this function's text. The other function stores only
         // the 5 of "short", so there the handle reaches past the end.
         const ValueName name = named.name_value(named.new_value(f32_uniform), "a longer name");
         MirFunction other("g", {f32_uniform});
         const ValueId value = other.new_value(f32_uniform);
         other.name_value(value, "short");
         // Writes the handle straight into the record, bypassing name_value, which would have
         // stored the text in this function.
         other.value(value).name = name;
         (void)other.value_name(value);
     },
     "^a value's name lies outside its function's names: it was made by another function\n"},
};

TEST(MirFunctionDeathTest, StopsOnBrokenGuarantees)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        // The stop runs in a child process, so the loop goes on to the next case after each
        // expected death.
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

} // namespace mir_function_test
} // namespace tarnel::mir
