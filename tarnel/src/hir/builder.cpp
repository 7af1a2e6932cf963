// HirBuilder: append-only construction of one HIR function. Build thread only.

#include "tarnel/src/hir/builder.h"

#include "tarnel/src/hir/arena_pages.h"

#include <algorithm>

namespace tarnel::hir
{

namespace
{

// A full arena grows fourfold, and to a few hundred nodes at first: a function grows from empty one node at
// a time, and each growth moves every node made so far (doubling moved each node about once more).
template <class Node> void builder_room_for_one(std::vector<Node>& arena)
{
    // Capacity left means nothing moves; only a completely full arena grows.
    if (arena.size() != arena.capacity())
        return;
    // An empty arena has capacity 0 and gets 256; requests then go to 1024 and 4096. Growing here,
    // ahead of the push, keeps the vector from reallocating by itself with a block that was not
    // prepared.
    reserve_prepared(arena, std::max<std::size_t>(256, 4 * arena.capacity()));
}

} // namespace

HirBuilder::HirBuilder(std::string name, std::vector<Ty> outputs)
    : name_(std::move(name)), outputs_(std::move(outputs))
{
}

ExprId HirBuilder::push_expr(Expr expr)
{
    // The id is an index, so it survives the arena moving on growth; a reference into the arena
    // does not. It must be taken before the push, while the size still equals the new element's
    // position.
    const ExprId id(static_cast<ExprId::rep>(exprs_.size()));
    builder_room_for_one(exprs_);
    exprs_.push_back(std::move(expr));
    return id;
}

void HirBuilder::reserve(std::size_t exprs, std::size_t variables, std::size_t body_statements)
{
    // The counts are added to the present sizes, so a later call asks for room beyond what is
    // already there. A total within the current capacity changes nothing.
    reserve_prepared(exprs_, exprs_.size() + exprs);
    reserve_prepared(variables_, variables_.size() + variables);
    reserve_prepared(body_, body_.size() + body_statements);
}

VarId HirBuilder::push_variable(Variable variable)
{
    const VarId id(static_cast<VarId::rep>(variables_.size()));
    builder_room_for_one(variables_);
    variables_.push_back(std::move(variable));
    return id;
}

ExprId HirBuilder::add_param(Ty ty, std::string name)
{
    const VarId var = push_variable(Variable{std::move(name), std::move(ty), std::nullopt, false});
    // Parameters share the variable arena with let-bound variables; this list alone marks which
    // ones they are, in the order they were added.
    params_.push_back(var);
    return push_expr(Var{var});
}

// Shared by the single-value let functions. It makes the variable, then the Let, then the read, so
// the Let is in place before the caller gets an expression that depends on it. `value` must be the
// id of an expression already pushed. Each call makes a new variable, even for a repeated name.
ExprId HirBuilder::bind(std::vector<Stmt>& stmts, Ty ty, std::string name, ExprId value)
{
    const VarId var = push_variable(Variable{std::move(name), std::move(ty), std::nullopt, false});
    stmts.emplace_back(Let{value, {var}});
    return push_expr(Var{var});
}

ExprId HirBuilder::let_named(std::vector<Stmt>& stmts, Ty ty, std::string name, ExprId value)
{
    return bind(stmts, std::move(ty), std::move(name), value);
}

ExprId HirBuilder::let_named_str(std::vector<Stmt>& stmts, Ty ty, std::string_view name, ExprId value)
{
    return bind(stmts, std::move(ty), std::string(name), value);
}

ExprId HirBuilder::let_in_body(Ty ty, ExprId value, std::string_view name)
{
    return bind(body_, std::move(ty), std::string(name), value);
}

ExprId HirBuilder::let_named_in_body(Ty ty, ExprId value, std::string name)
{
    return bind(body_, std::move(ty), std::move(name), value);
}

std::vector<ExprId> HirBuilder::let_many(std::vector<Stmt>& stmts,
                                         std::vector<std::pair<Ty, std::optional<std::string>>> vars,
                                         ExprId value)
{
    // Adds one read expression per variable, in entry order, whether or not the caller uses it.
    const std::vector<VarId> bound = let_many_vars(stmts, std::move(vars), value);
    std::vector<ExprId> reads;
    reads.reserve(bound.size());
    for (VarId var : bound)
        reads.push_back(read(var));
    return reads;
}

std::vector<VarId> HirBuilder::let_many_vars(std::vector<Stmt>& stmts,
                                             std::vector<std::pair<Ty, std::optional<std::string>>> vars,
                                             ExprId value)
{
    std::vector<VarId> bound;
    bound.reserve(vars.size());
    // Made in place: a large construct binds hundreds of results, and each moved Variable costs its type's
    // and name's moves twice over.
    for (auto& [ty, name] : vars)
    {
        // The same id rule as push_variable: with 5 variables present, three entries get ids 5, 6
        // and 7. `ty` and `name` refer into `vars`, so growing the arena leaves them valid.
        bound.push_back(VarId(static_cast<VarId::rep>(variables_.size())));
        builder_room_for_one(variables_);
        variables_.emplace_back(std::move(name), std::move(ty), std::nullopt, false);
    }
    // One Let is appended even when `vars` is empty. `bound` is copied into it, as the caller gets
    // the list too.
    stmts.emplace_back(Let{value, bound});
    return bound;
}

VarId HirBuilder::declare_mutable(std::string name, Ty ty)
{
    // The final true marks the variable mutable; the other variables made by this builder pass
    // false.
    return push_variable(Variable{std::move(name), std::move(ty), std::nullopt, true});
}

MemoryId HirBuilder::add_index_memory(std::int32_t initial, std::string name)
{
    const MemoryId id(static_cast<MemoryId::rep>(memories_.size()));
    // The initial element and the declared type must agree: both are i32, and the timing is
    // uniform.
    memories_.push_back(Memory{{ElementVec::from_scalar(Scalar::i32(initial))},
                               std::move(name),
                               Ty::scalar(PrimitiveType::i32, Timing::uniform)});
    return id;
}

MemoryId HirBuilder::add_flag_memory(std::string name)
{
    const MemoryId id(static_cast<MemoryId::rep>(memories_.size()));
    // Starts as false; the element and the declared type are both bool.
    memories_.push_back(Memory{{ElementVec::from_scalar(Scalar::boolean(false))},
                               std::move(name),
                               Ty::scalar(PrimitiveType::bool_, Timing::uniform)});
    return id;
}

ExprId HirBuilder::param_stream(ParamId param)
{
    // The read must be pushed first, since ToStream refers to it by id. Calling this twice for
    // parameter 3 gives two separate variables, both named "slot_3".
    const ExprId read = push_expr(Param{param});
    const ExprId stream = push_expr(ToStream{read});
    return bind(body_, Ty::scalar(PrimitiveType::f32, Timing::stream), "slot_" + std::to_string(param.value),
                stream);
}

HirFunction HirBuilder::finish(std::vector<ExprId> values) &&
{
    // The arenas move over whole and in order, so ids handed out earlier, including those in
    // `values`, index the same elements in the function. The builder's members are moved from,
    // which is why this needs an rvalue; ids and references should not be used with the builder
    // afterwards.
    HirFunction function;
    function.name = std::move(name_);
    function.variables = std::move(variables_);
    function.params = std::move(params_);
    function.outputs = std::move(outputs_);
    function.memories = std::move(memories_);
    function.exprs = std::move(exprs_);
    function.body = HirBlock{std::move(body_), std::move(values)};
    return function;
}

} // namespace tarnel::hir
