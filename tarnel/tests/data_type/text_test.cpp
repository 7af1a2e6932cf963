// Text and debug forms of every value-vocabulary type, including the float literal text at its edges.

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/data_type/event_kind.h"
#include "tarnel/src/data_type/float_text.h"
#include "tarnel/src/data_type/port_direction.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace data_type_text_test
{

using namespace tarnel::data_type;

// A scalar with its two printed forms.
struct ScalarTextCase
{
    const char* name;
    Scalar value;
    // The plain value without its type: i32 1 and i64 1 print alike here.
    const char* text;
    // The same text wrapped in the name of the element type, such as F32(0.5). Unit has no value
    // to wrap and prints as the bare name.
    const char* debug;
};

// Floats print the fewest digits that read back as the same value: 0.1 + 0.2 needs all of
// 0.30000000000000004, while 0.1 needs one digit. Magnitudes from 1e-4 up to but not including
// 1e16 print positionally, and whole values there get a trailing .0, so 1e15 is
// 1000000000000000.0. Outside that range an exponent is used, with no plus sign and no added .0,
// as in 1e16 and 9.5e-5. Zero prints as 0.0 and keeps its sign; NaN prints without one.
const ScalarTextCase scalar_text_cases[] = {
    {"Unit", Scalar::unit(), "()", "Unit"},
    {"True", Scalar::boolean(true), "true", "Bool(true)"},
    {"False", Scalar::boolean(false), "false", "Bool(false)"},
    {"I32Negative", Scalar::i32(-3), "-3", "I32(-3)"},
    {"I32Least", Scalar::i32(std::numeric_limits<std::int32_t>::min()), "-2147483648", "I32(-2147483648)"},
    {"I64", Scalar::i64(7), "7", "I64(7)"},
    {"I64Least", Scalar::i64(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808",
     "I64(-9223372036854775808)"},
    {"I64Greatest", Scalar::i64(std::numeric_limits<std::int64_t>::max()), "9223372036854775807",
     "I64(9223372036854775807)"},

    // F32 prints from its own shortest digits, never widened to double.
    {"F32Half", Scalar::f32(0.5f), "0.5", "F32(0.5)"},
    {"F32Tenth", Scalar::f32(0.1f), "0.1", "F32(0.1)"},
    {"F32Whole", Scalar::f32(1.0f), "1.0", "F32(1.0)"},
    {"F32PowerOfTwo", Scalar::f32(16777216.0f), "16777216.0", "F32(16777216.0)"},
    {"F32NegativeZero", Scalar::f32(-0.0f), "-0.0", "F32(-0.0)"},
    {"F32Greatest", Scalar::f32(std::numeric_limits<float>::max()), "3.4028235e38", "F32(3.4028235e38)"},
    {"F32SmallestSubnormal", Scalar::f32(std::numeric_limits<float>::denorm_min()), "1e-45", "F32(1e-45)"},
    {"F32ExponentFromTenToTheSixteen", Scalar::f32(1e16f), "1e16", "F32(1e16)"},
    {"F32PositionalBelowTenToTheSixteen", Scalar::f32(9.999999e15f), "9999999000000000.0",
     "F32(9999999000000000.0)"},
    {"F32PositionalDownToTenToTheMinusFour", Scalar::f32(1e-4f), "0.0001", "F32(0.0001)"},
    {"F32ExponentBelowTenToTheMinusFour", Scalar::f32(9.5e-5f), "9.5e-5", "F32(9.5e-5)"},
    {"F32NaN", Scalar::f32(std::numeric_limits<float>::quiet_NaN()), "NaN", "F32(NaN)"},
    {"F32NegativeNaN", Scalar::f32(-std::numeric_limits<float>::quiet_NaN()), "NaN", "F32(NaN)"},
    {"F32Infinity", Scalar::f32(std::numeric_limits<float>::infinity()), "inf", "F32(inf)"},
    {"F32NegativeInfinity", Scalar::f32(-std::numeric_limits<float>::infinity()), "-inf", "F32(-inf)"},

    {"F64Whole", Scalar::f64(1.0), "1.0", "F64(1.0)"},
    {"F64Zero", Scalar::f64(0.0), "0.0", "F64(0.0)"},
    {"F64NegativeZero", Scalar::f64(-0.0), "-0.0", "F64(-0.0)"},
    {"F64Fraction", Scalar::f64(123.456), "123.456", "F64(123.456)"},
    {"F64RoundTripDigits", Scalar::f64(0.1 + 0.2), "0.30000000000000004", "F64(0.30000000000000004)"},
    {"F64WidenedSingle", Scalar::f64(static_cast<double>(0.1f)), "0.10000000149011612",
     "F64(0.10000000149011612)"},
    {"F64TenToTheFifteen", Scalar::f64(1e15), "1000000000000000.0", "F64(1000000000000000.0)"},
    {"F64PositionalBelowTenToTheSixteen", Scalar::f64(9999999999999998.0), "9999999999999998.0",
     "F64(9999999999999998.0)"},
    {"F64TenToTheSixteen", Scalar::f64(1e16), "1e16", "F64(1e16)"},
    {"F64ExponentWithDigits", Scalar::f64(1.2345678901234568e17), "1.2345678901234568e17",
     "F64(1.2345678901234568e17)"},
    {"F64TenToTheMinusFour", Scalar::f64(0.0001), "0.0001", "F64(0.0001)"},
    {"F64PositionalSmall", Scalar::f64(0.00012), "0.00012", "F64(0.00012)"},
    {"F64TenToTheMinusFive", Scalar::f64(1e-5), "1e-5", "F64(1e-5)"},
    {"F64ExponentNegative", Scalar::f64(-1.5e-5), "-1.5e-5", "F64(-1.5e-5)"},
    {"F64NegativeLarge", Scalar::f64(-2.5e300), "-2.5e300", "F64(-2.5e300)"},
    {"F64Greatest", Scalar::f64(std::numeric_limits<double>::max()), "1.7976931348623157e308",
     "F64(1.7976931348623157e308)"},
    {"F64SmallestSubnormal", Scalar::f64(std::numeric_limits<double>::denorm_min()), "5e-324", "F64(5e-324)"},
    {"F64NaN", Scalar::f64(std::numeric_limits<double>::quiet_NaN()), "NaN", "F64(NaN)"},
    {"F64Infinity", Scalar::f64(std::numeric_limits<double>::infinity()), "inf", "F64(inf)"},
    {"F64NegativeInfinity", Scalar::f64(-std::numeric_limits<double>::infinity()), "-inf", "F64(-inf)"},
};

// Turns each row into its own test, so one wrong form doesn't hide the others.
class ScalarText : public testing::TestWithParam<ScalarTextCase>
{
};

// Both forms are checked for every row, because the debug form must carry the same digits as the
// plain one.
TEST_P(ScalarText, PrintsTextAndDebugForms)
{
    const ScalarTextCase& c = GetParam();
    EXPECT_EQ(text(c.value).str(), c.text);
    EXPECT_EQ(debug_text(c.value).str(), c.debug);
}

// The row name ends the test name, so names must stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(EveryElementType, ScalarText, testing::ValuesIn(scalar_text_cases),
                         [](const testing::TestParamInfo<ScalarTextCase>& info)
                         { return std::string(info.param.name); });

// Calls float_text directly, where the argument type picks the width. The nearest float and the
// nearest double to 0.1 are different numbers, yet both print as 0.1, because each needs only
// enough digits to be told apart from its neighbours of the same width.
TEST(FloatText, MatchesScalarTextForBothWidths)
{
    EXPECT_EQ(float_text(0.1f).str(), "0.1");
    EXPECT_EQ(float_text(0.1).str(), "0.1");
    // Widening keeps the exact value of the float but not its short text: among doubles it takes
    // 17 significant digits to single it out. An f32 printed through double would show this text
    // instead of 0.1.
    EXPECT_EQ(float_text(static_cast<double>(0.1f)).str(), "0.10000000149011612");
}

// A printed form that has already been computed, with the text it must equal.
struct FormCase
{
    const char* name;
    // Owns its characters. The printing functions don't all return the same kind of result, some
    // being converted here and others read through str(), and a std::string holds both.
    std::string text;
    const char* expected;
};

// Covers the forms that don't depend on a numeric value: element types, data types, timings, event
// kinds and port directions. The expected strings are spelled out in full, so any change of
// wording shows up here.
TEST(VocabularyText, PrintsFixedForms)
{
    // Plain and debug forms differ on purpose for the same value: the unit type is () in one and
    // Unit in the other, and a vector is i32<3> in one and Vector(I32, 3) in the style of the
    // other. A vector of one lane still prints its count, bool<1>, so it can't be mistaken for
    // plain bool. Event kinds print with their article, as in "an atom event", ready to stand
    // inside a sentence.
    const FormCase cases[] = {
        {"UnitText", std::string(text(PrimitiveType::unit)), "()"},
        {"BoolText", std::string(text(PrimitiveType::bool_)), "bool"},
        {"I32Text", std::string(text(PrimitiveType::i32)), "i32"},
        {"I64Text", std::string(text(PrimitiveType::i64)), "i64"},
        {"F32Text", std::string(text(PrimitiveType::f32)), "f32"},
        {"F64Text", std::string(text(PrimitiveType::f64)), "f64"},
        {"UnitDebug", std::string(debug_text(PrimitiveType::unit)), "Unit"},
        {"BoolDebug", std::string(debug_text(PrimitiveType::bool_)), "Bool"},
        {"I32Debug", std::string(debug_text(PrimitiveType::i32)), "I32"},
        {"I64Debug", std::string(debug_text(PrimitiveType::i64)), "I64"},
        {"F32Debug", std::string(debug_text(PrimitiveType::f32)), "F32"},
        {"F64Debug", std::string(debug_text(PrimitiveType::f64)), "F64"},
        {"CastPair", pair_debug_text(PrimitiveType::i64, PrimitiveType::bool_).str(), "(I64, Bool)"},
        {"PrimitiveText", text(DataType::primitive(PrimitiveType::f64)).str(), "f64"},
        {"PrimitiveDebug", debug_text(DataType::primitive(PrimitiveType::f32)).str(), "Primitive(F32)"},
        {"VectorText", text(DataType::vector(PrimitiveType::i32, 3)).str(), "i32<3>"},
        {"VectorDebug", debug_text(DataType::vector(PrimitiveType::f32, 2)).str(), "Vector(F32, 2)"},
        {"OneLaneVectorText", text(DataType::vector(PrimitiveType::bool_, 1)).str(), "bool<1>"},
        {"WidestVectorText", text(DataType::vector(PrimitiveType::unit, 65535)).str(), "()<65535>"},
        {"WidestVectorDebug", debug_text(DataType::vector(PrimitiveType::unit, 65535)).str(),
         "Vector(Unit, 65535)"},
        {"UniformDebug", std::string(debug_text(Timing::uniform)), "Uniform"},
        {"StreamDebug", std::string(debug_text(Timing::stream)), "Stream"},
        {"EventDebug", std::string(debug_text(Timing::event)), "Event"},
        {"AtomText", std::string(text(EventKind::atom)), "an atom event"},
        {"StructuredText", std::string(text(EventKind::structured)), "a structured event"},
        {"AtomDebug", std::string(debug_text(EventKind::atom)), "Atom"},
        {"StructuredDebug", std::string(debug_text(EventKind::structured)), "Structured"},
        {"InputText", std::string(text(PortDirection::input)), "input"},
        {"OutputText", std::string(text(PortDirection::output)), "output"},
        {"InputDebug", std::string(debug_text(PortDirection::input)), "Input"},
        {"OutputDebug", std::string(debug_text(PortDirection::output)), "Output"},
    };
    // All rows run in a single test. The trace names the row, and EXPECT lets the later rows run
    // after a failure.
    for (const FormCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(c.text, c.expected);
    }
}

} // namespace data_type_text_test
