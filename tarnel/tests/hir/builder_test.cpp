// Tests of HirBuilder: the ids, parameter lists, memories and Let groupings its operations produce.

#include "tarnel/src/hir/builder.h"

#include <gtest/gtest.h>

namespace tarnel::hir
{
namespace hir_builder_test
{

const Ty f32_stream = Ty::scalar(PrimitiveType::f32, Timing::stream);
const Ty i32_uniform = Ty::scalar(PrimitiveType::i32, Timing::uniform);
const Ty bool_uniform = Ty::scalar(PrimitiveType::bool_, Timing::uniform);

// Ids count up from 0 in the order of the pushes, so a test can write an expected id as a plain
// position.
ExprId expr(std::uint32_t id)
{
    return ExprId(id);
}

VarId var(std::uint32_t id)
{
    return VarId(id);
}

// The variable a Var expression reads.
VarId read_var(const HirBuilder& builder, ExprId id)
{
    // An id past the end throws from at(), while an expression of another kind gives null and
    // fails the expectation.
    const Var* v = builder.exprs().at(id.index()).as<Var>();
    EXPECT_NE(v, nullptr);
    // On a wrong kind the helper returns the largest id instead of reading through null, so the
    // caller's comparison fails and the test goes on.
    return v ? v->var : VarId(~0u);
}

TEST(HirBuilder, FirstExpressionGetsIdZero)
{
    HirBuilder builder("f", {});
    EXPECT_EQ(builder.push_expr(SegmentLength{}), expr(0));
    EXPECT_EQ(builder.push_expr(SampleRate{}), expr(1));
}

// Variables and expressions are numbered separately. Each parameter takes one id of both, the
// variable and the expression that reads it, which is why the two counts run in step here.
TEST(HirBuilder, ParametersAreImmutableVariablesReadByVarExpressions)
{
    HirBuilder builder("f", {f32_stream});
    EXPECT_EQ(builder.add_param(f32_stream, "x"), expr(0));
    EXPECT_EQ(builder.add_param(i32_uniform, "n"), expr(1));

    EXPECT_EQ(builder.params(), (std::vector<VarId>{var(0), var(1)}));
    EXPECT_EQ(read_var(builder, expr(0)), var(0));
    EXPECT_EQ(read_var(builder, expr(1)), var(1));
    ASSERT_EQ(builder.variables().size(), 2u);
    EXPECT_EQ(builder.variables()[1].name, "n");
    EXPECT_EQ(builder.variables()[1].ty, i32_uniform);
    EXPECT_FALSE(builder.variables()[1].is_mutable);
    EXPECT_FALSE(builder.variables()[1].annotation.has_value());
}

// The value is expression 0, so the reads of the three new variables are expressions 1 to 3, while
// the variables themselves start at 0.
TEST(HirBuilder, LetManyBindsAllResultsInOneLet)
{
    HirBuilder builder("f", {});
    const ExprId value = builder.push_expr(SegmentLength{});
    const std::vector<ExprId> reads = builder.let_many(
        builder.body_stmts(), {{f32_stream, "a"}, {i32_uniform, std::nullopt}, {bool_uniform, "c"}}, value);

    EXPECT_EQ(reads, (std::vector<ExprId>{expr(1), expr(2), expr(3)}));
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(read_var(builder, reads[i]), var(i));
    // The three variables share one Let because they are the results of one value; their order in
    // the Let is the order of the results.
    ASSERT_EQ(builder.body_stmts().size(), 1u);
    const Let* let = builder.body_stmts()[0].as<Let>();
    ASSERT_NE(let, nullptr);
    EXPECT_EQ(let->value, value);
    EXPECT_EQ(let->vars, (std::vector<VarId>{var(0), var(1), var(2)}));
    // A binding without a name still gets a variable and an id, and only its name stays empty.
    EXPECT_FALSE(builder.variables()[1].name.has_value());
    EXPECT_EQ(builder.variables()[2].ty, bool_uniform);
}

// The first two calls write to the list they are given, the last two to the function's body. Ids
// belong to the builder and not to a list, so they run on from 1 to 4 across both.
TEST(HirBuilder, LetNamedAppendsToTheGivenStatementList)
{
    HirBuilder builder("f", {});
    const ExprId value = builder.push_expr(SegmentLength{});
    std::vector<Stmt> nested;
    const ExprId inner = builder.let_named(nested, i32_uniform, "inner", value);
    const ExprId inner_str = builder.let_named_str(nested, i32_uniform, std::string_view("inner_str"), value);
    const ExprId outer = builder.let_in_body(i32_uniform, value, "outer");
    const ExprId outer_owned = builder.let_named_in_body(i32_uniform, value, "outer_owned");

    EXPECT_EQ(inner, expr(1));
    EXPECT_EQ(inner_str, expr(2));
    EXPECT_EQ(outer, expr(3));
    EXPECT_EQ(outer_owned, expr(4));
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[1].as<Let>()->vars, (std::vector<VarId>{read_var(builder, inner_str)}));
    ASSERT_EQ(builder.body_stmts().size(), 2u);
    EXPECT_EQ(builder.body_stmts()[0].as<Let>()->vars, (std::vector<VarId>{read_var(builder, outer)}));
    EXPECT_EQ(builder.variables()[read_var(builder, outer_owned).index()].name, "outer_owned");
    for (const Variable& variable : builder.variables())
        EXPECT_FALSE(variable.is_mutable);
}

// Declaring takes a variable id, 1 after the parameter's 0, but creates neither a Let nor a read.
// The one expression counted at the end is the parameter's read, so a caller pushes its own Var to
// read the variable.
TEST(HirBuilder, DeclareMutableAddsNoStatement)
{
    HirBuilder builder("f", {});
    builder.add_param(f32_stream, "x");
    EXPECT_EQ(builder.declare_mutable("loop_acc_out0", f32_stream), var(1));
    EXPECT_TRUE(builder.variables()[1].is_mutable);
    EXPECT_EQ(builder.variables()[1].name, "loop_acc_out0");
    EXPECT_TRUE(builder.body_stmts().empty());
    EXPECT_EQ(builder.exprs().size(), 1u);
}

TEST(HirBuilder, IndexAndFlagMemories)
{
    HirBuilder builder("f", {});
    EXPECT_EQ(builder.add_index_memory(-3, "index"), MemoryId(0));
    EXPECT_EQ(builder.add_flag_memory("flag"), MemoryId(1));

    const Memory& index = builder.memories()[0];
    EXPECT_EQ(index.name, "index");
    EXPECT_EQ(index.ty, i32_uniform);
    // The initial value is a list holding one element vector, here the single i32 -3, whose
    // element type matches the memory's type.
    EXPECT_EQ(index.init, (std::vector<ElementVec>{ElementVec::from_elements({std::int32_t{-3}})}));

    const Memory& flag = builder.memories()[1];
    EXPECT_EQ(flag.name, "flag");
    EXPECT_EQ(flag.ty, bool_uniform);
    // A flag memory takes no initial value from the caller and starts as false.
    EXPECT_EQ(flag.init, (std::vector<ElementVec>{ElementVec::from_elements({false})}));
}

// One call pushes three expressions: 0 is the Param, 1 the ToStream over it, and 2 the read of the
// variable bound to the stream. The caller gets the read.
TEST(HirBuilder, ParamStreamLetBindsAnF32StreamSlot)
{
    HirBuilder builder("f", {});
    const ExprId read = builder.param_stream(ParamId(42));

    ASSERT_EQ(builder.exprs().size(), 3u);
    const Param* param = builder.exprs()[0].as<Param>();
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->param, ParamId(42));
    const ToStream* stream = builder.exprs()[1].as<ToStream>();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->value, expr(0));
    EXPECT_EQ(read, expr(2));

    const VarId slot = read_var(builder, read);
    // The name is built from the parameter's id, so ParamId(42) gives slot_42.
    EXPECT_EQ(builder.variables()[slot.index()].name, "slot_42");
    EXPECT_EQ(builder.variables()[slot.index()].ty, f32_stream);
    ASSERT_EQ(builder.body_stmts().size(), 1u);
    const Let* let = builder.body_stmts()[0].as<Let>();
    // The Let binds the converted stream, expression 1, and not the bare Param, which agrees with
    // the variable's stream type.
    EXPECT_EQ(let->value, expr(1));
    EXPECT_EQ(let->vars, (std::vector<VarId>{slot}));
}

