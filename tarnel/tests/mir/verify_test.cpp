// The MIR verifier: one hand-made malformed function per rule, each refused with its text, and well-formed
// functions with joins, loops and unreachable blocks accepted.

#include "tarnel/src/mir/verify.h"

#include "tarnel/tests/support/mir_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarnel::mir
{
namespace mir_verify_test
{

using namespace tarnel_test::mir_support;

// Takes a small well-formed function, breaks it in one place and compares the verifier's error
// with the full expected text. Most rows start from add_one, where a callback edits the function
// before it is finished; the rows about edges, branches and paths start from Diamond and edit the
// finished function. The messages contain value, block and instruction numbers, so the creation
// order in both bases is part of what the rows expect. The last tests cover named blocks and
// functions that must be accepted.
const ops::AtomType i32_stream = atom(PrimitiveType::i32, Timing::stream);

// (x) -> x + 1, in one block; the base most rows break in one place.
MirFunction add_one(std::function<void(FunctionBuilder&, ValueId x, ValueId sum)> edit = {})
{
    // Here x is %0 and sum is %1, so a value the callback adds is %2, and an instruction it
    // appends is number 1, after the Add.
    FunctionBuilder f({i32_uniform});
    const ValueId x = f.input(i32_uniform);
    const ValueId sum = f.value(i32_uniform);
    const std::vector<BlockId> b = f.blocks(1);
    f.define(b[0], {}, {apply(element_wise<ops::Add>(i32_uniform), {val(x), i32(1)}, {sum})},
             Return{{val(sum)}});
    // Runs after the block is defined and before finish, so the callback can both replace parts of
    // the block and create values through the builder. The default is an empty std::function, and
    // calling that would throw.
    if (edit)
        edit(f, x, sum);
    return f.finish();
}

// (c, x) -> if c { x + 1 } else { x }, joined in bb3 by one parameter.
struct Diamond
{
    // Members initialise in declaration order and the others call f, so f must come first. The
    // same order makes c %0, x %1, sum %2 and joined %3.
    FunctionBuilder f{{i32_uniform}};
    ValueId c = f.input(bool_uniform);
    ValueId x = f.input(i32_uniform);
    ValueId sum = f.value(i32_uniform);
    ValueId joined = f.value(i32_uniform);
    std::vector<BlockId> b = f.blocks(4);

    // Both arms pass one argument to bb3. The entry's inputs reach every block, but sum is defined
    // only in bb1, and the rows about paths rely on that.
    Diamond()
    {
        f.define(b[0], {}, {}, Branch{b[1], b[2], {}, {}, val(c)});
        f.define(b[1], {}, {apply(element_wise<ops::Add>(i32_uniform), {val(x), i32(1)}, {sum})},
                 Jump{b[3], {val(sum)}});
        f.define(b[2], {}, {}, Jump{b[3], {val(x)}});
        f.define(b[3], {joined}, {}, Return{{val(joined)}});
    }
};

// The slot is dereferenced unchecked, so id must be in range and its block must not have been
// removed.
Block& block(MirFunction& function, std::uint32_t id)
{
    return *function.blocks[id];
}

// make builds a new function on each call, and message is the complete error, not a fragment.
struct Row
{
    std::string name;
    std::function<MirFunction()> make;
    std::string message;
};

// Where an edit causes more than one fault, the expected message also fixes which one is reported.
std::vector<Row> malformed_rows()
{
    return {
        {"NoOutputs",
         []
         {
             MirFunction f = add_one();
             // The Return still passes one value, which no longer matches either, so this also
             // shows that the missing outputs are reported before the return count.
             f.outputs.clear();
             return f;
         },
         "function \"f\": a function returns at least one value"},
        {"EntryNotDefined",
         []
         {
             MirFunction f = add_one();
             // Only bb0 exists, so number 5 is past the end of the blocks.
             f.entry = BlockId(5);
             return f;
         },
         "function \"f\": the entry bb5 is not a defined block"},
        {"EntryWithParameters",
         []
         {
             Diamond d;
             MirFunction f = d.f.finish();
             // The parameter gets a fresh value of its own, so it does not also count as a second
             // definition.
             block(f, 0).params.push_back(f.new_value(i32_uniform));
             return f;
         },
         "function \"f\", bb0: the entry block has parameters"},
        {"ValueDefinedTwice",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId) {
                     // The input x already defines %0, so a Copy into it is a second definition
                     // even though no instruction wrote it before.
                     block(f.function(), 0).instructions.push_back(Copy{i32(1), x});
                 });
         },
         "function \"f\", bb0, instruction 1 (Copy): %0 is defined more than once"},
        {"DefinitionOutsideTheTable",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId, ValueId) {
                     // The table holds only %0 and %1, so a destination of %9 has no entry and no
                     // type.
                     block(f.function(), 0).instructions.push_back(Copy{i32(1), ValueId(9)});
                 });
         },
         "function \"f\", bb0, instruction 1 (Copy): %9 is outside the value table of 2 values"},
        {"UseOutsideTheTable",
         []
         {
             return add_one([](FunctionBuilder& f, ValueId, ValueId)
                            { block(f.function(), 0).terminator = Return{{val(ValueId(7))}}; });
         },
         "function \"f\", bb0, terminator: %7 is outside the value table of 2 values"},
        {"UseWithoutDefinition",
         []
         {
             // The new value %2 is in the table, which separates this case from a number outside
             // it: the entry exists but no input, parameter or instruction defines it.
             return add_one([](FunctionBuilder& f, ValueId, ValueId)
                            { block(f.function(), 0).terminator = Return{{val(f.value(i32_uniform))}}; });
         },
         "function \"f\", bb0, terminator: %2 is used but nothing defines it"},
        {"UseBeforeDefinitionInOneBlock",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId, ValueId sum)
                 {
                     // The Copy goes in front of the Add, becoming instruction 0, and reads the
                     // sum that the Add now defines after it. Both are in bb0, so position within
                     // the block has to count.
                     block(f.function(), 0)
                         .instructions.insert(block(f.function(), 0).instructions.begin(),
                                              Copy{val(sum), f.value(i32_uniform)});
                 });
         },
         "function \"f\", bb0, instruction 0 (Copy): %1 is used where its definition in bb0 does not reach "
         "on every "
         "path"},
        {"UseOnlyOneBranchDefines",
         []
         {
             Diamond d;
             MirFunction f = d.f.finish();
             // bb3 is also reached through bb2, where sum was never computed. The block's own
             // parameter joined is the value that is valid on both paths.
             block(f, 3).terminator = Return{{val(d.sum)}};
             return f;
         },
         "function \"f\", bb3, terminator: %2 is used where its definition in bb1 does not reach on every "
         "path"},
        {"OperandCount",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId sum) {
                     // Replaces the Add at index 0 instead of appending, so sum keeps its single
                     // definition.
                     block(f.function(), 0).instructions[0] =
                         apply(element_wise<ops::Add>(i32_uniform), {val(x)}, {sum});
                 });
         },
         "function \"f\", bb0, instruction 0 (Apply): Add takes 2 operands, given 1"},
        {"ResultCount",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId sum)
                 {
                     // The extra result is a new value; using sum twice would also be a double
                     // definition.
                     block(f.function(), 0).instructions[0] = apply(
                         element_wise<ops::Add>(i32_uniform), {val(x), i32(1)}, {sum, f.value(i32_uniform)});
                 });
         },
         "function \"f\", bb0, instruction 0 (Apply): Add gives 1 results, given 2"},
        {"OperandType",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId sum)
                 {
                     block(f.function(), 0).instructions[0] =
                         apply(element_wise<ops::Add>(i32_uniform), {val(x), f32(1)}, {sum});
                 });
         },
         "function \"f\", bb0, instruction 0 (Apply): operand 1 const f32 [1.0] uniform is f32 uniform, "
         "expected i32 "
         "uniform"},
        {"ResultType",
         []
         {
             // Changes the declared type of sum, not an instruction. Both the Add's result and the
             // returned value now disagree with it, and the message names the Add, which comes
             // first in the block.
             return add_one([](FunctionBuilder& f, ValueId, ValueId sum)
                            { f.function().value(sum).ty = i32_stream; });
         },
         "function \"f\", bb0, instruction 0 (Apply): result 0 %1 is i32 stream, expected i32 uniform"},
        {"EventTimedConstant",
         []
         {
             // The element type matches the function's i32 output, so the timing is the only
             // difference, and it has its own message.
             return add_one([](FunctionBuilder& f, ValueId, ValueId)
                            { block(f.function(), 0).terminator = Return{{i32(3, Timing::event)}}; });
         },
         "function \"f\", bb0, terminator: output 0 const i32 [3] event is event-timed"},
        {"CopyType",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId) {
                     // The destination sets the expected type, so the message blames the source:
                     // %0 is i32 where %2 asks for f32.
                     block(f.function(), 0).instructions.push_back(Copy{val(x), f.value(f32_uniform)});
                 });
         },
         "function \"f\", bb0, instruction 1 (Copy): source %0 is i32 uniform, expected f32 uniform"},
        {"ToStreamIntoUniform",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId) {
                     block(f.function(), 0).instructions.push_back(ToStream{val(x), f.value(i32_uniform)});
                 });
         },
         "function \"f\", bb0, instruction 1 (ToStream): destination %2 is i32 uniform, expected a stream "
         "atom"},
        {"ReduceOfUniform",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId) {
                     // The fallback and the destination agree with x, which leaves the source's
                     // uniform timing as the fault.
                     block(f.function(), 0)
                         .instructions.push_back(ReduceFirst{val(x), i32(0), f.value(i32_uniform)});
                 });
         },
         "function \"f\", bb0, instruction 1 (ReduceFirst): source %0 is i32 uniform, expected stream "
         "timing"},
        {"CastResultType",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId)
                 {
                     // The expected type combines the cast's target with the source's timing: f64
                     // from the Cast and uniform from x give f64 uniform, while the destination is
                     // f32 uniform.
                     block(f.function(), 0)
                         .instructions.push_back(
                             Cast{val(x), hir::Atom{PrimitiveType::f64, std::nullopt}, f.value(f32_uniform)});
                 });
         },
         "function \"f\", bb0, instruction 1 (Cast): destination %2 is f32 uniform, expected f64 uniform"},
        {"MemoryOutOfRange",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId, ValueId) {
                     // add_one creates no memories, so even memory 0 is out of range.
                     block(f.function(), 0)
                         .instructions.push_back(Load{MirMemoryId(0), f.value(i32_uniform)});
                 });
         },
         "function \"f\", bb0, instruction 1 (Load): memory 0 is outside the 0 memories"},
        {"StoreType",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId)
                 {
                     // The memory exists, so the store gets as far as the type check. Its two
                     // floats make the expected value type f32<2> uniform.
                     const MirMemoryId memory =
                         f.function().new_memory(ElementVec::from_elements({1.0f, 2.0f}));
                     block(f.function(), 0).instructions.push_back(Store{val(x), memory});
                 });
         },
         "function \"f\", bb0, instruction 1 (Store): value %0 is i32 uniform, expected f32<2> uniform"},
        {"ReturnCount",
         []
         {
             return add_one(
                 [](FunctionBuilder& f, ValueId x, ValueId sum) {
                     // Both values are defined and correctly typed, so only the count is wrong.
                     block(f.function(), 0).terminator = Return{{val(x), val(sum)}};
                 });
         },
         "function \"f\", bb0, terminator: returns 2 values, the function has 1 outputs"},
        {"ReturnType",
         []
         {
             return add_one([](FunctionBuilder& f, ValueId, ValueId)
                            { block(f.function(), 0).terminator = Return{{f32(0.5f)}}; });
         },
         "function \"f\", bb0, terminator: output 0 const f32 [0.5] uniform is f32 uniform, expected i32 "
         "uniform"},
        {"EdgeToEmptySlot",
         []
         {
             Diamond d;
             MirFunction f = d.f.finish();
             // Both arms jump to bb3, and the message names bb1, the lower-numbered one.
             f.remove_block(BlockId(3));
             return f;
         },
         "function \"f\", bb1, terminator: edge Jump targets bb3, which is not a defined block"},
        {"EdgeArgumentDropped",
         []
         {
             Diamond d;
             MirFunction f = d.f.finish();
             // Only the jump from bb2 loses its argument; the one from bb1 still passes sum.
             block(f, 2).terminator = Jump{BlockId(3), {}};
             return f;
         },
         "function \"f\", bb2, terminator: edge Jump passes 0 arguments to bb3, which has 1 parameters"},
        {"EdgeArgumentType",
         []
         {
             Diamond d;
             MirFunction f = d.f.finish();
             // c is defined in the entry and so reaches bb2, which leaves its bool type as the
             // only fault.
             block(f, 2).terminator = Jump{BlockId(3), {val(d.c)}};
             return f;
         },
         "function \"f\", bb2, terminator: edge Jump argument 0 %0 is bool uniform, expected i32 uniform"},
        {"ConditionNotScalarBool",
         []
         {
             Diamond d;
             MirFunction f = d.f.finish();
             // The entry still ends in its Branch here, so as<Branch>() finds one to dereference.
             // Two elements give the constant the type bool<2>, and a condition must be a single
             // bool.
             block(f, 0).terminator.as<Branch>()->condition = constant({true, false});
             return f;
         },
         "function \"f\", bb0, terminator: condition const bool [true, false] uniform is bool<2> uniform, "
         "expected "
         "bool uniform"},
        {"ScrutineeNotI32",
         []
         {
             Diamond d;
             MirFunction f = d.f.finish();
             // The Switch has no arms, only the default bb2, and it reuses the bool condition as
             // the value to switch on.
             block(f, 0).terminator = Switch{BlockId(2), {}, {}, val(d.c)};
             return f;
         },
         "function \"f\", bb0, terminator: scrutinee %0 is bool uniform, expected i32 uniform"},
    };
}

