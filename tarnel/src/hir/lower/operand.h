#pragma once
// Operand lowering: operand-position expressions into MIR operands, compile-time projections of Var/Project
// chains, and values lowered into a single operand or into their wires. Build thread, one function's context.

#include "tarnel/src/hir/lower/context.h"

#include <cstdint>
#include <vector>

namespace tarnel::hir::lower
{

// An operand-position expression (Var, Literal, SegmentLength, SampleRate, EmptyEvent, Param, Project) as
// one operand of a slot with this timing. Emits nothing.
Operand lower_operand(const LoweringContext& context, ExprId id, Timing timing);
// Member `index` of a Var/Project chain, resolved without any instruction.
Binding lower_projection(const LoweringContext& context, ExprId base, std::uint64_t index);
// Whether the expression lowers to an operand without instructions (the kinds lower_operand takes but
// Project, which needs a tuple binding).
bool is_plain_operand(const Expr& expr);
// Any expression in an atom slot: an operand directly when it is one, else the wire of its lowering.
Lowered<Operand> lower_single_value(LoweringContext& context, ExprId id, Atom atom, Timing timing);
// A tuple or structured-event value as its wires, in layout order.
Lowered<std::vector<Operand>> lower_shaped_value(LoweringContext& context, ExprId id, const Ty& ty);
// The EmptyEvent operand of an event type.
Operand event_operand(const Ty& ty);

} // namespace tarnel::hir::lower
