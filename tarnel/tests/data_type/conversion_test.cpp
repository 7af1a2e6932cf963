// The conversion table of constant vectors, cell by cell: which pairs convert, and the values at the edges
// (saturation at both ends, NaN, integer narrowing that wraps, rounding to nearest with ties to even).

#include "tarnel/src/data_type/conversion.h"
#include "tarnel/src/data_type/element_vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace data_type_conversion_test
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;

// The table compares bits, so a row that expects NaN accepts only this quiet NaN and not some
// other NaN pattern.
constexpr float f32_nan = std::numeric_limits<float>::quiet_NaN();
constexpr double f64_nan = std::numeric_limits<double>::quiet_NaN();
constexpr float f32_inf = std::numeric_limits<float>::infinity();
constexpr double f64_inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();

// The parameter's element type decides the element type of the vector. i64s({1}) therefore holds
// one 64-bit element although the literal 1 is an int, and a row states its source type by the
// helper it calls.
ElementVec bools(std::initializer_list<bool> v)
{
    return ElementVec::from_elements(v);
}
ElementVec i32s(std::initializer_list<std::int32_t> v)
{
    return ElementVec::from_elements(v);
}
ElementVec i64s(std::initializer_list<std::int64_t> v)
{
    return ElementVec::from_elements(v);
}
ElementVec f32s(std::initializer_list<float> v)
{
    return ElementVec::from_elements(v);
}
ElementVec f64s(std::initializer_list<double> v)
{
    return ElementVec::from_elements(v);
}

// One cell of the table: a source vector, the element type to convert to, and the outcome. The
// element type of the source is the "from" side of the pair, so it isn't stored separately.
struct ConversionCase
{
    // Becomes the last part of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    ElementVec source;
    PrimitiveType to;
    // An empty optional means that the pair has no conversion at all. Comparing bits lets a row
    // tell -0.0 from 0.0 and lets NaN match itself, neither of which a floating-point == would do.
    std::optional<ElementVec> expected; // compared bit for bit
};

