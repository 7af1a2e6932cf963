// If, Switch and While lowering and the walk that finds assigned variables. Build thread only.

#include "tarnel/src/hir/lower/control.h"

#include "base/src/overloaded.h"
#include "tarnel/src/hir/lower/function.h"
#include "tarnel/src/hir/lower/operand.h"

#include <string>

namespace tarnel::hir::lower
{
namespace
{

using base::Overloaded;

// Turns If, Switch and While into MIR blocks whose jump arguments carry results and changed
// variables. Each construct first walks its HIR for assigned variables and keeps those already
// bound. If and Switch then seal the current block with a branching terminator, lower every branch
// from the same saved bindings and enter a join block; While sends both its entry and its back
// edge through a header. On success each leaves its last block open and current, so the code after
// the construct is emitted there. The context's bindings and current block are shared throughout,
// which is why the order of sealing, restoring and switching matters.
class AssignedVariables
{
public:
    AssignedVariables(const HirFunction& function, ExprMarks& walked) : function_(function), walked_(walked)
    {
        // The marks belong to the context, so one walk has to finish before another starts.
        // Collecting is complete before any branch is lowered, which lets nested constructs start
        // walks of their own.
        walked_.start(function.exprs.size());
    }

    void block(const HirBlock& block)
    {
        for (const Stmt& stmt : block.stmts)
            statement(stmt);
        for (ExprId value : block.values)
            expr(value);
    }

    // Expressions are searched because If and Switch are expressions that contain statements: an
    // Assign can sit inside a call's argument.
    void expr(ExprId id)
    {
        // Unknown ids were refused by the type checker; the walk only has to end.
        if (id.index() >= function_.exprs.size() || !walked_.mark(id.index()))
            return;
        // A kind not listed falls to the generic last case, which visits nothing. A new kind with
        // operands needs its own case, or assignments beneath it are missed.
        std::visit(
            Overloaded{
                [&](const Apply& e) { exprs(e.args); },
                [&](const Call& e)
                {
                    exprs(e.args);
                    if (e.segment)
                    {
                        expr(e.segment->offset);
                        expr(e.segment->length);
                        for (const std::optional<ExprId>& init : e.segment->output_inits)
                            if (init)
                                expr(*init);
                    }
                },
                [&](const Tuple& e) { exprs(e.elements); },
                [&](const Project& e) { expr(e.base); },
                [&](const ToStream& e) { expr(e.value); },
                [&](const Splat& e) { expr(e.value); },
                [&](const ReduceFirst& e) {
                    exprs({e.source, e.fallback});
                },
                [&](const ReduceLast& e) {
                    exprs({e.source, e.fallback});
                },
                [&](const ReduceAt& e) {
                    exprs({e.source, e.index, e.fallback});
                },
                [&](const FindFirst& e) {
                    exprs({e.source, e.comparand});
                },
                [&](const Cast& e) { expr(e.value); },
                [&](const If& e)
                {
                    expr(e.condition);
                    block(e.then_block);
                    block(e.else_block);
                },
                [&](const Switch& e)
                {
                    expr(e.scrutinee);
                    for (const SwitchArm& arm : e.arms)
                        block(arm.body);
                    block(e.default_block);
                },
                [](const auto&) {},
            },
            function_.exprs[id.index()].kind);
    }

    // Being an ordered set, it gives a variable assigned in two branches one join parameter, and
    // makes the parameter order depend on the ids rather than on the walk.
    std::set<VarId> assigned;

private:
    void exprs(const std::vector<ExprId>& ids)
    {
        for (ExprId id : ids)
            expr(id);
    }

    void statement(const Stmt& stmt)
    {
        // There is no generic case here, so a new statement kind fails to compile until it is
        // handled.
        std::visit(
            Overloaded{
                [&](const Let& s) { expr(s.value); },
                [&](const Eval& s) { expr(s.expr); },
                [&](const Store& s) { expr(s.value); },
                [&](const EmitEvent& s)
                {
                    expr(s.offset);
                    if (s.payload)
                        expr(*s.payload);
                },
                [](const ResetState&) {},
                [&](const Assign& s)
                {
                    // Only Assign records its variable; a Let is walked for its value alone.
                    assigned.insert(s.var);
                    expr(s.value);
                },
                [&](const While& s)
                {
                    expr(s.condition);
                    block(s.body);
                },
            },
            stmt.kind);
    }

