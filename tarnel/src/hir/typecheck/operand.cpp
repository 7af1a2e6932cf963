// Checking of operand and place positions: the simple expressions the lowering turns into operands
// without temporaries, and the Var/Project chains that stand for tuple values. Build thread only.

#include "base/src/overloaded.h"
#include "tarnel/src/hir/typecheck/rules.h"

namespace tarnel::hir::typecheck
{
namespace
{

using base::Overloaded;

} // namespace

// Checks an operand against one exact slot, atom and timing together, and hands back its type. The
// visit picks a rule by expression kind; a kind without a lambda of its own ends in
// ComplexOperand. The role matters to the variable case alone, where it decides which variant
// role_mismatch builds; the other kinds have errors of their own.
Checked<Ty> check_operand(CheckContext& context, ExprId id, Atom atom, Timing timing, const OperandRole& role)
{
    const Expr* expr = find_expr(context, id);
    if (expr == nullptr)
        return base::fail(UnknownExpr{id});
    const Ty slot = Ty::atom_type(atom, timing);
    Checked<Ty> result = std::visit(
        Overloaded{
            [&](const Var& e) -> Checked<Ty>
            {
                const Variable* variable = find_variable(context, e.var);
                if (variable == nullptr)
                    return base::fail(UnknownVariable{e.var});
                // atom() is null for a tuple variable, which must be refused before the comparison
                // below dereferences it.
                const Atom* found = variable->ty.atom();
                if (found == nullptr)
                    return base::fail(TupleVariableAsOperand{e.var});
                // Width counts as well as element and timing, and nothing is converted: a uniform
                // f32 variable in a stream f32 slot fails. With role apply_input and index 2 the
                // error is ApplyInputMismatch with input 2.
                if (*found != atom || variable->ty.timing != timing)
                    return base::fail(role_mismatch(role, atom, timing, *found, variable->ty.timing));
                return variable->ty;
            },
            [&](const Literal& e) -> Checked<Ty>
            {
                // A literal takes its timing from the slot, so the one timing to refuse is event.
                if (timing == Timing::event)
                    return base::fail(NotInEventSlot{"A literal", slot});
                if (e.value.element_type() != atom.element)
                    return base::fail(LiteralElementMismatch{atom, e.value.element_type()});
                // A slot of width 4 needs four elements; a single value is not spread over the
                // lanes.
                if (e.value.size() != atom.channel_count())
                    return base::fail(LiteralWidthMismatch{atom.width, e.value.size()});
                return slot;
            },
            [&](const SegmentLength&) -> Checked<Ty>
            {
                // Timing is tested before the atom, so an f32 stream slot is reported as
                // UniformOnlyInStream and not as SegmentLengthMismatch.
                if (timing == Timing::stream)
                    return base::fail(UniformOnlyInStream{"SegmentLength", slot});
                if (timing == Timing::event)
                    return base::fail(UniformOnlyInEvent{"SegmentLength", slot});
                if (atom != i32_atom())
                    return base::fail(SegmentLengthMismatch{slot, "SegmentLength"});
                return Ty::scalar(PrimitiveType::i32, Timing::uniform);
            },
            [&](const SampleRate&) -> Checked<Ty>
            {
                // Unlike SegmentLength, this kind may fill a stream slot: the type returned below
                // carries the slot's timing.
                if (timing == Timing::event)
                    return base::fail(NotInEventSlot{"SampleRate", slot});
                if (atom != Atom{PrimitiveType::f32, std::nullopt})
                    return base::fail(SampleRateMismatch{slot, "SampleRate"});
                return Ty::scalar(PrimitiveType::f32, timing);
            },
            [&](const EmptyEvent& e) -> Checked<Ty>
            {
                // The event's own type must be well formed before it is compared with the slot, so
                // a zero width is reported ahead of a mismatch.
                if (Checked<void> event = check_event_type(e.ty); !event)
                    return pass_on(std::move(event));
                const Atom* found = e.ty.atom();
                // A structured event has no atom and cannot fill an operand slot, even when the
                // timing agrees.
                if (found == nullptr || *found != atom || e.ty.timing != timing)
                    return base::fail(EmptyEventMismatch{slot, e.ty});
                return e.ty;
            },
            [&](const Param& e) -> Checked<Ty>
            {
                auto found = context.module.params->find(e.param);
                // Looked up ahead of the timing tests, so an undeclared parameter is reported as
                // such even in a stream or event slot.
                if (found == context.module.params->end())
                    return base::fail(UndeclaredParameter{e.param});
                if (timing == Timing::stream)
                    return base::fail(UniformOnlyInStream{"A parameter", slot});
                if (timing == Timing::event)
                    return base::fail(UniformOnlyInEvent{"A parameter", slot});
                const PrimitiveType element = found->second.element_type();
                // The slot is compared by channel count rather than by whole atom, and the type
                // returned below keeps the slot's own atom.
                if (atom.element != element || atom.channel_count() != 1)
                    return base::fail(ParameterMismatch{element, slot});
                return Ty::atom_type(atom, Timing::uniform);
            },
            [&](const Project& e) -> Checked<Ty>
            {
                // The projection rules take a list of expected types, so the slot is lent as a
                // list of one. They pass only if the member's type equals it, which is why slot
                // itself is the result.
                Checked<void> member =
                    check_projection(context, e.base, e.index, std::span<const Ty>(&slot, 1));
                if (!member)
                    return pass_on(std::move(member));
                return slot;
            },
            [&](const auto&) -> Checked<Ty> { return base::fail(ComplexOperand{id}); },
        },
        expr->kind);
    // A failed check records nothing for this id; its error is returned as it stands.
    if (result)
        context.types.record(id, *result);
    return result;
}

// Filters by expression kind, then lets check_expr compare against the whole expected type, which
// may be a tuple. An unknown id is reported as ComplexOperand here, not as UnknownExpr.
Checked<void> check_place(CheckContext& context, ExprId id, const Ty& expected)
{
    const Expr* expr = find_expr(context, id);
    if (expr == nullptr || !(expr->as<Var>() || expr->as<EmptyEvent>() || expr->as<Project>()))
        return base::fail(ComplexOperand{id});
    return check_expr(context, id, expected);
}

// Reads the type from the operand itself, for callers with no expected slot. It records nothing
// and, unlike check_operand, has no case for Project, which ends in ComplexOperand.
Checked<OperandType> infer_operand_atom(const CheckContext& context, ExprId id)
{
    const Expr* expr = find_expr(context, id);
    if (expr == nullptr)
        return base::fail(UnknownExpr{id});
    return std::visit(
        Overloaded{
            [&](const Var& e) -> Checked<OperandType>
            {
                const Variable* variable = find_variable(context, e.var);
                if (variable == nullptr)
                    return base::fail(UnknownVariable{e.var});
                const Atom* atom = variable->ty.atom();
                if (atom == nullptr)
                    return base::fail(TupleVariableAsOperand{e.var});
                return OperandType{*atom, variable->ty.timing};
            },
            [](const Literal& e) { return literal_operand_type(e.value); },
            [](const SegmentLength&) -> Checked<OperandType> {
                return OperandType{i32_atom(), Timing::uniform};
            },
            [](const SampleRate&) -> Checked<OperandType> {
                // With no slot to take a timing from the answer is uniform, though check_operand
                // accepts SampleRate in a stream slot too.
                return OperandType{Atom{PrimitiveType::f32, std::nullopt}, Timing::uniform};
            },
            [&](const EmptyEvent& e) -> Checked<OperandType>
            {
                if (Checked<void> event = check_event_type(e.ty); !event)
                    return pass_on(std::move(event));
                const Atom* atom = e.ty.atom();
                if (atom == nullptr)
                    return base::fail(ComplexOperand{id});
                // check_event_type has already established the timing, so it can be written out.
                return OperandType{*atom, Timing::event};
            },
            [&](const Param& e) -> Checked<OperandType>
            {
                auto found = context.module.params->find(e.param);
                if (found == context.module.params->end())
                    return base::fail(UndeclaredParameter{e.param});
                return OperandType{Atom{found->second.element_type(), std::nullopt}, Timing::uniform};
            },
            [&](const auto&) -> Checked<OperandType> { return base::fail(ComplexOperand{id}); },
        },
        expr->kind);
}

// Walks down to the variable and takes one member per Project on the way back. With v a stream of
// ((f32, i32), f32), index 1 of index 0 of v gives (f32, i32) and then i32, still stream. Nothing
// is recorded.
Checked<Ty> place_type(const CheckContext& context, ExprId id)
{
    const Expr* expr = find_expr(context, id);
    if (expr == nullptr)
        return base::fail(UnknownExpr{id});
    if (const Var* var = expr->as<Var>())
    {
        const Variable* variable = find_variable(context, var->var);
        if (variable == nullptr)
            return base::fail(UnknownVariable{var->var});
        return variable->ty;
    }
    const Project* project = expr->as<Project>();
    if (project == nullptr)
        return base::fail(ComplexOperand{id});
    // The base is resolved first, so the error nearest the variable is the one reported.
    Checked<Ty> base_type = place_type(context, project->base);
    if (!base_type)
        return base_type;
    const std::vector<TyShape>* members = base_type->shape.members();
    if (members == nullptr)
        return base::fail(ProjectFromNonTuple{project->index, *base_type});
    if (project->index >= members->size())
        return base::fail(ProjectIndexOutOfRange{project->index, members->size()});
    // A member inherits the timing of the whole tuple. Its shape is copied out because members
    // points into base_type, which dies with this call.
    return Ty{(*members)[project->index], base_type->timing};
}

// Gives the variable at the bottom of a Project chain without checking the indices on the way. The
// result is empty for an unknown id, for another expression kind in the chain, or when the step
// limit runs out.
std::optional<VarId> projection_root(const CheckContext& context, ExprId id)
{
    // Bounded by the arena's size, so a malformed chain that loops back on itself ends.
    for (std::size_t steps = 0; steps <= context.function.exprs.size(); ++steps)
    {
        const Expr* expr = find_expr(context, id);
        if (expr == nullptr)
            return std::nullopt;
        if (const Var* var = expr->as<Var>())
            return var->var;
        const Project* project = expr->as<Project>();
        if (project == nullptr)
            return std::nullopt;
        id = project->base;
    }
    return std::nullopt;
}

} // namespace tarnel::hir::typecheck
