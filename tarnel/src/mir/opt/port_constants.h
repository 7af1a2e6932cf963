#pragma once
// What the identity and absorber passes share: which applications they look at, which declared constants
// their options allow, and when a constant operand matches one. Build thread only.

#include "tarnel/src/mir/opt/pass.h"
#include "tarnel/src/ops/port_type.h"

#include <optional>

namespace tarnel::mir::opt
{

// An application of a simplifiable kind with one operand per input, at least two of them, and exactly one
// output and one result.
bool is_simplification_candidate(const Apply& apply);

// Present, and allowed by the options when marked as holding only for finite operands or up to the sign
// of a zero.
bool is_usable(const std::optional<ops::PortConstant>& constant, SimplifyOptions options);

// A constant operand whose elements all have the bits of `scalar`, of its element type. An empty constant
// matches nothing, and neither does a NaN scalar.
bool matches(const Operand& operand, const Scalar& scalar);

} // namespace tarnel::mir::opt
