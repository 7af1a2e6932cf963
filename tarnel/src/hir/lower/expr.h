#pragma once
// Expression lowering: one HIR expression into instructions on the current block and new values, one per
// wire of its result. Build thread, one function's context.

#include "tarnel/src/hir/lower/context.h"

#include <vector>

namespace tarnel::hir::lower
{

// The expression against the types the surrounding construct expects (already proved by the type checker).
// Fails only when a nested construct's block is refused.
Lowered<Binding> lower_expr(LoweringContext& context, ExprId id, std::span<const Ty> expected);
// One expected type, read in place rather than copied into a list of its own.
inline Lowered<Binding> lower_expr(LoweringContext& context, ExprId id, const Ty& expected)
{
    return lower_expr(context, id, std::span<const Ty>(&expected, 1));
}

} // namespace tarnel::hir::lower
