// The lowering context, block plumbing and join helpers. Build thread only.

#include "tarnel/src/hir/lower/context.h"

#include "base/src/stop.h"
#include "tarnel/src/hir/lower/messages.h"

#include <algorithm>
#include <iterator>

namespace tarnel::hir::lower
{

// Holds the state of lowering one function and turns it into MIR blocks. The constructor sizes the
// variable tables, using storage lent by a scratch where one is passed, and the destructor hands
// that storage back. A block is opened by switch_to_block, filled through emit and defined by
// seal_block; switching again before sealing would drop what was emitted. The join helpers carry
// variables between blocks as flat wire lists: join_params, join_wires and reseat_variables all
// follow the caller's variable order, and that shared order is what pairs arguments with
// parameters.
std::ostream& operator<<(std::ostream& out, const LowerError& error)
{
    if (const LowerError::Type* type = std::get_if<LowerError::Type>(&error.kind))
        return out << "Type(" << type->error << ')';
    return out << "Block(" << std::get<LowerError::Block>(error.kind).error << ')';
}

LoweringContext::LoweringContext(const HirFunction& hir_function, const typecheck::TypeTable& type_table,
                                 const std::map<FunctionId, typecheck::FunctionSignature>& module_signatures,
                                 mir::MirFunction mir_function, ScratchTables* scratch)
    : function(std::move(mir_function)), hir(hir_function), types(type_table), signatures(module_signatures),
      memories(hir_function.memories.size()), scratch_(scratch)
{
    if (scratch_ != nullptr)
    {
        environment = std::move(scratch_->environment);
        variable_names = std::move(scratch_->variable_names);
        walked = std::move(scratch_->walked);
    }
    // The tables must be empty at this point, so that resizing gives each variable an unset entry;
    // a binding left from an earlier function would pass is_bound here.
    environment.resize(hir_function.variables.size());
    variable_names.resize(hir_function.variables.size());
}

LoweringContext::~LoweringContext()
{
    if (scratch_ == nullptr)
        return;
    // Clearing before the move drops this function's bindings but keeps the vector's capacity,
    // which the next function's resize can use.
    environment.clear();
    scratch_->environment = std::move(environment);
    variable_names.clear();
    scratch_->variable_names = std::move(variable_names);
    // The marks go back uncleared: ExprMarks::start moves to a fresh mark, so entries left by
    // earlier walks do not match.
    scratch_->walked = std::move(walked);
}

LoweringScratch::LoweringScratch() noexcept = default;
LoweringScratch::~LoweringScratch() = default;
// A copy starts without tables. They hold nothing but reusable storage, and tables() makes them on
// demand.
LoweringScratch::LoweringScratch(const LoweringScratch&) noexcept {}
// Assignment leaves this object's own tables in place and shares none of the other's.
LoweringScratch& LoweringScratch::operator=(const LoweringScratch&) noexcept
{
    return *this;
}
LoweringScratch::LoweringScratch(LoweringScratch&&) noexcept = default;
LoweringScratch& LoweringScratch::operator=(LoweringScratch&&) noexcept = default;

ScratchTables& LoweringScratch::tables()
{
    if (!tables_)
        tables_ = std::make_unique<ScratchTables>();
    return *tables_;
}

void ExprMarks::start(std::size_t count)
{
    // New entries take the mark in use before the increment below, so they count as unmarked. With
    // current_ at 4, added entries hold 4 and the walk marks with 5. The table never shrinks for a
    // smaller function.
    if (marks_.size() < count)
        marks_.resize(count, current_);
    if (++current_ == 0)
    {
        // After 2^32 walks the marks start over from a table with no mark in it.
        std::fill(marks_.begin(), marks_.end(), 0);
        // Resuming at 1 keeps the new mark apart from the zeros just filled in.
        current_ = 1;
    }
}

const Expr& LoweringContext::expr(ExprId id) const
{
    base::check(id.index() < hir.exprs.size(), messages::unknown_expr);
    return hir.exprs[id.index()];
}

const Variable& LoweringContext::variable(VarId id) const
{
    if (id.index() >= hir.variables.size())
        base::fatal_stopf(messages::index_out_of_bounds, hir.variables.size(), id.index());
    return hir.variables[id.index()];
}

const Binding& LoweringContext::binding(VarId id) const
{
    // is_bound also tests the range, so the index below is within the environment.
    base::check(is_bound(id), messages::undefined_variable);
    return *environment[id.index()];
}

void LoweringContext::bind(VarId id, Binding new_binding)
{
    if (id.index() >= environment.size())
        base::fatal_stopf(messages::index_out_of_bounds, environment.size(), id.index());
    environment[id.index()] = std::move(new_binding);
}

const std::vector<MirMemoryId>& LoweringContext::memory_ids(MemoryId id) const
{
    base::check(id.index() < memories.size(), messages::undefined_memory);
    return memories[id.index()];
}

// Changes only where instructions go. The variable bindings carry over from the previous block, so
// a caller entering a join or a loop header has to reseat them itself.
void switch_to_block(LoweringContext& context, BlockId id, std::string_view base)
{
    CurrentBlock& current = context.current;
    current.id = id;
    current.name = context.function.unique_block_name(base);
    current.params.clear();
    current.instructions.clear();
}

Lowered<void> seal_block(LoweringContext& context, mir::Terminator terminator)
{
    CurrentBlock& current = context.current;
    // The block takes its instructions in one allocation of their size; the current block's list keeps its
    // room for the next block, so that a function's blocks do not each grow a list a few entries at a time.
    std::vector<mir::Instruction> instructions(std::make_move_iterator(current.instructions.begin()),
                                               std::make_move_iterator(current.instructions.end()));
    mir::Block block{std::move(current.params), std::move(instructions), std::move(current.name),
                     std::move(terminator)};
    // The instruction list still holds moved-from entries, and a moved-from string may hold
    // anything, so all three are emptied explicitly.
    current.params.clear();
    current.instructions.clear();
    current.name.clear();
    if (auto defined = context.function.define_block(current.id, std::move(block)); !defined)
        return base::fail(LowerError{LowerError::Block{std::move(defined).error()}});
    return {};
}

Lowered<void> seal_with_jump(LoweringContext& context, BlockId target, std::vector<Operand> args)
{
    return seal_block(context, mir::Jump{target, std::move(args)});
}

// Works on its arguments alone: the current block is untouched, and defining the result is left to
// the caller.
mir::Block block_with_jump(std::string name, std::vector<ValueId> params,
                           std::vector<mir::Instruction> instructions, BlockId target,
                           std::span<const Operand> args)
{
    return mir::Block{std::move(params), std::move(instructions), std::move(name),
                      mir::Jump{target, std::vector<Operand>(args.begin(), args.end())}};
}

void push_call(LoweringContext& context, FunctionId callee, std::vector<Operand> args,
               std::vector<ValueId> results, const Origin& origin, std::optional<StateKey> shared_state)
{
    context.emit(mir::Call{std::nullopt, std::move(args), std::move(results), origin, callee, shared_state});
}

std::vector<Operand> variable_operands(const LoweringContext& context, VarId var)
{
    std::vector<Operand> operands;
    // Edges depend on flatten giving the wires in the order of the variable's wire layout, since
    // join_params builds the parameters from that layout.
    for (ValueId wire : context.binding(var).flatten())
        operands.push_back(Operand::value(wire));
    return operands;
}

void name_wire(LoweringContext& context, VarId var, ValueId wire)
{
    const Variable& variable = context.variable(var);
    if (!variable.name)
        return;
    // A reference into the table, so that the first wire's name is stored for the wires that
    // follow.
    mir::ValueName& name = context.variable_names[var.index()];
    if (name)
        context.function.value(wire).name = name;
    else
        name = context.function.name_value(wire, *variable.name);
}

void name_values(LoweringContext& context, VarId var, std::span<const ValueId> wires)
{
    const Variable& variable = context.variable(var);
    for (ValueId wire : wires)
    {
        name_wire(context, var, wire);
        // The annotation is copied here but not in name_wire, so wires that come through
        // reseat_variables get the name alone.
        if (variable.annotation)
            context.function.value(wire).annotation = *variable.annotation;
    }
}

std::vector<WireSlot> join_params(const LoweringContext& context, std::span<const VarId> vars)
{
    std::vector<WireSlot> slots;
    for (VarId var : vars)
    {
        WireLayout layout = context.variable(var).ty.wire_layout();
        slots.insert(slots.end(), layout.begin(), layout.end());
    }
    return slots;
}

std::vector<Operand> join_wires(const LoweringContext& context, std::span<const VarId> vars)
{
    std::vector<Operand> args;
    for (VarId var : vars)
    {
        std::vector<Operand> wires = variable_operands(context, var);
        args.insert(args.end(), wires.begin(), wires.end());
    }
    return args;
}

void reseat_variables(LoweringContext& context, std::span<const VarId> vars, std::span<const ValueId> wires)
{
    // Cuts the flat list by each variable's layout size. For layouts of 2 and 1 and three wires,
    // the first variable takes wires 0 and 1, the second takes wire 2, and position ends at 3.
    std::size_t position = 0;
    for (VarId var : vars)
    {
        const Variable& variable = context.variable(var);
        const ValueShape shape = value_shape(variable.ty);
        const std::size_t end = position + shape.layout.size();
        // Checked before subspan, whose behaviour is undefined for a range past the end.
        if (end > wires.size())
            base::fatal_stopf(messages::range_out_of_slice, end, wires.size());
        const std::span<const ValueId> share = wires.subspan(position, shape.layout.size());
        for (ValueId wire : share)
            name_wire(context, var, wire);
        context.bind(var, wires_from_flat(shape, share));
        position = end;
    }
    // Wires left over mean that the parameters were made for a different variable list than the
    // one given here.
    if (position != wires.size())
        base::fatal_stopf(messages::reseat_consumes_every_wire, position, wires.size());
}

} // namespace tarnel::hir::lower
