// Candidate applications, usable declarations and constant matching for identity and absorber rewrites.

#include "tarnel/src/mir/opt/port_constants.h"

#include "tarnel/src/mir/opt/operator_sets.h"

#include <cmath>

namespace tarnel::mir::opt
{
namespace
{

bool is_nan(const Scalar& scalar)
{
    if (scalar.element_type() == PrimitiveType::f32)
        return std::isnan(scalar.as_f32());
    if (scalar.element_type() == PrimitiveType::f64)
        return std::isnan(scalar.as_f64());
    return false;
}

} // namespace

bool is_simplification_candidate(const Apply& apply)
{
    return is_simplifiable(apply.op.kind()) && apply.operands.size() == apply.op.input_count() &&
           apply.op.output_count() == 1 && apply.results.size() == 1 && apply.operands.size() >= 2;
}

bool is_usable(const std::optional<ops::PortConstant>& constant, SimplifyOptions options)
{
    return constant && (!constant->nan_sensitive || options.assume_finite) &&
           (!constant->signed_zero_sensitive || options.ignore_signed_zero);
}

bool matches(const Operand& operand, const Scalar& scalar)
{
    const Const* constant = operand.as<Const>();
    if (!constant || is_nan(scalar))
        return false;
    // Scalar equality compares element type and bits, so -0.0 does not match 0.0.
    const std::optional<Scalar> uniform = constant->values.is_uniform();
    return uniform && *uniform == scalar;
}

} // namespace tarnel::mir::opt
