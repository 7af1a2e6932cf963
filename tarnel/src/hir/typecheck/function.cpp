// Checking of functions, blocks and statements. Build thread only.

#include "base/src/overloaded.h"
#include "tarnel/src/hir/typecheck/rules.h"

namespace tarnel::hir::typecheck
{
namespace
{

using base::Overloaded;

// A parameter variable's type, after its existence, event fields and validity.
Checked<Ty> checked_param_type(const HirFunction& function, VarId param)
{
    // The index is tested before the variable is read, since the id comes from the function's
    // parameter list and may not name one of its variables.
    if (param.index() >= function.variables.size())
        return base::fail(UnknownVariable{param});
    const Ty& ty = function.variables[param.index()].ty;
    if (Checked<void> nested = check_no_nested_field(ty); !nested)
        return pass_on(std::move(nested));
    if (Checked<void> valid = check_valid_type(ty); !valid)
        return pass_on(std::move(valid));
    return ty;
}

// The variables' declared types become the expected types of the value, so nothing is inferred
// from the value itself.
Checked<void> check_let(CheckContext& context, const Let& let)
{
    // Without this, an empty let would pass on an empty list of types, which an Apply or a Call
    // with no outputs could satisfy.
    if (let.vars.empty())
        return base::fail(LetCountMismatch{0, 0});
    // Nearly every let binds one variable, whose type is read in place.
    if (let.vars.size() == 1)
    {
        const Variable* variable = find_variable(context, let.vars.front());
        if (variable == nullptr)
            return base::fail(UnknownVariable{let.vars.front()});
        return check_expr(context, let.value, variable->ty);
    }
    // All types are gathered before the value is checked, so an unknown variable is reported ahead
    // of any error in the value. Two variables give a list of two types; a Literal as the value
    // then fails its count with 1 against 2.
    std::vector<Ty> types;
    types.reserve(let.vars.size());
    for (VarId var : let.vars)
    {
        const Variable* variable = find_variable(context, var);
        if (variable == nullptr)
            return base::fail(UnknownVariable{var});
        types.push_back(variable->ty);
    }
    // A value that checks yields exactly the expected types, one per variable.
    return check_expr(context, let.value, types);
}

// The reverse of Load: the memory's declared type decides what may be stored, and the memory must
// be uniform.
Checked<void> check_store(CheckContext& context, const Store& store)
{
    if (store.memory.index() >= context.function.memories.size())
        return base::fail(UnknownMemory{store.memory});
    const Ty& ty = context.function.memories[store.memory.index()].ty;
    if (ty.timing != Timing::uniform)
        return base::fail(MemoryNotUniform{ty.timing});
    // An atom memory takes an operand, which gives the error its store role.
    if (const Atom* atom = ty.atom())
    {
        Checked<Ty> value = check_operand(context, store.value, *atom, Timing::uniform,
                                          OperandRole{OperandRole::Kind::store_value});
        return value ? ok() : pass_on(std::move(value));
    }
    // A tuple memory takes only a variable or a projection. A Tuple expression is refused even if
    // its type would match, so it has to be bound by a let first.
    const Expr* value = find_expr(context, store.value);
    if (value == nullptr || (!value->as<Var>() && !value->as<Project>()))
        return base::fail(ComplexOperand{store.value});
    return check_expr(context, store.value, ty);
}

// The type of an event payload, by its kind; any kind that is not a plain operand is refused.
Checked<Ty> payload_type(CheckContext& context, ExprId id)
{
    // An emit declares no type for its payload, so the type is read from the expression instead of
    // being checked against an expected one.
    const Expr* expr = find_expr(context, id);
    if (expr == nullptr)
        return base::fail(UnknownExpr{id});
    return std::visit(
        Overloaded{
            [&](const Var& v) -> Checked<Ty>
            {
                // The variable's own timing is returned as it is. check_emit then turns away a
                // stream or event variable.
                const Variable* variable = find_variable(context, v.var);
                if (variable == nullptr)
                    return base::fail(UnknownVariable{v.var});
                if (variable->ty.shape.is_tuple())
                    return base::fail(TupleVariableAsOperand{v.var});
                return variable->ty;
            },
            [&](const Literal& l) -> Checked<Ty>
            {
                // With no expected type to guide it, the literal's type is worked out from its
                // value alone.
                Checked<OperandType> type = literal_operand_type(l.value);
                if (!type)
                    return pass_on(std::move(type));
                return Ty::atom_type(type->atom, type->timing);
            },
            [](const SegmentLength&) -> Checked<Ty>
            { return Ty::scalar(PrimitiveType::i32, Timing::uniform); },
            [](const SampleRate&) -> Checked<Ty> { return Ty::scalar(PrimitiveType::f32, Timing::uniform); },
            [&](const EmptyEvent& e) -> Checked<Ty>
            {
                // An empty event fails either way. Checking its type first means that a malformed
                // type is reported before the payload rule.
                if (Checked<void> event = check_event_type(e.ty); !event)
                    return pass_on(std::move(event));
                return base::fail(PayloadNotUniform{e.ty});
            },
            [&](const Param& p) -> Checked<Ty>
            {
                auto found = context.module.params->find(p.param);
                if (found == context.module.params->end())
                    return base::fail(UndeclaredParameter{p.param});
                return Ty::scalar(found->second.element_type(), Timing::uniform);
            },
            [&](const Project& p) -> Checked<Ty>
            {
                // The member's type is looked up first and then given to the projection rule as
                // the expected type, so the rule's other conditions still apply though nothing was
                // expected from outside.
                Checked<Ty> member = place_type(context, id);
                if (!member)
                    return member;
                if (member->shape.is_tuple())
                    return base::fail(TupleVariableAsOperand{projection_root(context, id).value_or(VarId())});
                Checked<void> checked =
                    check_projection(context, p.base, p.index, std::span<const Ty>(&*member, 1));
                if (!checked)
                    return pass_on(std::move(checked));
                return *member;
            },
            [&](const auto&) -> Checked<Ty> { return base::fail(ComplexOperand{id}); },
        },
        expr->kind);
}

// Checks the offset, then the payload if there is one. An emit without a payload needs only a
// uniform i32 offset.
Checked<void> check_emit(CheckContext& context, const EmitEvent& emit)
{
    Checked<Ty> offset = check_operand(context, emit.offset, i32_atom(), Timing::uniform,
                                       OperandRole{OperandRole::Kind::emit_offset});
    if (!offset)
        return pass_on(std::move(offset));
    if (!emit.payload)
        return ok();
    Checked<Ty> payload = payload_type(context, *emit.payload);
    if (!payload)
        return pass_on(std::move(payload));
    // payload_type does not go through check_expr, which normally does the recording, so the
    // payload's type is entered in the table here.
    context.types.record(*emit.payload, *payload);
    if (payload->timing != Timing::uniform)
        return base::fail(PayloadNotUniform{*payload});
    return ok();
}

// An assignment needs a mutable variable and a value of exactly its declared type. The mutability
// test comes first, so the value of a forbidden assignment is not checked.
Checked<void> check_assign(CheckContext& context, const Assign& assign)
{
    const Variable* variable = find_variable(context, assign.var);
    if (variable == nullptr)
        return base::fail(UnknownVariable{assign.var});
    if (!variable->is_mutable)
        return base::fail(AssignToImmutable{assign.var});
    if (Checked<void> nested = check_no_nested_field(variable->ty); !nested)
        return nested;
    return check_expr(context, assign.value, variable->ty);
}

// The condition is an ordinary expression checked as a uniform bool, and the body runs for its
// effects alone.
Checked<void> check_while(CheckContext& context, const While& loop)
{
    if (Checked<void> condition = check_expr(context, loop.condition, bool_uniform()); !condition)
        return condition;
    // A body that ends in a unit value would pass the block check below, so listed values are
    // refused separately.
    if (!loop.body.values.empty())
        return base::fail(WhileBodyYieldsValues{});
    // A block without values counts as one unit value, so the body is checked against a list
    // holding just the uniform unit type.
    return typecheck_block(context, loop.body, std::span<const Ty>(&unit_uniform(), 1));
}

// Sends each statement kind to its check. There is no catch-all handler, so a new kind does not
// compile until it is given one. An Eval must yield unit, which means a result cannot be dropped
// by evaluating it as a statement.
Checked<void> check_statement(CheckContext& context, const Stmt& stmt)
{
    return std::visit(
        Overloaded{
            [&](const Let& s) { return check_let(context, s); },
            [&](const Eval& s) { return check_expr(context, s.expr, unit_uniform()); },
            [&](const Store& s) { return check_store(context, s); },
            [&](const EmitEvent& s) { return check_emit(context, s); },
            [](const ResetState&) { return ok(); },
            [&](const Assign& s) { return check_assign(context, s); },
            [&](const While& s) { return check_while(context, s); },
        },
        stmt.kind);
}

} // namespace

// Parameters are checked here because callers rely on their types. Outputs are copied as declared;
// typecheck_function checks them when the function itself is checked.
Checked<FunctionSignature> collect_signature(const HirFunction& function)
{
    FunctionSignature signature;
    for (VarId param : function.params)
    {
        Checked<Ty> ty = checked_param_type(function, param);
        if (!ty)
            return pass_on(std::move(ty));
        signature.params.push_back(std::move(*ty));
    }
    signature.outputs = function.outputs;
    return signature;
}

// With nothing kept, the context holds the signature of each function present in the module.
Checked<ModuleContext> build_module_context(const HirModule& module)
{
    return build_module_context(module, {});
}

// Collects signatures for checking the functions outside `kept`. A kept function is included only
// if one of those calls it. With functions 0 to 3, 1 and 2 kept, and 0 calling 1, the result holds
// 0, 3 and 1. Calls made by kept functions are not scanned, so the context may lack signatures
// needed to check them.
Checked<ModuleContext> build_module_context(const HirModule& module,
                                            const std::unordered_set<FunctionId>& kept)
{
    ModuleContext context;
    std::vector<FunctionId> callees;
    // In id order, so that the first bad signature is the one a context of every function names.
    for (const auto& [id, slot] : module.functions())
    {
        // An id may have an empty slot, which has no signature to collect.
        if (!slot || kept.contains(id))
            continue;
        Checked<FunctionSignature> signature = collect_signature(*slot);
        if (!signature)
            return pass_on(std::move(signature));
        context.functions.emplace(id, std::move(*signature));
        // With nothing kept, the loop collects every signature anyway, so the scan for calls would
        // be wasted work.
        if (kept.empty())
            continue;
        for (const Expr& expr : slot->exprs)
            if (const Call* call = expr.as<Call>(); call && kept.contains(call->callee))
                callees.push_back(call->callee);
    }
    for (const FunctionId callee : callees)
    {
        // The list gets one entry per call, so a callee used in several places appears more than
        // once; it is collected the first time.
        if (context.functions.contains(callee))
            continue;
        const HirFunction* function = module.function(callee);
        // A kept id with no function behind it is left out. A call to it then fails as an unknown
        // function when its caller is checked.
        if (function == nullptr)
            continue;
        Checked<FunctionSignature> signature = collect_signature(*function);
        if (!signature)
            return pass_on(std::move(signature));
        context.functions.emplace(callee, std::move(*signature));
    }
    // Only the address is stored, so the module must outlive the context.
    context.params = &module.parameters;
    return context;
}

// Checks the signature before the body and returns the types recorded for the body's expressions.
// The module context must already hold the functions that this one calls.
Checked<TypeTable> typecheck_function(const ModuleContext& module, const HirFunction& function)
{
    for (VarId param : function.params)
        if (Checked<Ty> ty = checked_param_type(function, param); !ty)
            return pass_on(std::move(ty));

    // Among several outputs a tuple must be a structured event. A lone (f32, i32) Stream output
    // passes this test, but the same type next to an f32 output does not.
    if (function.outputs.size() >= 2)
        for (const Ty& output : function.outputs)
            if (output.shape.is_tuple() && !output.is_structured_event())
                return base::fail(TupleAmongValues{"function return"});
    for (const Ty& output : function.outputs)
        if (Checked<void> nested = check_no_nested_field(output); !nested)
            return pass_on(std::move(nested));
    // A separate pass after the nested-field one, so a nested field in any output is reported
    // before an invalid type in an earlier output.
    for (const Ty& output : function.outputs)
        if (Checked<void> valid = check_valid_type(output); !valid)
            return pass_on(std::move(valid));

    // The context refers to the module and the function and starts with an empty type table, so
    // nothing recorded for one function reaches the next.
    CheckContext context{module, function, {}};
    context.types.make_room(function.exprs.size());
    if (Checked<void> body = typecheck_block(context, function.body, function.outputs); !body)
        return pass_on(std::move(body));
    // The table is a member of the local context, which a return would copy, so it is moved out
    // explicitly.
    return std::move(context.types);
}

// Checks the statements in order, then the values. Function bodies, loop bodies, if branches and
// switch arms all pass through here, and check_expr calls back into it for nested blocks.
Checked<void> typecheck_block(CheckContext& context, const HirBlock& block, std::span<const Ty> expected)
{
    for (const Stmt& stmt : block.stmts)
        if (Checked<void> checked = check_statement(context, stmt); !checked)
            return checked;

    // A block that lists no values yields one unit value. It fits a single expected unit with no
    // width, whatever the timing; an expected f32 is refused, and so is a list of two types.
    if (block.values.empty())
    {
        if (expected.size() != 1)
            return base::fail(BlockValueCountMismatch{expected.size(), 1});
        const Atom* atom = expected[0].atom();
        if (atom == nullptr || atom->element != PrimitiveType::unit || atom->width)
            return base::fail(BlockYieldsUnit{expected[0]});
        return ok();
    }
    // Makes the indexing of `expected` below valid.
    if (block.values.size() != expected.size())
        return base::fail(BlockValueCountMismatch{expected.size(), block.values.size()});
    // Each value answers for exactly one type, so a call with two outputs cannot fill two places
    // of a block. Its results must be bound by a let and listed separately.
    for (std::size_t i = 0; i < block.values.size(); ++i)
        if (Checked<void> value = check_expr(context, block.values[i], expected[i]); !value)
            return value;
    return ok();
}

} // namespace tarnel::hir::typecheck
