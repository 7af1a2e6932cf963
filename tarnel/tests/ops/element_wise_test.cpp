// Identity and absorbing constants of the element-wise kinds, with their NaN and signed-zero flags.

#include "tarnel/src/ops/operator.h"
#include "tarnel/tests/ops/port_printing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tarnel::ops
{
namespace ops_element_wise_test
{

using data_type::PrimitiveType;
using data_type::Scalar;
using data_type::Timing;

// Infinity, not the largest finite value, has to be the float identity of Min and Max: with the
// largest finite value, min(+inf, constant) would give that constant instead of the +inf operand.
constexpr float f32_inf = std::numeric_limits<float>::infinity();
constexpr double f64_inf = std::numeric_limits<double>::infinity();

std::optional<PortConstant> plain(Scalar value)
{
    return PortConstant{value, false, false};
}

// The two flags are adjacent bools, NaN first and signed zero second, so a swapped pair still
// compiles. Mul by 0.0 sets both: NaN * 0.0 is NaN rather than 0.0, and -1.0 * 0.0 is -0.0.
std::optional<PortConstant> flagged(Scalar value, bool nan_sensitive, bool signed_zero_sensitive)
{
    return PortConstant{value, nan_sensitive, signed_zero_sensitive};
}

// Every input of element type `element`, `inputs` of them.
template <class Kind> Operator over(PrimitiveType element, std::size_t inputs = 2)
{
    // The one port serves as each input and as the output entry, even for kinds such as Equal
    // whose result is not of the operand type. That does no harm here, since the table reads only
    // the constants.
    const AtomType port{element, std::nullopt, Timing::stream};
    return Operator(Kind{ElementWiseSignature{std::vector<AtomType>(inputs, port), port}});
}

struct ConstantCase
{
    const char* label;
    Operator op;
    // Zero-based position of the constant. Kinds that are not commutative need a row for each
    // side: x - 0.0 is x, but 0.0 - x is not.
    std::uint64_t input;
    // The constant that, on this input, leaves the other operands to decide the result; nullopt
    // expects that none is offered.
    std::optional<PortConstant> identity;
    // The constant that fixes the result by itself, such as false on one input of All.
    std::optional<PortConstant> absorber;
};

TEST(ElementWiseConstants, AnswerTheKindsLaws)
{
    // The sides and element types differ for a reason. Sub's subtrahend is plain where Add is
    // flagged, because -0.0 - 0.0 stays -0.0. A zero dividend absorbs for I32 but not for F64,
    // where 0.0 / 0.0 is NaN. Integer Modulo and Remainder expect 0 as the divisor's identity, so
    // the dividend comes through unchanged.
    const ConstantCase cases[] = {
        // x + 0.0 loses the sign of -0.0; NaN plus zero stays NaN.
        {"Add F32", over<Add>(PrimitiveType::f32, 3), 2, flagged(Scalar::f32(0.0f), false, true),
         std::nullopt},
        {"Add I32", over<Add>(PrimitiveType::i32), 0, plain(Scalar::i32(0)), std::nullopt},
        {"Sub F64 minuend", over<Sub>(PrimitiveType::f64), 0, std::nullopt, std::nullopt},
        {"Sub F64 subtrahend", over<Sub>(PrimitiveType::f64), 1, plain(Scalar::f64(0.0)), std::nullopt},
        {"Mul F32", over<Mul>(PrimitiveType::f32), 1, plain(Scalar::f32(1.0f)),
         flagged(Scalar::f32(0.0f), true, true)},
        {"Mul I32", over<Mul>(PrimitiveType::i32), 0, plain(Scalar::i32(1)), plain(Scalar::i32(0))},
        {"Div I32 dividend", over<Div>(PrimitiveType::i32), 0, std::nullopt, plain(Scalar::i32(0))},
        {"Div I32 divisor", over<Div>(PrimitiveType::i32), 1, plain(Scalar::i32(1)), plain(Scalar::i32(0))},
        {"Div F64 dividend", over<Div>(PrimitiveType::f64), 0, std::nullopt, std::nullopt},
        {"Div F64 divisor", over<Div>(PrimitiveType::f64), 1, plain(Scalar::f64(1.0)), std::nullopt},
        {"Div Bool dividend", over<Div>(PrimitiveType::bool_), 0, std::nullopt, std::nullopt},
        {"Modulo I64 dividend", over<Modulo>(PrimitiveType::i64), 0, std::nullopt, plain(Scalar::i64(0))},
        {"Modulo I64 divisor", over<Modulo>(PrimitiveType::i64), 1, plain(Scalar::i64(0)), std::nullopt},
        {"Modulo F32 divisor", over<Modulo>(PrimitiveType::f32), 1, std::nullopt, std::nullopt},
        {"Remainder I32 dividend", over<Remainder>(PrimitiveType::i32), 0, std::nullopt,
         plain(Scalar::i32(0))},
        {"Remainder I32 divisor", over<Remainder>(PrimitiveType::i32), 1, plain(Scalar::i32(0)),
         std::nullopt},
        {"Remainder F64 dividend", over<Remainder>(PrimitiveType::f64), 0, std::nullopt, std::nullopt},
        {"Pow F32 base", over<Pow>(PrimitiveType::f32), 0, std::nullopt, plain(Scalar::f32(1.0f))},
        {"Pow F32 exponent", over<Pow>(PrimitiveType::f32), 1, plain(Scalar::f32(1.0f)), std::nullopt},
        {"Pow I64 exponent", over<Pow>(PrimitiveType::i64), 1, plain(Scalar::i64(1)), std::nullopt},
        {"Min I32", over<Min>(PrimitiveType::i32), 1,
         plain(Scalar::i32(std::numeric_limits<std::int32_t>::max())),
         plain(Scalar::i32(std::numeric_limits<std::int32_t>::min()))},
        {"Min F64", over<Min>(PrimitiveType::f64), 0, flagged(Scalar::f64(f64_inf), true, false),
         plain(Scalar::f64(-f64_inf))},
        {"Max I64", over<Max>(PrimitiveType::i64), 0,
         plain(Scalar::i64(std::numeric_limits<std::int64_t>::min())),
         plain(Scalar::i64(std::numeric_limits<std::int64_t>::max()))},
        {"Max F32", over<Max>(PrimitiveType::f32, 3), 2, flagged(Scalar::f32(-f32_inf), true, false),
         plain(Scalar::f32(f32_inf))},
        {"All", over<All>(PrimitiveType::bool_, 3), 1, plain(Scalar::boolean(true)),
         plain(Scalar::boolean(false))},
        {"Any", over<Any>(PrimitiveType::bool_), 0, plain(Scalar::boolean(false)),
         plain(Scalar::boolean(true))},
        // Bool constants on an F32 input never match an F32 operand, so they rewrite nothing.
        {"All over F32", over<All>(PrimitiveType::f32), 0, plain(Scalar::boolean(true)),
         plain(Scalar::boolean(false))},
        {"None", over<None>(PrimitiveType::bool_), 0, std::nullopt, std::nullopt},
        {"Atan2", over<Atan2>(PrimitiveType::f32), 1, std::nullopt, std::nullopt},
        {"Clamp", over<Clamp>(PrimitiveType::i32, 3), 2, std::nullopt, std::nullopt},
        {"Equal", over<Equal>(PrimitiveType::f64), 0, std::nullopt, std::nullopt},
        {"LessThan", over<LessThan>(PrimitiveType::i32), 1, std::nullopt, std::nullopt},
    };
    for (const ConstantCase& c : cases)
    {
        // The rows share the same two expectations, so without the label a failure would not tell
        // which row it came from.
        SCOPED_TRACE(c.label);
        const InputPortType port = c.op.input_port(c.input);
        // Comparing whole optionals also catches a constant offered where the row expects nullopt.
        EXPECT_EQ(port.identity, c.identity);
        EXPECT_EQ(port.absorber, c.absorber);
    }
}

// The two entries differ in width and timing on purpose. The operators from `over` have equal
// entries, so a mixed-up index would go unnoticed with them.
TEST(ElementWiseConstants, InputKeepsTheSignatureEntry)
{
    // Each input answers its own entry, not the first one's.
    const ElementWiseSignature signature{{AtomType{PrimitiveType::f32, 4, Timing::stream},
                                          AtomType{PrimitiveType::f32, std::nullopt, Timing::uniform}},
                                         AtomType{PrimitiveType::f32, 4, Timing::stream}};
    const Operator op(Mul{signature});
    EXPECT_EQ(op.input_port(0).port, PortType(signature.inputs[0]));
    EXPECT_EQ(op.input_port(1).port, PortType(signature.inputs[1]));
}

} // namespace ops_element_wise_test
} // namespace tarnel::ops
