#pragma once
// Control-flow lowering: If and Switch expressions into Branch and Switch terminators with a join block,
// While statements into header, body and exit blocks, with assigned variables carried as block parameters.
// Build thread, one function's context.

#include "tarnel/src/hir/lower/context.h"

#include <set>
#include <vector>

namespace tarnel::hir::lower
{

// Every variable assigned anywhere inside these blocks, at any depth (nested statements and the blocks of
// If and Switch expressions inside any expression), and inside the extra expressions (a loop condition).
std::set<VarId> collect_assigned_variables(LoweringContext& context, std::span<const HirBlock* const> blocks,
                                           std::span<const ExprId> exprs = {});

Lowered<Binding> lower_if(LoweringContext& context, const If& expr, std::span<const Ty> expected);
Lowered<Binding> lower_switch(LoweringContext& context, const Switch& expr, std::span<const Ty> expected);
// The join's result wires alone, in layout order: what a let of several variables takes, one wire each,
// without the binding lower_if and lower_switch would build only for it to be flattened.
Lowered<std::vector<ValueId>> lower_if_wires(LoweringContext& context, const If& expr,
                                             std::span<const Ty> expected);
Lowered<std::vector<ValueId>> lower_switch_wires(LoweringContext& context, const Switch& expr,
                                                 std::span<const Ty> expected);
Lowered<void> lower_while(LoweringContext& context, const While& stmt);

} // namespace tarnel::hir::lower
