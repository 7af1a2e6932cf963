// Golden MIR of control flow: If and Switch with their join parameters, While with its header parameters,
// nested and repeated constructs with their unique block names.

#include "tarnel/tests/hir/lower/lower_support.h"

namespace tarnel::hir::lower::test
{
namespace hir_lower_control_test
{

// The operators are uniform because the variables they work on are; the type given is that of the
// operands.
ops::Operator add_f32()
{
    return element_wise<ops::Add>(P::f32, Timing::uniform);
}

ops::Operator add_i32()
{
    return element_wise<ops::Add>(P::i32, Timing::uniform);
}

// The type given is the operands' i32, while the result is a bool, as the golden texts show where
// a branch tests it.
ops::Operator less_i32()
{
    return element_wise<ops::LessThan>(P::i32, Timing::uniform);
}

// Neither branch assigns a variable, so the join has one parameter, the result. A literal or an
// existing value goes straight into the jump as an argument, with no copy.
TEST(LowerControl, IfWithoutAssignmentsJoinsOnlyItsResult)
{
    const Ty f32u = scalar(P::f32);
    HirBuilder b("choose", {f32u});
    const ExprId c = b.add_param(scalar(P::bool_), "c");
    const ExprId x = b.add_param(f32u, "x");
    // The fields are the then block, the else block and the condition last; each block holds its
    // statements and then the values it yields.
    const ExprId chosen = b.push_expr(If{HirBlock{{}, {literal_f32(b, 1.0f)}}, HirBlock{{}, {x}}, c});
    EXPECT_EQ(lower_and_print(std::move(b).finish({chosen})), golden(R"(
function "choose"(%0 "c": bool uniform, %1 "x": f32 uniform) -> (f32 uniform) entry bb0
bb0 "entry":
  branch %0 then bb1() else bb2()
bb1 "then":
  jump bb3(const f32 [1.0] uniform)
bb2 "else":
  jump bb3(%1)
bb3 "join"(%2: f32 uniform):
  return (%2)
)"));
}

// A literal yielded into a stream result is a stream constant, so that each branch's jump argument matches
// the join's parameter.
TEST(LowerControl, IfOfStreamResultYieldsLiteralsAsStreamConstants)
{
    // Both the output and x are streams, so %1 reaches the join unchanged and only the literal has
    // to take its timing from the result.
    const Ty f32s = scalar(P::f32, Timing::stream);
    HirBuilder b("choose", {f32s});
    const ExprId c = b.add_param(scalar(P::bool_), "c");
    const ExprId x = b.add_param(f32s, "x");
    const ExprId chosen = b.push_expr(If{HirBlock{{}, {literal_f32(b, 1.0f)}}, HirBlock{{}, {x}}, c});
    EXPECT_EQ(lower_and_print(std::move(b).finish({chosen})), golden(R"(
function "choose"(%0 "c": bool uniform, %1 "x": f32 stream) -> (f32 stream) entry bb0
bb0 "entry":
  branch %0 then bb1() else bb2()
bb1 "then":
  jump bb3(const f32 [1.0] stream)
bb2 "else":
  jump bb3(%1)
bb3 "join"(%2: f32 stream):
  return (%2)
)"));
}

// The join's parameters are the result first and then the assigned variables by rising VarId. The
// then block assigns v7 before v3 on purpose, and the join still lists v3 first.
TEST(LowerControl, IfJoinsAssignedVariablesInVarIdOrder)
{
    const Ty f32u = scalar(P::f32);
    HirBuilder b("join_order", {f32u, f32u, f32u});
    const ExprId c = b.add_param(scalar(P::bool_), "c"); // VarId 0
    const ExprId x = b.add_param(f32u, "x");             // VarId 1
    std::vector<VarId> vars;
    // The two parameters hold ids 0 and 1, so the loop makes ids 2 to 7 and vars[k] has VarId k +
    // 2. The ones left unused leave no trace in the MIR.
    for (int v = 2; v <= 7; ++v)
        vars.push_back(b.declare_mutable("v" + std::to_string(v), f32u));
    const VarId v3 = vars[1];
    const VarId local = vars[3]; // VarId 5: let-bound inside the branch, so never joined
    const VarId v7 = vars[5];
    // Both variables get a value before the branch, because the else block assigns neither and has
    // to pass on what they held, %2 and %3.
    b.push_stmt(Assign{v3, literal_f32(b, 3.0f)});
    b.push_stmt(Assign{v7, literal_f32(b, 7.0f)});

    HirBlock then_block;
    then_block.stmts.emplace_back(Let{literal_f32(b, 5.0f), {local}});
    // The variable is assigned as well as bound in the branch. An assignment alone would put it in
    // the join, but the else path has no value for it to pass.
    then_block.stmts.emplace_back(
        Assign{local, b.push_expr(Apply{{b.push_expr(Var{local}), x}, add_f32(), StateKey(0)})});
    then_block.stmts.emplace_back(
        Assign{v7, b.push_expr(Apply{{x, b.push_expr(Var{local})}, add_f32(), StateKey(0)})});
    then_block.stmts.emplace_back(Assign{v3, literal_f32(b, 30.0f)});
    // The read is lowered after the assignments, so it yields the new v7. That is why %6 appears
    // twice in the jump, as the result and as v7, with v3's %7 between them.
    then_block.values.push_back(b.push_expr(Var{v7}));
    const ExprId chosen = b.push_expr(If{std::move(then_block), HirBlock{{}, {x}}, c});
    // Binding the If to a name adds no copy: the join's first parameter simply takes the name.
    const ExprId result = b.let_in_body(f32u, chosen, "result");
    // The reads pushed inside the argument list are added before finish() runs, since std::move is
    // only a cast and moves nothing by itself.
    EXPECT_EQ(lower_and_print(std::move(b).finish({result, b.push_expr(Var{v3}), b.push_expr(Var{v7})})),
              golden(R"(
function "join_order"(%0 "c": bool uniform, %1 "x": f32 uniform) -> (f32 uniform, f32 uniform, f32 uniform) entry bb0
bb0 "entry":
  %2 "v3": f32 uniform = copy const f32 [3.0] uniform
  %3 "v7": f32 uniform = copy const f32 [7.0] uniform
  branch %0 then bb1() else bb2()
bb1 "then":
  %4 "v5": f32 uniform = copy const f32 [5.0] uniform
  %5 "v5": f32 uniform = apply Add(%4, %1)
  %6 "v7": f32 uniform = apply Add(%1, %5)
  %7 "v3": f32 uniform = copy const f32 [30.0] uniform
  jump bb3(%6, %7, %6)
bb2 "else":
  jump bb3(%1, %2, %3)
bb3 "join"(%8 "result": f32 uniform, %9 "v3": f32 uniform, %10 "v7": f32 uniform):
  return (%8, %9, %10)
)"));
}

// Two Switch expressions, the first with an If nested in an arm that assigns a counter.
TEST(LowerControl, SwitchesWithNestedIfGetUniqueBlocksAndJoinTheCounter)
{
    // Blocks print in the order of their ids, while values are numbered in the order of lowering.
    // The nested If is lowered before the outer join opens, so %3 to %5 are printed below %6 and
    // %7.
    const Ty i32u = scalar(P::i32);
    HirBuilder b("switches", {i32u});
    const ExprId mode = b.add_param(i32u, "mode");
    const ExprId flag = b.add_param(scalar(P::bool_), "flag");
    const VarId count = b.declare_mutable("count", i32u);
    // One read expression serves the whole function. It stands for the variable and not for a
    // fixed value, so it lowers to %2 before the first join and to %7 after it.
    const ExprId count_value = b.push_expr(Var{count});
    b.push_stmt(Assign{count, literal_i32(b, 0)});

    HirBlock nested_then;
    nested_then.stmts.emplace_back(
        Assign{count, b.push_expr(Apply{{count_value, literal_i32(b, 1)}, add_i32(), StateKey(0)})});
    HirBlock arm_one;
    // The If is evaluated for its assignment alone. Its blocks yield nothing, so the join still
    // has a result parameter, of unit type, ahead of the counter.
    arm_one.stmts.emplace_back(Eval{b.push_expr(If{std::move(nested_then), HirBlock{}, flag})});
    arm_one.values.push_back(literal_i32(b, 10));
    std::vector<SwitchArm> arms;
    // This arm does not touch the counter, but the join has one parameter list for all its
    // predecessors, so the arm passes the old %2.
    arms.push_back(SwitchArm{HirBlock{{}, {literal_i32(b, 0)}}, Scalar::i32(0)});
    arms.push_back(SwitchArm{std::move(arm_one), Scalar::i32(1)});
    // The arm yields the counter as its result, so %2 goes to the join twice, once as the result
    // and once as the counter.
    arms.push_back(SwitchArm{HirBlock{{}, {count_value}}, Scalar::i32(2)});
    const ExprId first = b.let_in_body(
        i32u, b.push_expr(Switch{std::move(arms), HirBlock{{}, {literal_i32(b, -1)}}, mode}), "first");

    // The second Switch assigns nothing, so its join takes only the result. Its arm and default
    // names get a suffix because the first Switch has used the plain ones.
    std::vector<SwitchArm> second_arms;
    second_arms.push_back(SwitchArm{HirBlock{{}, {first}}, Scalar::i32(4)});
    const ExprId second =
        b.push_expr(Switch{std::move(second_arms), HirBlock{{}, {count_value}}, count_value});
    // Join names are numbered across If and Switch together, in the order in which the joins are
    // reached: the nested If's is join, although its block id, 8, is higher than that of join_2.
    EXPECT_EQ(lower_and_print(std::move(b).finish({second})), golden(R"(
function "switches"(%0 "mode": i32 uniform, %1 "flag": bool uniform) -> (i32 uniform) entry bb0
bb0 "entry":
  %2 "count": i32 uniform = copy const i32 [0] uniform
  switch %0 [0 -> bb1(), 1 -> bb2(), 2 -> bb3()] default bb4()
bb1 "arm_0":
  jump bb5(const i32 [0] uniform, %2)
bb2 "arm_1":
  branch %1 then bb6() else bb7()
bb3 "arm_2":
  jump bb5(%2, %2)
bb4 "default":
  jump bb5(const i32 [-1] uniform, %2)
bb5 "join_2"(%6 "first": i32 uniform, %7 "count": i32 uniform):
  switch %7 [4 -> bb9()] default bb10()
bb6 "then":
  %3 "count": i32 uniform = apply Add(%2, const i32 [1] uniform)
  jump bb8(const () x1 uniform, %3)
bb7 "else":
  jump bb8(const () x1 uniform, %2)
bb8 "join"(%4: () uniform, %5 "count": i32 uniform):
  jump bb5(const i32 [10] uniform, %5)
bb9 "arm_0_2":
  jump bb11(%6)
bb10 "default_2":
  jump bb11(%7)
bb11 "join_3"(%8: i32 uniform):
  return (%8)
)"));
}

// A let of several variables over an If takes the join's result parameters one per variable, named by
// them, ahead of the joined counter; the results are read in another order than yielded, one not at all.
TEST(LowerControl, LetOfSeveralNamesTheIfsJoinParametersInOrder)
{
    // The variables have different types, f32, i32 and f32, so results put in the wrong order
    // would show in the types as well as in the names.
    const Ty f32u = scalar(P::f32);
    const Ty i32u = scalar(P::i32);
    HirBuilder b("let_if", {f32u, f32u, i32u});
    const ExprId c = b.add_param(scalar(P::bool_), "c");
    const ExprId x = b.add_param(f32u, "x");
    const VarId count = b.declare_mutable("count", i32u);
    const ExprId count_value = b.push_expr(Var{count});
    b.push_stmt(Assign{count, literal_i32(b, 0)});
    HirBlock then_block;
    then_block.stmts.emplace_back(
        Assign{count, b.push_expr(Apply{{count_value, literal_i32(b, 1)}, add_i32(), StateKey(0)})});
    // The three kinds of yielded value are an instruction, a literal and a parameter. Only the
    // first needs a value of its own, %4, which has no name and comes after the counter's %3
    // because statements are lowered before the yields.
    then_block.values = {b.push_expr(Apply{{x, literal_f32(b, 1.0f)}, add_f32(), StateKey(0)}),
                         literal_i32(b, 7), x};
    // The statement list is the body itself, so the Let follows the counter's first assignment,
    // and the else block can yield the counter's initial %2.
    const std::vector<ExprId> bound = b.let_many(
        b.body_stmts(), {{f32u, "a"}, {i32u, "n"}, {f32u, "z"}},
        b.push_expr(If{std::move(then_block), HirBlock{{}, {x, count_value, literal_f32(b, 2.0f)}}, c}));
    // Results 2 and 0 are returned as %7 and %5. Result 1, n, is not read but keeps its place %6
    // in the join, since each jump passes all the results.
    EXPECT_EQ(lower_and_print(std::move(b).finish({bound[2], bound[0], count_value})), golden(R"(
function "let_if"(%0 "c": bool uniform, %1 "x": f32 uniform) -> (f32 uniform, f32 uniform, i32 uniform) entry bb0
bb0 "entry":
  %2 "count": i32 uniform = copy const i32 [0] uniform
  branch %0 then bb1() else bb2()
bb1 "then":
  %3 "count": i32 uniform = apply Add(%2, const i32 [1] uniform)
  %4: f32 uniform = apply Add(%1, const f32 [1.0] uniform)
  jump bb3(%4, const i32 [7] uniform, %1, %3)
bb2 "else":
  jump bb3(%1, %2, const f32 [2.0] uniform, %2)
bb3 "join"(%5 "a": f32 uniform, %6 "n": i32 uniform, %7 "z": f32 uniform, %8 "count": i32 uniform):
  return (%7, %5, %8)
)"));
}

// A let of several variables inside a loop over a Switch, one of whose arms yields the results of a nested
// let of several over an If, swapped. The loop's variable is assigned the second result, whose wire then
// carries its name.
TEST(LowerControl, LetOfSeveralInALoopTakesASwitchWithANestedLetOfSeveral)
{
    const Ty i32u = scalar(P::i32);
    HirBuilder b("let_switch", {i32u, i32u});
    const ExprId mode = b.add_param(i32u, "mode");
    const ExprId flag = b.add_param(scalar(P::bool_), "flag");
    const VarId i = b.declare_mutable("i", i32u);
    // This read lies outside the loop in the arena but is lowered where it is used: in the
    // condition, the arms and the final return it gives the header's parameter %3.
    const ExprId i_value = b.push_expr(Var{i});
    b.push_stmt(Assign{i, literal_i32(b, 0)});

    // The inner Let goes into the arm's own statement list, so its If is lowered only on that
    // arm's path.
    HirBlock nested;
    const std::vector<ExprId> pq =
        b.let_many(nested.stmts, {{i32u, "p"}, {i32u, "q"}},
                   b.push_expr(If{HirBlock{{}, {i_value, literal_i32(b, 3)}},
                                  HirBlock{{}, {literal_i32(b, 4), i_value}}, flag}));
    // The swap costs no instruction: p and q are %6 and %7, and the arm just jumps with (%7, %6).
    nested.values = {pq[1], pq[0]};
    std::vector<SwitchArm> arms;
    // In this arm lo is i and hi is i + 1, so with mode 0 the loop adds 1 on each pass and leaves
    // when i reaches 8.
    arms.push_back(SwitchArm{
        HirBlock{{}, {i_value, b.push_expr(Apply{{i_value, literal_i32(b, 1)}, add_i32(), StateKey(0)})}},
        Scalar::i32(0)});
    arms.push_back(SwitchArm{std::move(nested), Scalar::i32(1)});
    HirBlock body;
    // No arm assigns a variable declared outside it, so the Switch's join has just the two results
    // and nothing after them.
    const std::vector<ExprId> range = b.let_many(
        body.stmts, {{i32u, "lo"}, {i32u, "hi"}},
        b.push_expr(Switch{std::move(arms), HirBlock{{}, {literal_i32(b, 8), literal_i32(b, 9)}}, mode}));
    // Assigning a variable from a read adds no copy. The second join parameter is first named hi
    // by the Let and then i by this assignment, and the jump back to the header passes it on.
    body.stmts.emplace_back(Assign{i, range[1]});
    // The condition's expressions are added after the body's, which does not matter: their place
    // in the MIR comes from the While, which lowers the condition in the header.
    b.push_stmt(
        While{b.push_expr(Apply{{i_value, literal_i32(b, 8)}, less_i32(), StateKey(0)}), std::move(body)});
    EXPECT_EQ(lower_and_print(std::move(b).finish({i_value, mode})), golden(R"(
function "let_switch"(%0 "mode": i32 uniform, %1 "flag": bool uniform) -> (i32 uniform, i32 uniform) entry bb0
bb0 "entry":
  %2 "i": i32 uniform = copy const i32 [0] uniform
  jump bb1(%2)
bb1 "while_header"(%3 "i": i32 uniform):
  %4: bool uniform = apply LessThan(%3, const i32 [8] uniform)
  branch %4 then bb2() else bb3()
bb2 "while_body":
  switch %0 [0 -> bb4(), 1 -> bb5()] default bb6()
bb3 "while_exit":
  return (%3, %0)
bb4 "arm_0":
  %5: i32 uniform = apply Add(%3, const i32 [1] uniform)
  jump bb7(%3, %5)
bb5 "arm_1":
  branch %1 then bb8() else bb9()
bb6 "default":
  jump bb7(const i32 [8] uniform, const i32 [9] uniform)
bb7 "join_2"(%8 "lo": i32 uniform, %9 "i": i32 uniform):
  jump bb1(%9)
bb8 "then":
  jump bb10(%3, const i32 [3] uniform)
bb9 "else":
  jump bb10(const i32 [4] uniform, %3)
bb10 "join"(%6 "p": i32 uniform, %7 "q": i32 uniform):
  jump bb7(%7, %6)
)"));
}

// The header has a parameter for the variable the body assigns. It gets %0 from the entry and %3
// from the body, and the exit reads it too, since the loop is left from the header. Counting from
// 0, the test 4 < 4 fails and the function returns 4.
TEST(LowerControl, WhileCarriesCounterThroughHeader)
{
    const Ty i32u = scalar(P::i32);
    HirBuilder b("count_up", {i32u});
    const VarId i = b.declare_mutable("i", i32u);
    const ExprId i_value = b.push_expr(Var{i});
    // The variable needs a value before the loop, because the entry block's jump passes it to the
    // header.
    b.push_stmt(Assign{i, literal_i32(b, 0)});
    HirBlock body;
    body.stmts.emplace_back(
        Assign{i, b.push_expr(Apply{{i_value, literal_i32(b, 1)}, add_i32(), StateKey(0)})});
    // The condition is lowered once, in the header, and the body jumps back there, so it is tested
    // again before each pass.
    b.push_stmt(
        While{b.push_expr(Apply{{i_value, literal_i32(b, 4)}, less_i32(), StateKey(0)}), std::move(body)});
    EXPECT_EQ(lower_and_print(std::move(b).finish({i_value})), golden(R"(
function "count_up"() -> (i32 uniform) entry bb0
bb0 "entry":
  %0 "i": i32 uniform = copy const i32 [0] uniform
  jump bb1(%0)
bb1 "while_header"(%1 "i": i32 uniform):
  %2: bool uniform = apply LessThan(%1, const i32 [4] uniform)
  branch %2 then bb2() else bb3()
bb2 "while_body":
  %3 "i": i32 uniform = apply Add(%1, const i32 [1] uniform)
  jump bb1(%3)
bb3 "while_exit":
  return (%1)
)"));
}

// The body only emits an event and assigns nothing, so both jumps to the header go without
// arguments and the branch tests the function's own parameter %0.
TEST(LowerControl, WhileWithoutBoundAssignmentsHasNoHeaderParameters)
{
    // The function has a unit output and finishes with no values, so the return is filled with a
    // unit constant.
    HirBuilder b("spin", {scalar(P::unit)});
    const ExprId go = b.add_param(scalar(P::bool_), "go");
    HirBlock body;
    body.stmts.emplace_back(EmitEvent{literal_i32(b, 0), std::nullopt, {}});
    b.push_stmt(While{go, std::move(body)});
    EXPECT_EQ(lower_and_print(std::move(b).finish({})), golden(R"(
function "spin"(%0 "go": bool uniform) -> (() uniform) entry bb0
bb0 "entry":
  jump bb1()
bb1 "while_header":
  branch %0 then bb2() else bb3()
bb2 "while_body":
  emit_event const i32 [0] uniform
  jump bb1()
bb3 "while_exit":
  return (const () x1 uniform)
)"));
}

// The condition's own If lies between the header and the Branch; the body holds another If, so the names
// repeat: join, join_2, join_3 over the three Ifs of the function.
TEST(LowerControl, WhileConditionWithIfAndRepeatedIfsInBody)
{
    // The body and exit blocks have ids 2 and 3, below the 4 to 6 of the condition's If, because
    // they are reserved before the condition is lowered.
    const Ty i32u = scalar(P::i32);
    HirBuilder b("nested_loop", {i32u});
    const ExprId fast = b.add_param(scalar(P::bool_), "fast");
    const VarId i = b.declare_mutable("i", i32u);
    const ExprId i_value = b.push_expr(Var{i});
    b.push_stmt(Assign{i, literal_i32(b, 0)});

    // The comparison is bound in a list of its own that becomes the then block, so it is computed
    // only when fast is true; the other path yields a plain false.
    std::vector<Stmt> in_range;
    const ExprId below =
        b.let_named(in_range, scalar(P::bool_), "below",
                    b.push_expr(Apply{{i_value, literal_i32(b, 8)}, less_i32(), StateKey(0)}));
    // The header ends in this If's branch, and the loop's own branch sits in the If's join, bb6,
    // testing its result %4. The condition assigns nothing, so that join does not carry i.
    const ExprId condition =
        b.push_expr(If{HirBlock{std::move(in_range), {below}}, HirBlock{{}, {literal_bool(b, false)}}, fast});

    // Both branches assign the counter, from the same header value %2, adding 2 or 1. The join
    // picks one of them as %8, and that is what goes back to the header.
    HirBlock step_then;
    step_then.stmts.emplace_back(
        Assign{i, b.push_expr(Apply{{i_value, literal_i32(b, 2)}, add_i32(), StateKey(0)})});
    HirBlock step_else;
    step_else.stmts.emplace_back(
        Assign{i, b.push_expr(Apply{{i_value, literal_i32(b, 1)}, add_i32(), StateKey(0)})});
    HirBlock body;
    // The If's unit result %7 is dropped; only the joined counter is used.
    body.stmts.emplace_back(Eval{b.push_expr(If{std::move(step_then), std::move(step_else), fast})});
    b.push_stmt(While{condition, std::move(body)});
    // This If comes after the loop and reads the counter as the header's %2. The body's %8 would
    // be wrong here, as the body may not have run at all.
    const ExprId last = b.push_expr(If{HirBlock{{}, {i_value}}, HirBlock{{}, {literal_i32(b, 0)}}, fast});
    EXPECT_EQ(lower_and_print(std::move(b).finish({last})), golden(R"(
function "nested_loop"(%0 "fast": bool uniform) -> (i32 uniform) entry bb0
bb0 "entry":
  %1 "i": i32 uniform = copy const i32 [0] uniform
  jump bb1(%1)
bb1 "while_header"(%2 "i": i32 uniform):
  branch %0 then bb4() else bb5()
bb2 "while_body":
  branch %0 then bb7() else bb8()
bb3 "while_exit":
  branch %0 then bb10() else bb11()
bb4 "then":
  %3 "below": bool uniform = apply LessThan(%2, const i32 [8] uniform)
  jump bb6(%3)
bb5 "else":
  jump bb6(const bool [false] uniform)
bb6 "join"(%4: bool uniform):
  branch %4 then bb2() else bb3()
bb7 "then_2":
  %5 "i": i32 uniform = apply Add(%2, const i32 [2] uniform)
  jump bb9(const () x1 uniform, %5)
bb8 "else_2":
  %6 "i": i32 uniform = apply Add(%2, const i32 [1] uniform)
  jump bb9(const () x1 uniform, %6)
bb9 "join_2"(%7: () uniform, %8 "i": i32 uniform):
  jump bb1(%8)
bb10 "then_3":
  jump bb12(%2)
bb11 "else_3":
  jump bb12(const i32 [0] uniform)
bb12 "join_3"(%9: i32 uniform):
  return (%9)
)"));
}

// Three Ifs nested through their then blocks, the innermost assigning a counter. The middle If's own walk
// for assigned variables meets the innermost If again after the outer If's walk has met it: it must still
// find the counter, so that the middle join carries it too.
TEST(LowerControl, IfsNestedThreeDeepEachJoinTheCounter)
{
    // All three Ifs test the same flag, which keeps the golden text down to what matters here, the
    // way the counter passes through the joins.
    const Ty i32u = scalar(P::i32);
    HirBuilder b("nested_ifs", {i32u});
    const ExprId flag = b.add_param(scalar(P::bool_), "flag");
    const VarId count = b.declare_mutable("count", i32u);
    const ExprId count_value = b.push_expr(Var{count});
    b.push_stmt(Assign{count, literal_i32(b, 0)});

    // The only assignment after the initial one. The middle and outer blocks contain no assignment
    // of their own, so they learn of it only by walking into the nested Ifs.
    HirBlock inner_then;
    inner_then.stmts.emplace_back(
        Assign{count, b.push_expr(Apply{{count_value, literal_i32(b, 1)}, add_i32(), StateKey(0)})});
    HirBlock middle_then;
    // The else block is empty, and still becomes a block in the MIR, since it has to pass the
    // unchanged counter %1 to the join.
    middle_then.stmts.emplace_back(Eval{b.push_expr(If{std::move(inner_then), HirBlock{}, flag})});
    HirBlock outer_then;
    outer_then.stmts.emplace_back(Eval{b.push_expr(If{std::move(middle_then), HirBlock{}, flag})});
    // The outer If is pushed last but lowered first, so the outer blocks get the lower ids.
    b.push_stmt(Eval{b.push_expr(If{std::move(outer_then), HirBlock{}, flag})});
    // The new count climbs one join at a time, from %2 to %4, %6 and %8, so a true flag returns 1
    // and a false one 0. The names follow the order in which blocks are opened: the then blocks
    // count inwards, the else and join blocks outwards, which makes the innermost join plain join
    // and the outermost join_3.
    EXPECT_EQ(lower_and_print(std::move(b).finish({count_value})), golden(R"(
function "nested_ifs"(%0 "flag": bool uniform) -> (i32 uniform) entry bb0
bb0 "entry":
  %1 "count": i32 uniform = copy const i32 [0] uniform
  branch %0 then bb1() else bb2()
bb1 "then":
  branch %0 then bb4() else bb5()
bb2 "else_3":
  jump bb3(const () x1 uniform, %1)
bb3 "join_3"(%7: () uniform, %8 "count": i32 uniform):
  return (%8)
bb4 "then_2":
  branch %0 then bb7() else bb8()
bb5 "else_2":
  jump bb6(const () x1 uniform, %1)
bb6 "join_2"(%5: () uniform, %6 "count": i32 uniform):
  jump bb3(const () x1 uniform, %6)
bb7 "then_3":
  %2 "count": i32 uniform = apply Add(%1, const i32 [1] uniform)
  jump bb9(const () x1 uniform, %2)
bb8 "else":
  jump bb9(const () x1 uniform, %1)
bb9 "join"(%3: () uniform, %4 "count": i32 uniform):
  jump bb6(const () x1 uniform, %4)
)"));
}

} // namespace hir_lower_control_test
} // namespace tarnel::hir::lower::test
