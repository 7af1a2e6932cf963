// Operand lowering and compile-time projection. Build thread only.

#include "tarnel/src/hir/lower/operand.h"

#include "base/src/overloaded.h"
#include "base/src/stop.h"
#include "tarnel/src/hir/lower/expr.h"
#include "tarnel/src/hir/lower/messages.h"

namespace tarnel::hir::lower
{
namespace
{

using base::Overloaded;

// Turns HIR expressions into MIR operands. Plain expressions and Var/Project chains become
// operands directly in lower_operand; anything else goes through lower_expr and comes back as
// wires. lower_projection and chain_tuple call each other to walk a chain down to its variable's
// binding and then index outward again. Failures are of two sorts: a broken precondition stops the
// program, while an error from lower_expr is handed back to the caller.
Timing checked_value_timing(Timing timing)
{
    base::check(timing != Timing::event, messages::literal_in_event_slot);
    return timing;
}

// The tuple binding of a Var/Project chain.
Binding chain_tuple(const LoweringContext& context, ExprId id)
{
    const Expr& expr = context.expr(id);
    Binding binding = [&]
    {
        if (const Var* var = expr.as<Var>())
            return context.binding(var->var);
        // Resolves the inner projection first. For member 1 of member 0 of a variable, this call
        // yields member 0, which must itself be a tuple, and the caller then takes its member 1.
        if (const Project* project = expr.as<Project>())
            return lower_projection(context, project->base, project->index);
        base::fatal_stop(messages::projection_chain);
    }();
    base::check(binding.kind() == Binding::Kind::tuple, messages::tuple_for_projection);
    return binding;
}

} // namespace

Operand lower_operand(const LoweringContext& context, ExprId id, Timing timing)
{
    return std::visit(
        Overloaded{
            [&](const Var& e) -> Operand
            {
                const Binding& binding = context.binding(e.var);
                // A tuple or flat binding has no one wire to name, so it cannot stand as a single
                // operand.
                base::check(binding.kind() == Binding::Kind::single, messages::single_binding);
                return Operand::value(binding.wire());
            },
            [&](const Literal& e) -> Operand {
                return mir::Const{e.value, checked_value_timing(timing)};
            },
            [](const SegmentLength&) -> Operand { return mir::SegmentLength{}; },
            [&](const SampleRate&) -> Operand { return mir::SampleRate{checked_value_timing(timing)}; },
            [](const EmptyEvent& e) { return event_operand(e.ty); },
            [](const Param& e) -> Operand { return mir::Param{e.param}; },
            [&](const Project& e) -> Operand
            {
                const Binding member = lower_projection(context, e.base, e.index);
                // A chain may end above a leaf and yield a whole tuple, which does not fit in one
                // operand.
                base::check(member.kind() == Binding::Kind::single, messages::atom_field_projection);
                return Operand::value(member.wire());
            },
            [](const auto&) -> Operand { base::fatal_stop(messages::complex_operand); },
        },
        context.expr(id).kind);
}

Binding lower_projection(const LoweringContext& context, ExprId base, std::uint64_t index)
{
    const Binding tuple = chain_tuple(context, base);
    // Checked first because indexing the vector does not check bounds: with two members, 0 and 1
    // pass and 2 stops.
    base::check(index < tuple.members().size(), messages::projection_bounds);
    return tuple.members()[index];
}

bool is_plain_operand(const Expr& expr)
{
    return expr.as<Var>() || expr.as<Literal>() || expr.as<SegmentLength>() || expr.as<SampleRate>() ||
           expr.as<EmptyEvent>() || expr.as<Param>();
}

Lowered<Operand> lower_single_value(LoweringContext& context, ExprId id, Atom atom, Timing timing)
{
    // Project does not count as plain, so it takes the lower_expr path below; lower_operand would
    // stop if its base were not a Var/Project chain.
    if (is_plain_operand(context.expr(id)))
        return lower_operand(context, id, timing);
    Lowered<Binding> lowered = lower_expr(context, id, Ty::atom_type(atom, timing));
    if (!lowered)
        return base::fail(std::move(lowered).error());
    base::check(lowered->kind() == Binding::Kind::single, messages::single_binding);
    return Operand::value(lowered->wire());
}

Lowered<std::vector<Operand>> lower_shaped_value(LoweringContext& context, ExprId id, const Ty& ty)
{
    // An empty event is typed by its own `ty`, not by the one passed in, and returns before the
    // wire count is compared.
    if (const EmptyEvent* empty = context.expr(id).as<EmptyEvent>())
        return std::vector<Operand>{event_operand(empty->ty)};
    Lowered<Binding> lowered = lower_expr(context, id, ty);
    if (!lowered)
        return base::fail(std::move(lowered).error());
    const std::vector<ValueId> wires = lowered->flatten();
    const std::size_t slots = ty.wire_layout().size();
    // One wire per layout slot, so that operand i belongs to slot i. A non-event tuple of an atom
    // and a pair of atoms needs three.
    if (wires.size() != slots)
        base::fatal_stopf(messages::shaped_leaf_count, wires.size(), slots);
    std::vector<Operand> operands;
    operands.reserve(wires.size());
    for (ValueId wire : wires)
        operands.push_back(Operand::value(wire));
    return operands;
}

Operand event_operand(const Ty& ty)
{
    const WireLayout layout = ty.wire_layout();
    // A structured event fills one slot however many fields it has. A type laid out leaf by leaf
    // passes only with a single leaf.
    base::check(layout.size() == 1, messages::event_one_wire);
    return mir::EmptyEvent{slot_port_type(layout.front())};
}

} // namespace tarnel::hir::lower