    const HirFunction& function_;
    // An expression named twice is walked once; its blocks hold the same assignments either time.
    ExprMarks& walked_;
};

// The assigned variables already bound when the construct starts, in ascending VarId order.
std::vector<VarId> joined_variables(const LoweringContext& context, const std::set<VarId>& assigned)
{
    std::vector<VarId> joined;
    // A variable not yet bound has no wires to pass on a path that does not assign it. If 2, 5 and
    // 9 are assigned and 5 is unbound, the result is 2, 9.
    for (VarId var : assigned)
        if (context.is_bound(var))
            joined.push_back(var);
    return joined;
}

std::vector<Binding> save_bindings(const LoweringContext& context, const std::vector<VarId>& vars)
{
    std::vector<Binding> saved;
    saved.reserve(vars.size());
    // Copies are needed because bind replaces the environment's entry while a branch is lowered.
    // Each saved entry belongs to the variable at the same position.
    for (VarId var : vars)
        saved.push_back(context.binding(var));
    return saved;
}

void restore_bindings(LoweringContext& context, const std::vector<VarId>& vars,
                      const std::vector<Binding>& saved)
{
    // Pairs by position, so it needs the very list that save_bindings was given. Other variables
    // are left as they are.
    for (std::size_t i = 0; i < vars.size(); ++i)
        context.bind(vars[i], saved[i]);
}

// Appends one new parameter per slot to the current block.
std::vector<ValueId> add_params(LoweringContext& context, const std::vector<WireSlot>& slots)
{
    std::vector<ValueId> params;
    params.reserve(slots.size());
    for (const WireSlot& slot : slots)
    {
        params.push_back(context.new_value(slot_port_type(slot)));
        // Successive calls append to the same list, so the order of calls fixes the parameter
        // positions.
        context.current.params.push_back(params.back());
    }
    return params;
}

// Lowers one branch body into its declared block and jumps to the join with its results and the joined
// variables' wires as they stand at its end.
Lowered<void> lower_branch(LoweringContext& context, BlockId block, std::string_view name,
                           const HirBlock& body, std::span<const Ty> expected, BlockId join,
                           const std::vector<VarId>& joined)
{
    switch_to_block(context, block, name);
    // The body may open blocks of its own. After a nested If, the current block is that If's join
    // rather than `block`, and the jump below is sealed onto whichever block is current.
    Lowered<std::vector<Operand>> results = lower_block(context, body, expected);
    if (!results)
        return base::fail(std::move(results).error());
    std::vector<Operand> args = std::move(*results);
    // Read only after the body is lowered, so that the join receives each variable's final wires.
    // A variable this branch did not assign passes the wires it had on entry.
    std::vector<Operand> wires = join_wires(context, joined);
    args.insert(args.end(), wires.begin(), wires.end());
    return seal_with_jump(context, join, std::move(args));
}

// The join block's result parameters, in layout order, and the shape that groups them into the results.
struct JoinResults
{
    ValueShape shape;
    std::vector<ValueId> wires;
};

// Enters the join block: result parameters first, then the joined variables', which they are reseated on.
JoinResults enter_join(LoweringContext& context, BlockId join, std::span<const Ty> expected,
                       const std::vector<VarId>& joined)
{
    switch_to_block(context, join, "join");
    ValueShape shape = values_shape(expected);
    // The order must match the arguments built in lower_branch. With a two-wire result and one
    // single-wire variable, parameters 0 and 1 are the result and parameter 2 is the variable.
    std::vector<ValueId> results = add_params(context, shape.layout);
    const std::vector<ValueId> carried = add_params(context, join_params(context, joined));
    // From here on the joined variables read as the join's parameters, whichever branch was taken.
    reseat_variables(context, joined, carried);
    return JoinResults{std::move(shape), std::move(results)};
}

Lowered<Binding> joined_binding(Lowered<JoinResults> join)
{
    if (!join)
        return base::fail(std::move(join).error());
    return wires_from_flat(join->shape, join->wires);
}

// Gives the flat list as the join made it, without grouping it by shape as joined_binding does.
Lowered<std::vector<ValueId>> joined_wires(Lowered<JoinResults> join)
{
    if (!join)
        return base::fail(std::move(join).error());
    return std::move(join->wires);
}

Lowered<JoinResults> lower_if_join(LoweringContext& context, const If& expr, std::span<const Ty> expected);
Lowered<JoinResults> lower_switch_join(LoweringContext& context, const Switch& expr,
                                       std::span<const Ty> expected);

} // namespace

std::set<VarId> collect_assigned_variables(LoweringContext& context, std::span<const HirBlock* const> blocks,
                                           std::span<const ExprId> exprs)
{
    // One walk serves all the blocks and expressions, so an expression shared between them is
    // visited once.
    AssignedVariables walk(context.hir, context.walked);
    for (const HirBlock* block : blocks)
        walk.block(*block);
    for (ExprId id : exprs)
        walk.expr(id);
    return std::move(walk.assigned);
}

Lowered<Binding> lower_if(LoweringContext& context, const If& expr, std::span<const Ty> expected)
{
    return joined_binding(lower_if_join(context, expr, expected));
}

Lowered<std::vector<ValueId>> lower_if_wires(LoweringContext& context, const If& expr,
                                             std::span<const Ty> expected)
{
    return joined_wires(lower_if_join(context, expr, expected));
}

Lowered<Binding> lower_switch(LoweringContext& context, const Switch& expr, std::span<const Ty> expected)
{
    return joined_binding(lower_switch_join(context, expr, expected));
}

Lowered<std::vector<ValueId>> lower_switch_wires(LoweringContext& context, const Switch& expr,
                                                 std::span<const Ty> expected)
{
    return joined_wires(lower_switch_join(context, expr, expected));
}

namespace
{

Lowered<JoinResults> lower_if_join(LoweringContext& context, const If& expr, std::span<const Ty> expected)
{
    // Lowered first, while the block before the branch is still current. Any rebinding the
    // condition causes is then part of the bindings saved below, and both branches see it.
    Operand condition = lower_operand(context, expr.condition, Timing::uniform);
    const HirBlock* blocks[] = {&expr.then_block, &expr.else_block};
    // The set covers both branches, so a variable assigned in just one still becomes a join
    // parameter. If x is on wire 3 and only the then branch moves it to wire 7, the then edge
    // passes 7 and the else edge passes 3.
    const std::vector<VarId> joined = joined_variables(context, collect_assigned_variables(context, blocks));
    const std::vector<Binding> saved = save_bindings(context, joined);

    // All three are declared up front because the terminators name their targets before those
    // blocks are filled.
    const BlockId then_block = context.function.declare_block();
    const BlockId else_block = context.function.declare_block();
    const BlockId join = context.function.declare_block();
    if (Lowered<void> sealed =
            seal_block(context, mir::Branch{then_block, else_block, {}, {}, std::move(condition)});
        !sealed)
        return base::fail(std::move(sealed).error());

    if (Lowered<void> then_done =
            lower_branch(context, then_block, "then", expr.then_block, expected, join, joined);
        !then_done)
        return base::fail(std::move(then_done).error());
    // The then branch may have bound the joined variables to wires defined in its own blocks,
    // which are not computed when the else branch runs.
    restore_bindings(context, joined, saved);
    if (Lowered<void> else_done =
            lower_branch(context, else_block, "else", expr.else_block, expected, join, joined);
        !else_done)
        return base::fail(std::move(else_done).error());
    // No restore is needed first, since entering the join rebinds every joined variable.
    return enter_join(context, join, expected, joined);
}

Lowered<JoinResults> lower_switch_join(LoweringContext& context, const Switch& expr,
                                       std::span<const Ty> expected)
{
    Operand scrutinee = lower_operand(context, expr.scrutinee, Timing::uniform);
    std::vector<const HirBlock*> blocks;
    for (const SwitchArm& arm : expr.arms)
        blocks.push_back(&arm.body);
    // The default block counts as a branch, so a variable assigned only there is joined too.
    blocks.push_back(&expr.default_block);
    const std::vector<VarId> joined = joined_variables(context, collect_assigned_variables(context, blocks));
    const std::vector<Binding> saved = save_bindings(context, joined);

    std::vector<mir::MirSwitchArm> arms;
    for (const SwitchArm& arm : expr.arms)
        arms.push_back(mir::MirSwitchArm{{}, arm.pattern, context.function.declare_block()});
    const BlockId default_block = context.function.declare_block();
    const BlockId join = context.function.declare_block();
    // A copy, because the terminator takes `arms` by move while the loop below still needs each
    // arm's block.
    const std::vector<mir::MirSwitchArm> targets = arms;
    if (Lowered<void> sealed =
            seal_block(context, mir::Switch{default_block, std::move(arms), {}, std::move(scrutinee)});
        !sealed)
        return base::fail(std::move(sealed).error());

    for (std::size_t i = 0; i < expr.arms.size(); ++i)
    {
        // Every arm starts from the bindings at the dispatch. For the first arm this changes
        // nothing; for later ones it removes the wires of the arm before.
        restore_bindings(context, joined, saved);
        // Named by position, not by pattern: the first arm is arm_0.
        const std::string name = "arm_" + std::to_string(i);
        if (Lowered<void> done =
                lower_branch(context, targets[i].target, name, expr.arms[i].body, expected, join, joined);
            !done)
            return base::fail(std::move(done).error());
    }
    // The default starts from the same bindings as the arms. With no arms it is the sole branch
    // into the join.
    restore_bindings(context, joined, saved);
    if (Lowered<void> done =
            lower_branch(context, default_block, "default", expr.default_block, expected, join, joined);
        !done)
        return base::fail(std::move(done).error());
    return enter_join(context, join, expected, joined);
}

} // namespace

Lowered<void> lower_while(LoweringContext& context, const While& stmt)
{
    const HirBlock* blocks[] = {&stmt.body};
    // The condition runs on every turn and can itself contain an If or Switch that assigns, so its
    // variables go through the header as well.
    const ExprId condition_expr[] = {stmt.condition};
    const std::vector<VarId> joined =
        joined_variables(context, collect_assigned_variables(context, blocks, condition_expr));
    const std::vector<WireSlot> slots = join_params(context, joined);
    // The wires from before the loop, passed on the first entry to the header.
    std::vector<Operand> entry_args = join_wires(context, joined);

    const BlockId header = context.function.declare_block();
    const BlockId body = context.function.declare_block();
    const BlockId exit = context.function.declare_block();
    if (Lowered<void> sealed = seal_with_jump(context, header, std::move(entry_args)); !sealed)
        return sealed;

    switch_to_block(context, header, "while_header");
    // Must come before the condition is lowered, or the condition would test the entry wires on
    // every turn. If i enters on wire 4, gets header parameter 10 and is left on wire 12 by the
    // body, the entry passes 4, the back edge passes 12, and the condition reads 10.
    reseat_variables(context, joined, add_params(context, slots));
    Lowered<Operand> condition = lower_single_value(
        context, stmt.condition, Atom{PrimitiveType::bool_, std::nullopt}, Timing::uniform);
    if (!condition)
        return base::fail(std::move(condition).error());
    // Saved after the condition, so that any rebinding it made is included. These are the bindings
    // at the branch, and so the right ones for the exit.
    const std::vector<Binding> saved = save_bindings(context, joined);
    // Lowering the condition may have opened further blocks, so the branch ends whichever block is
    // current. The back edge still goes to the header, which makes the whole condition run again.
    if (Lowered<void> sealed = seal_block(context, mir::Branch{body, exit, {}, {}, std::move(*condition)});
        !sealed)
        return sealed;

    switch_to_block(context, body, "while_body");
    // The body starts from the bindings the condition left. A statement that fails ends the
    // lowering at once.
    for (const Stmt& inner : stmt.body.stmts)
        if (Lowered<void> lowered = lower_statement(context, inner); !lowered)
            return lowered;
    // Uses the same variable list as the entry edge, so the arguments match the header's
    // parameters in number and order.
    if (Lowered<void> back_edge = seal_with_jump(context, header, join_wires(context, joined)); !back_edge)
        return back_edge;

    // The exit is reached from the condition's branch, not from the end of the body. The body's
    // wires may never have been computed, so the variables return to their bindings at the branch.
    restore_bindings(context, joined, saved);
    // The exit needs no parameters, because that branch is the single edge this lowering makes
    // into it.
    switch_to_block(context, exit, "while_exit");
    return {};
}

} // namespace tarnel::hir::lower