// finish() is called on an rvalue and uses the builder up, so the checks below look only at the
// function it returns.
TEST(HirBuilder, FinishMovesEverythingIntoTheFunction)
{
    HirBuilder builder("head_duration", {f32_stream});
    const ExprId x = builder.add_param(f32_stream, "x");
    builder.add_flag_memory("flag");
    const ExprId bound = builder.let_in_body(f32_stream, x, "y");
    builder.push_stmt(ResetState{StateKey(9)});

    const HirFunction function = std::move(builder).finish({bound});
    EXPECT_EQ(function.name, "head_duration");
    EXPECT_EQ(function.outputs, (std::vector<Ty>{f32_stream}));
    EXPECT_EQ(function.params, (std::vector<VarId>{var(0)}));
    EXPECT_EQ(function.variables.size(), 2u);
    EXPECT_EQ(function.memories.size(), 1u);
    // Both expressions are reads, of x and of y: the Let takes the read of x as its value and
    // needs no expression of its own.
    EXPECT_EQ(function.exprs.size(), 2u);
    ASSERT_EQ(function.body.stmts.size(), 2u);
    // Statements keep the order in which they were pushed, the Let first and the ResetState after
    // it, since their order is the order of their effects.
    EXPECT_NE(function.body.stmts[0].as<Let>(), nullptr);
    EXPECT_EQ(function.body.stmts[1].as<ResetState>()->key, StateKey(9));
    EXPECT_EQ(function.body.values, (std::vector<ExprId>{bound}));
}

} // namespace hir_builder_test
} // namespace tarnel::hir
