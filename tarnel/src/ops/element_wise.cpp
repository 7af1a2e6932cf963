// The element-wise signature rule and the identity and absorbing constants. Compile side only. The constants
// follow the kernels' numeric rules: integer division by zero gives 0, integer Modulo and Remainder by zero
// give the dividend.

#include "tarnel/src/ops/element_wise.h"

#include "base/src/stop.h"
#include "tarnel/src/ops/messages.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace tarnel::ops
{

namespace
{

using data_type::PrimitiveType;
using data_type::Scalar;

struct InputConstants
{
    std::optional<PortConstant> identity;
    std::optional<PortConstant> absorber;
};

PortConstant plain(Scalar value)
{
    return PortConstant{value, false, false};
}

// Integer only; nothing for the other element types.
std::optional<PortConstant> integer_zero(PrimitiveType element)
{
    if (!data_type::is_integer(element))
        return std::nullopt;
    return plain(Scalar::zero(element));
}

Scalar greatest(PrimitiveType element, std::string_view unsupported) noexcept
{
    switch (element)
    {
    case PrimitiveType::i32:
        return Scalar::i32(std::numeric_limits<std::int32_t>::max());
    case PrimitiveType::i64:
        return Scalar::i64(std::numeric_limits<std::int64_t>::max());
    case PrimitiveType::f32:
        return Scalar::f32(std::numeric_limits<float>::infinity());
    case PrimitiveType::f64:
        return Scalar::f64(std::numeric_limits<double>::infinity());
    case PrimitiveType::unit:
    case PrimitiveType::bool_:
        break;
    }
    base::fatal_stop(unsupported);
}

Scalar least(PrimitiveType element, std::string_view unsupported) noexcept
{
    switch (element)
    {
    case PrimitiveType::i32:
        return Scalar::i32(std::numeric_limits<std::int32_t>::min());
    case PrimitiveType::i64:
        return Scalar::i64(std::numeric_limits<std::int64_t>::min());
    case PrimitiveType::f32:
        return Scalar::f32(-std::numeric_limits<float>::infinity());
    case PrimitiveType::f64:
        return Scalar::f64(-std::numeric_limits<double>::infinity());
    case PrimitiveType::unit:
    case PrimitiveType::bool_:
        break;
    }
    base::fatal_stop(unsupported);
}

// Only the constants the table asks for are computed, so a Bool Div answers its input 0 and stops only at
// input 1, whose identity is a multiplicative one.
InputConstants constants(OperatorKind kind, std::uint64_t input, PrimitiveType element)
{
    const bool is_float = data_type::is_float(element);
    switch (kind)
    {
    case OperatorKind::add:
        // x + 0.0 turns -0.0 into +0.0.
        return {PortConstant{Scalar::zero(element), false, is_float}, std::nullopt};
    case OperatorKind::sub:
        if (input == 1)
            return {plain(Scalar::zero(element)), std::nullopt};
        return {};
    case OperatorKind::mul:
        // 0.0 × NaN is NaN and 0.0 × -1 is -0.0.
        return {plain(Scalar::one(element)), PortConstant{Scalar::zero(element), is_float, is_float}};
    case OperatorKind::div:
        if (input == 1)
            return {plain(Scalar::one(element)), integer_zero(element)};
        return {std::nullopt, integer_zero(element)};
    case OperatorKind::modulo:
    case OperatorKind::remainder:
        if (input == 1)
            return {integer_zero(element), std::nullopt};
        return {std::nullopt, integer_zero(element)};
    case OperatorKind::pow:
        if (input == 1)
            return {plain(Scalar::one(element)), std::nullopt};
        return {std::nullopt, plain(Scalar::one(element))};
    case OperatorKind::min:
        // Min ignores a NaN operand, so +inf is an identity only while no NaN flows.
        return {PortConstant{greatest(element, messages::min_only_supports), is_float, false},
                plain(least(element, messages::min_only_supports))};
    case OperatorKind::max:
        return {PortConstant{least(element, messages::max_only_supports), is_float, false},
                plain(greatest(element, messages::max_only_supports))};
    case OperatorKind::all:
        return {plain(Scalar::boolean(true)), plain(Scalar::boolean(false))};
    case OperatorKind::any:
        return {plain(Scalar::boolean(false)), plain(Scalar::boolean(true))};
    default:
        return {};
    }
}

} // namespace

std::optional<std::uint64_t> fixed_arity(OperatorKind kind) noexcept
{
    switch (kind)
    {
    case OperatorKind::atan2:
    case OperatorKind::div:
    case OperatorKind::modulo:
    case OperatorKind::pow:
    case OperatorKind::remainder:
    case OperatorKind::sub:
        return 2;
    case OperatorKind::clamp:
        return 3;
    default:
        return std::nullopt;
    }
}

bool is_comparison(OperatorKind kind) noexcept
{
    switch (kind)
    {
    case OperatorKind::equal:
    case OperatorKind::not_equal:
    case OperatorKind::less_than:
    case OperatorKind::less_or_equal:
    case OperatorKind::greater_than:
    case OperatorKind::greater_or_equal:
        return true;
    default:
        return false;
    }
}

InputPortType element_wise_input_port(OperatorKind kind, const ElementWiseSignature& signature,
                                      std::uint64_t index)
{
    // The arity is checked before the list, so a three-entry Sub still stops at input 2 with its own text.
    if (const std::optional<std::uint64_t> arity = fixed_arity(kind))
    {
        if (index >= *arity)
            messages::stop_no_input(name(kind), index);
        if (index >= signature.inputs.size())
            messages::stop_with_index(messages::signature_has_no_input_at_index, index);
    }
    else if (index >= signature.inputs.size())
    {
        messages::stop_no_input(name(kind), index);
    }
    const AtomType& atom = signature.inputs[index];
    InputConstants found = constants(kind, index, atom.element);
    return InputPortType{atom, found.identity, found.absorber};
}

PortType element_wise_output_port(OperatorKind kind, const ElementWiseSignature& signature,
                                  std::uint64_t index)
{
    if (index != 0)
        messages::stop_no_output(name(kind), index);
    if (is_comparison(kind))
        return AtomType{PrimitiveType::bool_, signature.output.width, signature.output.timing};
    return signature.output;
}

} // namespace tarnel::ops
