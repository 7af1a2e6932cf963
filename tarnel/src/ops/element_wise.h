#pragma once
// The port rule of the element-wise kinds: arity checks, the Bool output of the comparisons, and the
// identity and absorbing constants each input offers the optimiser. Compile side only.

#include "tarnel/src/ops/operator_kind.h"
#include "tarnel/src/ops/port_type.h"

#include <cstdint>
#include <optional>

namespace tarnel::ops
{

// The exact input count of Atan2, Div, Modulo, Pow, Remainder, Sub (2) and Clamp (3); nothing for the
// variadic kinds, which take as many inputs as their signature lists.
std::optional<std::uint64_t> fixed_arity(OperatorKind kind) noexcept;

// Equal, NotEqual, LessThan, LessOrEqual, GreaterThan, GreaterOrEqual.
bool is_comparison(OperatorKind kind) noexcept;

// The signature's input `index` with the kind's constants for its element type. Stops with the kind's
// message past the kind's arity or the signature's length, and when the kind's constant does not exist for
// the element type (a multiplicative one of Unit or Bool, an order end of an unordered type).
InputPortType element_wise_input_port(OperatorKind kind, const ElementWiseSignature& signature,
                                      std::uint64_t index);

// Output 0: the signature's output, Bool for the comparisons. Other indices stop.
PortType element_wise_output_port(OperatorKind kind, const ElementWiseSignature& signature,
                                  std::uint64_t index);

} // namespace tarnel::ops