TEST(Verify, RefusesEachMalformedFunctionWithItsText)
{
    for (const Row& row : malformed_rows())
    {
        SCOPED_TRACE(row.name);
        const auto verified = verify(row.make());
        // Must be fatal, because the next line reads the error. A wrongly accepted row therefore
        // ends the whole loop, while a wrong message lets the later rows run.
        ASSERT_FALSE(verified.ok());
        EXPECT_EQ(verified.error(), row.message);
    }
}

// Repeats the fault of returning sum from bb3, this time with a name set. The name follows the
// number where the fault is located, while bb1, left unnamed, prints as its number alone.
TEST(Verify, NamesTheBlockByItsName)
{
    Diamond d;
    MirFunction f = d.f.finish();
    block(f, 3).name = "join";
    block(f, 3).terminator = Return{{val(d.sum)}};
    const auto verified = verify(f);
    ASSERT_FALSE(verified.ok());
    EXPECT_EQ(
        verified.error(),
        "function \"f\", bb3 \"join\", terminator: %2 is used where its definition in bb1 does not reach on "
        "every path");
}

TEST(Verify, AcceptsJoinsLoopsAndUnreachableBlocks)
{
    // A loop whose header carries the counter; a block nothing reaches may use values in any order.
    FunctionBuilder f({i32_uniform});
    const ValueId n = f.input(i32_uniform);
    const ValueId count = f.value(i32_uniform);
    const ValueId more = f.value(bool_uniform);
    const ValueId next = f.value(i32_uniform);
    const ValueId late = f.value(i32_uniform);
    const ValueId early = f.value(i32_uniform);
    const std::vector<BlockId> b = f.blocks(5);
    // The header's parameter count has two sources: 0 from the entry and next from the loop body.
    // With n = 2 it takes 0, 1 and 2; then 2 < 2 is false and the function returns 2.
    f.define(b[0], {}, {}, Jump{b[1], {i32(0)}});
    f.define(b[1], {count},
             {apply(element_wise<ops::LessThan>({i32_uniform, i32_uniform}, bool_uniform),
                    {val(count), val(n)}, {more})},
             Branch{b[2], b[3], {}, {}, val(more)});
    // next is defined here and passed backwards to bb1, so an argument may come from a block
    // numbered after its target.
    f.define(b[2], {}, {apply(element_wise<ops::Add>(i32_uniform), {val(count), i32(1)}, {next})},
             Jump{b[1], {val(next)}});
    // Every path into bb3 goes through bb1, so count can be used here without being passed as an
    // argument.
    f.define(b[3], {}, {}, Return{{val(count)}});
    // No other block leads here, since bb4 only jumps to itself. early reads late before late is
    // defined, the same order that is refused in a reachable block.
    f.define(b[4], {}, {Copy{val(late), early}, Copy{i32(2), late}}, Jump{b[4], {}});
    const MirFunction function = f.finish();
    const auto verified = verify(function);
    // The error is read only on failure; the conditional keeps it from being asked for when
    // verification succeeded.
    EXPECT_TRUE(verified.ok()) << (verified.ok() ? "" : verified.error());

    // Shows that the unedited Diamond passes, so the refusals of the rows built on it come from
    // their edits.
    Diamond d;
    const auto diamond = verify(d.f.finish());
    EXPECT_TRUE(diamond.ok()) << (diamond.ok() ? "" : diamond.error());
}

} // namespace mir_verify_test
} // namespace tarnel::mir
