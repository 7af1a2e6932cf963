// Constant folding: Splat, ToStream, Cast and foldable applications of constants become Copies; anything
// with a non-constant operand, an event output or an unfoldable kind stays.

#include "tarnel/src/mir/opt/const_fold.h"

#include "tarnel/tests/mir/opt/mir_builder.h"

namespace tarnel::mir::opt::test
{
namespace mir_opt_const_fold_test
{

// Runs ConstFold over one instruction at a time and compares the printed function before and
// after. A table row supplies the instruction and its output type; the parameterized test wraps it
// in a single block that returns the output, then checks the change count and the text. Rows with
// an empty result expect no change at all. The separate test at the end chains two additions to
// show that one run does not look through a Copy it has just made.
struct FoldCase
{
    const char* name;
    // Built late because the ids exist only once the test has its builder; rows made purely of
    // constants ignore the input, which is an i32 uniform.
    std::function<Instruction(ValueId input, ValueId dest)> instruction;
    PortType dest_type;
    const char* result; // the printed instruction after the pass, or "" when unchanged
};

// The expected texts name %1 because the test creates the input first, as %0.
const FoldCase cases[] = {
    {"SplatOfOneElement",
     [](ValueId, ValueId d) {
         return Instruction(Splat{i32(3), d, 4});
     },
     atom(PrimitiveType::i32, Timing::uniform, 4),
     "%1: i32<4> uniform = copy const i32 [3, 3, 3, 3] uniform"},
    {"SplatOfTwoElementsStays",
     [](ValueId, ValueId d) {
         return Instruction(Splat{constant({1, 2}), d, 4});
     },
     atom(PrimitiveType::i32, Timing::uniform, 4), ""},
    {"ToStreamOfConstant",
     [](ValueId, ValueId d) {
         return Instruction(ToStream{f32(0.5f), d});
     },
     f32_stream, "%1: f32 stream = copy const f32 [0.5] stream"},
    {"CastOfConstant",
     [](ValueId, ValueId d) {
         return Instruction(Cast{i32(2), hir::Atom{PrimitiveType::f32, std::nullopt}, d});
     },
     f32_uniform, "%1: f32 uniform = copy const f32 [2.0] uniform"},
    {"CastOfValueStays",
     [](ValueId x, ValueId d) {
         return Instruction(Cast{val(x), hir::Atom{PrimitiveType::f32, std::nullopt}, d});
     },
     f32_uniform, ""},
    {"AddOfConstants",
     [](ValueId, ValueId d) {
         return apply(uniform_op<ops::Add>(i32_uniform), {i32(2), i32(3)}, {d});
     },
     i32_uniform, "%1: i32 uniform = copy const i32 [5] uniform"},
    {"StreamOutputKeepsItsTiming",
     [](ValueId, ValueId d) {
         // The operands are uniform constants but the output is a stream: 2 * 3 gives 6.0, and the
         // Copy must take the output's timing.
         return apply(uniform_op<ops::Mul>(f32_stream), {f32(2), f32(3)}, {d});
     },
     f32_stream, "%1: f32 stream = copy const f32 [6.0] stream"},
    {"OneValueOperandStays",
     [](ValueId x, ValueId d) {
         return apply(uniform_op<ops::Add>(i32_uniform), {val(x), i32(3)}, {d});
     },
     i32_uniform, ""},
    {"EventOutputStays",
     [](ValueId, ValueId d)
     {
         const ops::AtomType event = atom(PrimitiveType::i32, Timing::event);
         return apply(uniform_op<ops::Add>(event), {i32(1), i32(2)}, {d});
     },
     atom(PrimitiveType::i32, Timing::event), ""},
    {"RandomSourceStays", [](ValueId, ValueId d) { return apply(ops::Operator(ops::RandomBool{}), {}, {d}); },
     bool_uniform, ""},
    {"CopyHasNothingToFold",
     [](ValueId, ValueId d) {
         // A Copy of a constant is already the folded form, so counting it would report a change
         // on each run.
         return Instruction(Copy{i32(1), d});
     },
     i32_uniform, ""},
};

class ConstFoldTable : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P(ConstFoldTable, FoldsConstantInstructions)
{
    const FoldCase& row = GetParam();
    FunctionBuilder f({row.dest_type});
    const ValueId x = f.input(i32_uniform);
    const ValueId dest = f.value(row.dest_type);
    f.define(f.blocks(1)[0], {}, {row.instruction(x, dest)}, Return{{val(dest)}});
    MirFunction function = f.finish();
    // Printed before the run because the pass edits the function in place.
    const std::string before = print_function(function);
    const std::uint64_t changes = ConstFold().run(function);
    const std::string after = print_function(function);
    if (std::string_view(row.result).empty())
    {
        EXPECT_EQ(changes, 0u);
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(changes, 1u);
    // The indent and the newline make the match cover a whole instruction line, not part of a
    // longer one.
    EXPECT_NE(after.find(std::string("  ") + row.result + "\n"), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstFoldTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<FoldCase>& info) { return info.param.name; });

TEST(ConstFold, CopiedConstantWaitsForPropagation)
{
    // b reads a, which this run has only just made a Copy of a constant: b folds in a later sweep.
    FunctionBuilder f({i32_uniform});
    const ValueId a = f.value(i32_uniform);
    const ValueId b = f.value(i32_uniform);
    const ops::Operator add = uniform_op<ops::Add>(i32_uniform);
    // a folds to 1 + 1 = 2, but b's operand is still the value a, not a constant.
    f.define(f.blocks(1)[0], {}, {apply(add, {i32(1), i32(1)}, {a}), apply(add, {val(a), i32(1)}, {b})},
             Return{{val(b)}});
    MirFunction function = f.finish();
    EXPECT_EQ(ConstFold().run(function), 1u);
    EXPECT_TRUE(function.blocks[0]->instructions[1].as<Apply>() != nullptr);
}

} // namespace mir_opt_const_fold_test
} // namespace tarnel::mir::opt::test
