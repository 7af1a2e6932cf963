#pragma once
// Rules the checker's statement, expression and operand parts share: type validity, structured-event
// fields, multi-value lists, projections and error forwarding. Internal to the type checker; build thread.

#include "tarnel/src/hir/typecheck/typecheck.h"

#include <string_view>

namespace tarnel::hir::typecheck
{

// Passes a failed result's error on to a caller whose result has another value type.
template <class T> base::Unexpected<TypeError> pass_on(base::Result<T, TypeError>&& failed)
{
    return base::fail(std::move(failed).error());
}
inline base::Unexpected<TypeError> pass_on(CheckOutcome&& failed)
{
    return base::fail(std::move(failed).error());
}

inline Checked<void> ok()
{
    return {};
}

// The expression, or null when the id is outside the arena.
const Expr* find_expr(const CheckContext& context, ExprId id);
const Variable* find_variable(const CheckContext& context, VarId id);

// A block's value count; an empty value list counts as one (Unit) value.
std::size_t block_count(const HirBlock& block);

// Event types only: no atom event of width 0, no structured-event field of width 0.
Checked<void> check_valid_type(const Ty& ty);
// A structured event's fields are atoms.
Checked<void> check_no_nested_field(const Ty& ty);
// Every type of an event-typed value: an event type without tuple fields, and valid.
Checked<void> check_event_type(const Ty& ty);
// With two or more values no plain tuple; then event fields and validity of every entry.
Checked<void> check_multi_value_types(std::span<const Ty> types, std::string_view what);
// The type of a literal where none is expected: width absent for one element, else its length.
Checked<OperandType> literal_operand_type(const ElementVec& literal);

// typecheck_expr without a copy of the result types: they stay in the type table alone, where a caller that
// needs them finds them.
Checked<void> check_expr(CheckContext& context, ExprId id, std::span<const Ty> expected);
// One expected type, read in place rather than copied into a list of its own.
inline Checked<void> check_expr(CheckContext& context, ExprId id, const Ty& expected)
{
    return check_expr(context, id, std::span<const Ty>(&expected, 1));
}

// Member `index` of the Var/Project chain `base`, checked against the single expected type; on success the
// member's type is that type.
Checked<void> check_projection(CheckContext& context, ExprId base, std::uint64_t index,
                               std::span<const Ty> expected);

// Types of the shared expected slots, made once.
const Ty& unit_uniform();
const Ty& bool_uniform();
Atom i32_atom();

} // namespace tarnel::hir::typecheck
