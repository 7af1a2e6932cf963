#pragma once
// The checking-mode type checker: proves a HIR function well formed before it is lowered, leaving the
// result types of every checked expression in a type table. Runs on the build's thread; reads the HIR only.

#include "base/src/result.h"
#include "base/src/stop.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/hir/typecheck/type_error.h"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnel::hir::typecheck
{

// A function's parameter types (of its parameter variables, in order) and output types.
struct FunctionSignature
{
    std::vector<Ty> params;
    std::vector<Ty> outputs;
};

// What every function's check may know of the others, gathered before any is checked.
struct ModuleContext
{
    std::map<FunctionId, FunctionSignature> functions;
    // The module's parameter table, read in place rather than copied (a build's may hold tens of thousands):
    // the context lives no longer than the module it was built from.
    const ParamTable* params = nullptr;
};

// For every ExprId, the result types recorded when it was last checked; nothing for one never reached.
// The lists sit one after another in a few large blocks that never move, so recording one allocates nothing
// of its own and a large function's table is first touched in huge pages.
class TypeTable
{
public:
    TypeTable() = default;
    // The entries point into the blocks: a copy's would still point into the original's.
    TypeTable(const TypeTable&) = delete;
    TypeTable& operator=(const TypeTable&) = delete;
    TypeTable(TypeTable&&) noexcept = default;
    TypeTable& operator=(TypeTable&&) noexcept = default;

    // Empty entries for the first `expressions` ids at once, so that recording them never grows the table,
    // and room for about one type each.
    void make_room(std::size_t expressions);
    void record(ExprId id, std::span<const Ty> types);
    void record(ExprId id, const Ty& type) { record(id, std::span<const Ty>(&type, 1)); }
    // The recorded list; nothing for an id without an entry. It stays valid while the table lives, until
    // the id is recorded again.
    std::optional<std::span<const Ty>> find(ExprId id) const;
    // How many expressions have an entry.
    std::size_t size() const noexcept { return count_; }

private:
    // A list's place in a block; null `begin` for an id without an entry.
    struct Entry
    {
        Ty* begin = nullptr;
        std::size_t length = 0;
    };

    // Room for `length` more types at the end of the last block, opening a larger block when it is full.
    Ty* room_for(std::size_t length);

    std::vector<Entry> entries_;
    // Each block is reserved when opened and never grows past that, so its types never move.
    std::vector<std::vector<Ty>> blocks_;
    std::size_t count_ = 0;
};

// One function's check in progress.
struct CheckContext
{
    const ModuleContext& module;
    const HirFunction& function;
    TypeTable types;
};

// An atom with its timing: an operand's type.
struct OperandType
{
    Atom atom;
    Timing timing;
};

// A check without a value: nothing but its error, held only once one was found. Nearly every one of the
// many per expression passes, and a base::Result<void, TypeError> would build and destroy a TypeError each.
class [[nodiscard]] CheckOutcome
{
public:
    CheckOutcome() = default;
    template <class F>
    CheckOutcome(base::Unexpected<F> failure) : error_(std::in_place, std::move(failure.error))
    {
    }

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    const TypeError& error() const&
    {
        base::check(error_.has_value(), "a check that passed has no error");
        return *error_;
    }
    TypeError&& error() &&
    {
        base::check(error_.has_value(), "a check that passed has no error");
        return std::move(*error_);
    }

private:
    std::optional<TypeError> error_;
};

template <class T> struct CheckedOf
{
    using type = base::Result<T, TypeError>;
};
template <> struct CheckedOf<void>
{
    using type = CheckOutcome;
};
template <class T> using Checked = typename CheckedOf<T>::type;

// The function's signature after checking its parameter types (existence, event fields, validity).
Checked<FunctionSignature> collect_signature(const HirFunction& function);
// Signatures of every defined function and the module's parameter table.
Checked<ModuleContext> build_module_context(const HirModule& module);
// The same for checking every defined function but those in `kept`: of a kept function, only the signature
// of one the others call. A kept function passed its checks when it was first checked and has not changed,
// and a module of thousands of functions of which a few changed spends most of a full context on the rest.
Checked<ModuleContext> build_module_context(const HirModule& module,
                                            const std::unordered_set<FunctionId>& kept);

Checked<TypeTable> typecheck_function(const ModuleContext& module, const HirFunction& function);
Checked<void> typecheck_block(CheckContext& context, const HirBlock& block, std::span<const Ty> expected);
// The result types, equal to `expected` on success, recorded for `id`.
Checked<std::vector<Ty>> typecheck_expr(CheckContext& context, ExprId id, std::span<const Ty> expected);
// Checks an operand-position expression against an atom slot; records and returns its type.
Checked<Ty> check_operand(CheckContext& context, ExprId id, Atom atom, Timing timing,
                          const OperandRole& role);
// Checks a Var, EmptyEvent or Project standing for a tuple or structured-event value; its type is recorded.
Checked<void> check_place(CheckContext& context, ExprId id, const Ty& expected);
// The atom and timing of an operand where no type is expected.
Checked<OperandType> infer_operand_atom(const CheckContext& context, ExprId id);
// The type of a Var or of a Project chain.
Checked<Ty> place_type(const CheckContext& context, ExprId id);
// The variable at the root of a Project chain; nothing when the chain does not end in a Var.
std::optional<VarId> projection_root(const CheckContext& context, ExprId id);

} // namespace tarnel::hir::typecheck