// Each pair of element types has exactly one row, so further edge values go into the source and
// expected lists of the existing row, at matching positions. In I64ToI32KeepsLowHalf, 4294967297
// is 2^32 + 1 and keeps 1, 2147483648 is 2^31 and wraps to i32_min, and i64_max has a low half of
// all ones, which reads as -1. Float to integer truncates toward zero and then clamps: -3.9 gives
// -3, 3e9 gives i32_max, and NaN gives 0. A tiny -1e-50 narrows to -0.0f and keeps its sign.
const ConversionCase conversion_cases[] = {
    {"UnitToUnitKeepsCount", ElementVec::unit(4), PrimitiveType::unit, ElementVec::unit(4)},
    {"UnitToBool", ElementVec::unit(4), PrimitiveType::bool_, std::nullopt},
    {"UnitToI32", ElementVec::unit(1), PrimitiveType::i32, std::nullopt},
    {"UnitToI64", ElementVec::unit(1), PrimitiveType::i64, std::nullopt},
    {"UnitToF32", ElementVec::unit(1), PrimitiveType::f32, std::nullopt},
    {"UnitToF64", ElementVec::unit(1), PrimitiveType::f64, std::nullopt},

    {"BoolToUnit", bools({true}), PrimitiveType::unit, std::nullopt},
    {"BoolToBool", bools({false, true}), PrimitiveType::bool_, bools({false, true})},
    {"BoolToI32", bools({false, true}), PrimitiveType::i32, i32s({0, 1})},
    {"BoolToI64", bools({false, true}), PrimitiveType::i64, i64s({0, 1})},
    {"BoolToF32", bools({false, true}), PrimitiveType::f32, f32s({0.0f, 1.0f})},
    {"BoolToF64", bools({false, true}), PrimitiveType::f64, f64s({0.0, 1.0})},

    {"I32ToUnit", i32s({1}), PrimitiveType::unit, std::nullopt},
    {"I32ToBool", i32s({1}), PrimitiveType::bool_, std::nullopt},
    {"I32ToI32", i32s({i32_min, -1, i32_max}), PrimitiveType::i32, i32s({i32_min, -1, i32_max})},
    {"I32ToI64SignExtends", i32s({i32_min, -1, i32_max}), PrimitiveType::i64, i64s({i32_min, -1, i32_max})},
    // 16777217 and 16777219 lie halfway between singles: ties go to the even mantissa.
    {"I32ToF32RoundsToNearestEven", i32s({16777217, 16777219, i32_max, i32_min}), PrimitiveType::f32,
     f32s({16777216.0f, 16777220.0f, 2147483648.0f, -2147483648.0f})},
    {"I32ToF64IsExact", i32s({i32_min, 16777217, i32_max}), PrimitiveType::f64,
     f64s({-2147483648.0, 16777217.0, 2147483647.0})},

    {"I64ToUnit", i64s({1}), PrimitiveType::unit, std::nullopt},
    {"I64ToBool", i64s({1}), PrimitiveType::bool_, std::nullopt},
    {"I64ToI32KeepsLowHalf", i64s({4294967297, -1, 2147483648, i64_min, i64_max, -4294967296}),
     PrimitiveType::i32, i32s({1, -1, i32_min, 0, -1, 0})},
    {"I64ToI64", i64s({i64_min, i64_max}), PrimitiveType::i64, i64s({i64_min, i64_max})},
    {"I64ToF32RoundsToNearestEven", i64s({16777217, 16777219, i64_max}), PrimitiveType::f32,
     f32s({16777216.0f, 16777220.0f, 9223372036854775808.0f})},
    {"I64ToF64RoundsToNearestEven", i64s({9007199254740993, 9007199254740995, i64_min}), PrimitiveType::f64,
     f64s({9007199254740992.0, 9007199254740996.0, -9223372036854775808.0})},

    {"F32ToUnit", f32s({1.0f}), PrimitiveType::unit, std::nullopt},
    {"F32ToBool", f32s({1.0f}), PrimitiveType::bool_, std::nullopt},
    // 2147483520 is the largest single below 2^31.
    {"F32ToI32SaturatesAndTruncates",
     f32s({f32_nan, 3.9f, -3.9f, -1.9f, 3e9f, -3e9f, 2147483520.0f, 2147483648.0f, -2147483648.0f, f32_inf,
           -f32_inf, -0.0f}),
     PrimitiveType::i32,
     i32s({0, 3, -3, -1, i32_max, i32_min, 2147483520, i32_max, i32_min, i32_max, i32_min, 0})},
    // 9223371487098961920 is the largest single below 2^63.
    {"F32ToI64SaturatesAndTruncates",
     f32s({f32_nan, 9223371487098961920.0f, 9223372036854775808.0f, -9223372036854775808.0f, -1e19f, -1.5f,
           f32_inf, -f32_inf}),
     PrimitiveType::i64, i64s({0, 9223371487098961920, i64_max, i64_min, i64_min, -1, i64_max, i64_min})},
    {"F32ToF32KeepsBits", f32s({-0.0f, f32_nan, -f32_inf}), PrimitiveType::f32,
     f32s({-0.0f, f32_nan, -f32_inf})},
    {"F32ToF64IsExact", f32s({0.1f, -0.0f, f32_nan, -f32_inf}), PrimitiveType::f64,
     f64s({0.100000001490116119384765625, -0.0, f64_nan, -f64_inf})},

    {"F64ToUnit", f64s({1.0}), PrimitiveType::unit, std::nullopt},
    {"F64ToBool", f64s({1.0}), PrimitiveType::bool_, std::nullopt},
    {"F64ToI32SaturatesAndTruncates", f64s({f64_nan, 2147483647.9, -2147483648.7, 1e300, -1e300, -0.5, 3.9}),
     PrimitiveType::i32, i32s({0, i32_max, i32_min, i32_max, i32_min, 0, 3})},
    // 9223372036854774784 is the largest double below 2^63.
    {"F64ToI64SaturatesAndTruncates",
     f64s({f64_nan, 1e19, -1e19, -1e300, 9223372036854774784.0, 9223372036854775808.0, -3.9, f64_inf}),
     PrimitiveType::i64, i64s({0, i64_max, i64_min, i64_min, 9223372036854774784, i64_max, -3, i64_max})},
    // 3.4028235e38 rounds down to the largest single; 1e300 is beyond the range and becomes infinity.
    {"F64ToF32RoundsToNearest", f64s({0.1, 1e300, -1e300, f64_nan, 3.4028235e38, 1e-50, -1e-50}),
     PrimitiveType::f32,
     f32s({0.1f, f32_inf, -f32_inf, f32_nan, std::numeric_limits<float>::max(), 0.0f, -0.0f})},
    {"F64ToF64KeepsBits", f64s({-0.0, f64_nan, 5e-324}), PrimitiveType::f64, f64s({-0.0, f64_nan, 5e-324})},
};

