// Function, block and statement lowering. Build thread only.

#include "tarnel/src/hir/lower/function.h"

#include "base/src/overloaded.h"
#include "base/src/stop.h"
#include "tarnel/src/hir/arena_pages.h"
#include "tarnel/src/hir/lower/control.h"
#include "tarnel/src/hir/lower/expr.h"
#include "tarnel/src/hir/lower/messages.h"
#include "tarnel/src/hir/lower/operand.h"
#include "tarnel/src/mir/verify.h"

namespace tarnel::hir::lower
{
namespace
{

using base::Overloaded;

// Gives one port type per wire rather than per output, so the signature matches the flat operand
// list that the final Return carries. An empty list stops the build.
std::vector<mir::PortType> output_types(const std::vector<Ty>& outputs)
{
    std::vector<mir::PortType> types;
    for (const WireSlot& slot : values_shape(outputs).layout)
        types.push_back(slot_port_type(slot));
    base::check(!types.empty(), messages::empty_return);
    return types;
}

// Each parameter becomes as many function inputs as its type has wires, appended parameter by
// parameter. Call lowering flattens its arguments in the same order, so changing one side alone
// would mismatch arguments and inputs.
void lower_inputs(LoweringContext& context)
{
    for (VarId param : context.hir.params)
    {
        const Variable& variable = context.variable(param);
        const ValueShape shape = value_shape(variable.ty);
        std::vector<ValueId> wires;
        for (const WireSlot& slot : shape.layout)
        {
            wires.push_back(context.new_value(slot_port_type(slot)));
            name_wire(context, param, wires.back());
        }
        context.function.inputs.insert(context.function.inputs.end(), wires.begin(), wires.end());
        // Binding regroups the wires by the parameter's shape, so the body can project a tuple
        // parameter's members.
        context.bind(param, wires_from_flat(shape, wires));
    }
}

// Splits each HIR memory into one MIR memory per initial element. The split memories share the one
// name.
void lower_memories(LoweringContext& context)
{
    for (std::size_t m = 0; m < context.hir.memories.size(); ++m)
    {
        const Memory& memory = context.hir.memories[m];
        for (const ElementVec& init : memory.init)
        {
            const MirMemoryId id = context.function.new_memory(init);
            context.function.memory(id).name = memory.name;
            // The position in this list is the wire position: lower_store and the Load lowering
            // both index or walk it in this order.
            context.memories[m].push_back(id);
        }
    }
}

// The wires of a value of several results, in order. An If or a Switch, which may yield hundreds, gives its
// join's parameters as they are.
Lowered<std::vector<ValueId>> lower_flat(LoweringContext& context, ExprId id, std::span<const Ty> types)
{
    const Expr& value = context.expr(id);
    if (const If* branch = value.as<If>())
        return lower_if_wires(context, *branch, types);
    if (const Switch* choice = value.as<Switch>())
        return lower_switch_wires(context, *choice, types);
    // Other kinds go through a binding, which is then flattened into the same wire order.
    Lowered<Binding> lowered = lower_expr(context, id, types);
    if (!lowered)
        return base::fail(std::move(lowered).error());
    return lowered->flatten();
}

// The value is lowered before any of its variables is bound, so it sees only earlier bindings.
Lowered<void> lower_let(LoweringContext& context, const Let& let)
{
    base::check(!let.vars.empty(), messages::let_needs_variable);
    if (let.vars.size() == 1)
    {
        // Nearly every let binds one variable: its type is read in place, and a one-wire value is named
        // without a list of its wires.
        const VarId var = let.vars.front();
        Lowered<Binding> lowered = lower_expr(context, let.value, context.variable(var).ty);
        if (!lowered)
            return base::fail(std::move(lowered).error());
        if (lowered->kind() == Binding::Kind::single)
        {
            const ValueId wire = lowered->wire();
            name_values(context, var, std::span<const ValueId>(&wire, 1));
        }
        else
            name_values(context, var, lowered->flatten());
        // The binding is moved away here, so the wires must have been read and named before this
        // point.
        context.bind(var, std::move(*lowered));
        return {};
    }
    std::vector<Ty> types;
    types.reserve(let.vars.size());
    for (VarId var : let.vars)
        types.push_back(context.variable(var).ty);
    Lowered<std::vector<ValueId>> lowered = lower_flat(context, let.value, types);
    if (!lowered)
        return base::fail(std::move(lowered).error());
    const std::vector<ValueId>& wires = *lowered;
    // Wire m goes to variable m, which relies on each variable of such a let taking exactly one
    // wire: three variables expect three wires.
    for (std::size_t m = 0; m < std::min(wires.size(), let.vars.size()); ++m)
    {
        name_values(context, let.vars[m], std::span<const ValueId>(&wires[m], 1));
        context.bind(let.vars[m], Binding::single(wires[m]));
    }
    return {};
}

// Stores one operand for a plain type and one per leaf for a tuple, addressing the MIR memories
// that lower_memories created for this HIR memory.
Lowered<void> lower_store(LoweringContext& context, const Store& store)
{
    const std::vector<MirMemoryId>& memories = context.memory_ids(store.memory);
    const Ty& ty = context.hir.memories[store.memory.index()].ty;
    // Stops the build instead of reading past the list: asking for index 2 of two memories reports
    // length 2 and index 2.
    auto memory_at = [&](std::size_t k)
    {
        if (k >= memories.size())
            base::fatal_stopf(messages::index_out_of_bounds, memories.size(), k);
        return memories[k];
    };
    // A type that is not a tuple needs no binding: its operand goes straight into the Store, into
    // the first memory.
    if (!ty.shape.is_tuple())
    {
        context.emit(mir::Store{lower_operand(context, store.value, ty.timing), memory_at(0)});
        return {};
    }
    Lowered<Binding> lowered = lower_expr(context, store.value, ty);
    if (!lowered)
        return base::fail(std::move(lowered).error());
    const std::vector<ValueId> wires = lowered->flatten();
    std::vector<Atom> leaves;
    Ty::collect_leaves(ty.shape, leaves);
    // Wires and leaves are paired by position, so their counts must agree before the first Store
    // is emitted.
    if (wires.size() != leaves.size())
        base::fatal_stopf(messages::shaped_leaf_count, wires.size(), leaves.size());
    // The whole value has been lowered by now, so any loads in it come before these stores.
    // Storing a pair built from its own two members swapped therefore reads both old members
    // first.
    for (std::size_t k = 0; k < wires.size(); ++k)
        context.emit(mir::Store{Operand::value(wires[k]), memory_at(k)});
    return {};
}

// Returns no result because lowering plain operands cannot be refused here. The frame is lowered
// before the payload, and an absent payload stays empty in the instruction.
void lower_emit(LoweringContext& context, const EmitEvent& emit)
{
    Operand frame = lower_operand(context, emit.offset, Timing::uniform);
    std::optional<Operand> payload;
    if (emit.payload)
        payload = lower_operand(context, *emit.payload, Timing::uniform);
    context.emit(mir::EmitEvent{std::move(frame), std::move(payload), emit.origin});
}

// An assignment emits no instruction of its own: it rebinds the variable to the new value's wires.
// The value is lowered first, so in x = x + 1 the right side still reads the old binding.
Lowered<void> lower_assign(LoweringContext& context, const Assign& assign)
{
    const Variable& variable = context.variable(assign.var);
    Lowered<Binding> lowered = lower_expr(context, assign.value, variable.ty);
    if (!lowered)
        return base::fail(std::move(lowered).error());
    // Naming has to come before the bind, which moves the binding away.
    name_values(context, assign.var, lowered->flatten());
    context.bind(assign.var, std::move(*lowered));
    return {};
}

} // namespace

// Sets up the context and its tables, then inputs, memories and the entry block, and only then the
// body, whose variables and memories must already be known. The final Return closes whichever
// block is current once the body is lowered.
Lowered<mir::MirFunction> lower_function(const HirFunction& function, const typecheck::TypeTable& types,
                                         const std::map<FunctionId, typecheck::FunctionSignature>& signatures,
                                         ScratchTables* scratch)
{
    LoweringContext context(function, types, signatures,
                            mir::MirFunction(function.name, output_types(function.outputs)), scratch);
    // Nearly every value is a bound variable's, and few expressions add one of their own: the table is
    // reserved so that a large function's values are not moved while they grow, with little room to spare.
    // It is written front to back, and fresh memory touched a small page at a time was much of its cost.
    reserve_prepared(context.function.values, function.variables.size() + function.exprs.size() / 8);
    // A variable's text enters the function's names at most once, shared by all its wires (name_wire).
    std::size_t name_bytes = 0;
    for (const Variable& variable : function.variables)
        if (variable.name)
            name_bytes += variable.name->size();
    context.function.reserve_names(name_bytes);
    // The entry, three blocks per If and one per Switch arm with two more: a function of many branches would
    // otherwise move every block it has declared each time the table grows.
    std::size_t blocks = 1;
    // With one If and one Switch of four arms this counts 1 + 3 + 6 = 10 blocks.
    for (const Expr& expr : function.exprs)
        if (expr.as<If>() != nullptr)
            blocks += 3;
        else if (const Switch* branch = expr.as<Switch>())
            blocks += branch->arms.size() + 2;
    reserve_prepared(context.function.blocks, blocks);
    // Inputs and memories come before the entry block because they only declare values and
    // memories and emit no instruction.
    lower_inputs(context);
    lower_memories(context);
    context.entry = context.function.declare_block();
    switch_to_block(context, context.entry, "entry");

    // The body may end in another block than the entry, since an If, Switch or While opens blocks
    // of its own.
    Lowered<std::vector<Operand>> results = lower_block(context, function.body, function.outputs);
    if (!results)
        return base::fail(std::move(results).error());
    if (Lowered<void> sealed = seal_block(context, mir::Return{std::move(*results)}); !sealed)
        return base::fail(std::move(sealed).error());

    context.function.finish();
    // The entry is recorded before verification, so that verify_step sees the completed function.
    context.function.entry = context.entry;
    mir::verify_step(context.function, "lowering");
    // The function is a member of the context, not a local, so it has to be moved out explicitly.
    return std::move(context.function);
}

// Runs the statements in order and stops at the first failure. The values then become operands in
// order: an atom gives one, a shaped value one per wire, so an atom and a value of three wires
// give four.
Lowered<std::vector<Operand>> lower_block(LoweringContext& context, const HirBlock& block,
                                          std::span<const Ty> expected)
{
    for (const Stmt& stmt : block.stmts)
        if (Lowered<void> lowered = lower_statement(context, stmt); !lowered)
            return base::fail(std::move(lowered).error());
    std::vector<Operand> operands;
    if (block.values.empty())
    {
        // A block without values still yields one operand, a uniform unit constant, so whoever
        // receives the list finds something to carry on.
        operands.push_back(mir::Const{ElementVec::unit(1), Timing::uniform});
        return operands;
    }
    operands.reserve(block.values.size());
    for (std::size_t i = 0; i < std::min(block.values.size(), expected.size()); ++i)
    {
        const Ty& ty = expected[i];
        if (const Atom* atom = ty.atom())
        {
            // Most block values are plain operands (a large If yields hundreds of literals per branch): they
            // go straight into the list.
            if (is_plain_operand(context.expr(block.values[i])))
            {
                operands.push_back(lower_operand(context, block.values[i], ty.timing));
                continue;
            }
            // Anything beyond a plain operand may hold a nested construct, so unlike the case
            // above it can fail and is tested.
            Lowered<Operand> value = lower_single_value(context, block.values[i], *atom, ty.timing);
            if (!value)
                return base::fail(std::move(value).error());
            operands.push_back(std::move(*value));
            continue;
        }
        Lowered<std::vector<Operand>> wires = lower_shaped_value(context, block.values[i], ty);
        if (!wires)
            return wires;
        operands.insert(operands.end(), wires->begin(), wires->end());
    }
    return operands;
}

// Each handler spells out or already has the return type Lowered<void>, because std::visit needs
// the same type from them all.
Lowered<void> lower_statement(LoweringContext& context, const Stmt& stmt)
{
    return std::visit(
        Overloaded{
            [&](const Let& s) { return lower_let(context, s); },
            [&](const Eval& s) -> Lowered<void>
            {
                // Static, so that the type is built once and outlives the view that lower_expr
                // keeps of it.
                static const Ty unit = Ty::scalar(PrimitiveType::unit, Timing::uniform);
                // The resulting binding is dropped; the instructions emitted on the way stay in
                // the block.
                Lowered<Binding> lowered = lower_expr(context, s.expr, unit);
                if (!lowered)
                    return base::fail(std::move(lowered).error());
                return {};
            },
            [&](const Store& s) { return lower_store(context, s); },
            [&](const EmitEvent& s) -> Lowered<void>
            {
                lower_emit(context, s);
                return {};
            },
            [&](const ResetState& s) -> Lowered<void>
            {
                context.emit(mir::ResetState{s.key});
                return {};
            },
            [&](const Assign& s) { return lower_assign(context, s); },
            [&](const While& s) { return lower_while(context, s); },
        },
        stmt.kind);
}

} // namespace tarnel::hir::lower
