#pragma once
// Which operator kinds the passes may evaluate, delete or simplify. Pure queries; any thread.

#include "tarnel/src/ops/operator_kind.h"

namespace tarnel::mir::opt
{

// Constant folding may evaluate it: everything but the random source and the stateful engine operators.
bool is_foldable(ops::OperatorKind kind) noexcept;
// An unused application may be deleted: the same set as is_foldable.
bool is_removable(ops::OperatorKind kind) noexcept;
// Identity and absorber rewrites may apply: is_foldable without Latch, Position and TimelineClock.
bool is_simplifiable(ops::OperatorKind kind) noexcept;

} // namespace tarnel::mir::opt