class ElementVecConvert : public testing::TestWithParam<ConversionCase>
{
};

// Runs once per row. It checks the two ways of asking about a pair against each other,
// has_conversion from the types alone and convert on actual elements, and then checks the
// converted elements.
TEST_P(ElementVecConvert, FollowsTheConversionTable)
{
    const ConversionCase& c = GetParam();
    std::optional<ElementVec> result = c.source.convert(c.to);
    // The type-level answer must agree with what convert does on the same pair; updating only one
    // of the two makes the affected row fail here.
    EXPECT_EQ(tarnel::data_type::has_conversion(c.source.element_type(), c.to), c.expected.has_value());
    // Must be an ASSERT: it leaves the test on a mismatch, so the dereference of c.expected below
    // is reached only when both optionals hold a vector.
    ASSERT_EQ(result.has_value(), c.expected.has_value());
    // Both optionals are empty here, which is the full expected outcome for a pair without a
    // conversion.
    if (!result)
        return;
    // Type and length are checked on their own before the bits, so a failure shows which of the
    // three went wrong; eq alone would only report false.
    EXPECT_EQ(result->element_type(), c.to);
    // Conversion works element by element and never changes the count. For unit vectors, which
    // have no bytes, the count is all there is to preserve.
    EXPECT_EQ(result->size(), c.source.size());
    EXPECT_TRUE(result->eq(*c.expected));
}

// Takes the test name from the row, so a failure reads
// AllPairs/ElementVecConvert.FollowsTheConversionTable/BoolToI32 instead of ending in a bare
// index.
INSTANTIATE_TEST_SUITE_P(AllPairs, ElementVecConvert, testing::ValuesIn(conversion_cases),
                         [](const testing::TestParamInfo<ConversionCase>& info)
                         { return std::string(info.param.name); });

// Guards the table itself. An element type added to all_primitive_types fails here until the table
// has a row for it against every type, in both directions.
TEST(ElementVecConvertTable, EveryPairOfElementTypesHasARow)
{
    for (PrimitiveType from : tarnel::data_type::all_primitive_types)
        for (PrimitiveType to : tarnel::data_type::all_primitive_types)
        {
            int rows = 0;
            // The comparison yields a bool that adds 0 or 1, so rows ends as the number of table
            // rows for this pair.
            for (const ConversionCase& c : conversion_cases)
                rows += c.source.element_type() == from && c.to == to;
            // Zero means a missing cell and two or more a duplicate; both fail. EXPECT keeps the
            // loops running, so one run lists every wrong pair.
            EXPECT_EQ(rows, 1) << "from " << tarnel::data_type::debug_text(from) << " to "
                               << tarnel::data_type::debug_text(to);
        }
}

// An empty source is not the same as a missing conversion: f64 to i32 exists, so the result holds
// a vector of length zero. The comparison with an empty i32 vector also checks that the element
// type changed, since eq tells empty vectors of different types apart.
TEST(ElementVecConvertTable, EmptyVectorsConvertToEmptyVectors)
{
    std::optional<ElementVec> result = ElementVec::zeroed(PrimitiveType::f64, 0).convert(PrimitiveType::i32);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->eq(ElementVec::zeroed(PrimitiveType::i32, 0)));
}

} // namespace data_type_conversion_test
