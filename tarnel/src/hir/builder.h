#pragma once
// HirBuilder: one HIR function under construction. Append-only, so every returned id stays valid; it does
// no checking of its own (the type checker does). Build thread only; owns the function until finish().

#include "tarnel/src/hir/module.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel::hir
{

class HirBuilder
{
public:
    HirBuilder(std::string name, std::vector<Ty> outputs);

    // Appends to the arena; the id is the arena's length before the push.
    ExprId push_expr(Expr expr);
    // Room for this many more expressions, variables and body statements: a caller that knows its function
    // is large spares the arenas from being moved while they grow. Room never written to costs no memory
    // past the 2 MiB page the writes have reached, as a large arena asks for huge pages.
    void reserve(std::size_t exprs, std::size_t variables, std::size_t body_statements = 0);

    // A new immutable parameter variable; returns the Var expression that reads it.
    ExprId add_param(Ty ty, std::string name);

    // Binds `value` to a new immutable variable with a Let appended to `stmts` (the body of a nested block
    // under construction, or the function body); returns the Var expression that reads it.
    ExprId let_named(std::vector<Stmt>& stmts, Ty ty, std::string name, ExprId value);
    ExprId let_named_str(std::vector<Stmt>& stmts, Ty ty, std::string_view name, ExprId value);
    ExprId let_in_body(Ty ty, ExprId value, std::string_view name);
    ExprId let_named_in_body(Ty ty, ExprId value, std::string name);

    // One new variable per entry and one Let binding all of them to the value's results, in order.
    std::vector<ExprId> let_many(std::vector<Stmt>& stmts,
                                 std::vector<std::pair<Ty, std::optional<std::string>>> vars, ExprId value);
    // The same binding without the reads: the caller reads with read() only the variables it uses, so a
    // large binding whose values are mostly left unread adds no expression for them.
    std::vector<VarId> let_many_vars(std::vector<Stmt>& stmts,
                                     std::vector<std::pair<Ty, std::optional<std::string>>> vars,
                                     ExprId value);
    // A new Var expression reading `var`.
    ExprId read(VarId var) { return push_expr(Var{var}); }

    // A mutable variable with no statement: it gets its first value from an Assign.
    VarId declare_mutable(std::string name, Ty ty);

    MemoryId add_index_memory(std::int32_t initial, std::string name);
    MemoryId add_flag_memory(std::string name);

    // The program parameter as an F32 stream, let-bound on the body to "slot_<id>".
    ExprId param_stream(ParamId param);

    // Appends a statement to the function body.
    void push_stmt(Stmt stmt) { body_.push_back(std::move(stmt)); }
    std::vector<Stmt>& body_stmts() noexcept { return body_; }

    const std::vector<Variable>& variables() const noexcept { return variables_; }
    const std::vector<Expr>& exprs() const noexcept { return exprs_; }
    const std::vector<Memory>& memories() const noexcept { return memories_; }
    const std::vector<VarId>& params() const noexcept { return params_; }

    // Moves everything into the function; its body is the statements so far with these result values.
    HirFunction finish(std::vector<ExprId> values) &&;

private:
    VarId push_variable(Variable variable);
    ExprId bind(std::vector<Stmt>& stmts, Ty ty, std::string name, ExprId value);

    std::string name_;
    std::vector<Variable> variables_;
    std::vector<Memory> memories_;
    std::vector<Expr> exprs_;
    std::vector<VarId> params_;
    std::vector<Ty> outputs_;
    std::vector<Stmt> body_;
};

} // namespace tarnel::hir
