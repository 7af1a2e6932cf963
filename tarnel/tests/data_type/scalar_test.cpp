// Scalars: bitwise equality, typed access and the zero and one constants of each element type.

#include "tarnel/src/data_type/scalar.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace data_type_scalar_test
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;

// Two scalars are equal when both their type and their bits are, whatever the numeric comparison
// of the values would say.
TEST(ScalarEquality, ComparesTypeAndBits)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Scalar a;
        Scalar b;
        bool equal;
    };
    // F32OneAgainstI32WithItsBits pairs 1.0f with the integer that has the same bit pattern,
    // 0x3f800000, so comparing bits without the type would wrongly call them equal.
    const Case cases[] = {
        {"SameNaN", Scalar::f32(nan), Scalar::f32(nan), true},
        {"OtherNaNPayload", Scalar::f32(nan), Scalar::f32(std::bit_cast<float>(0x7fc00001u)), false},
        {"ZeroAndNegativeZero", Scalar::f64(0.0), Scalar::f64(-0.0), false},
        {"SameValueOtherType", Scalar::i32(1), Scalar::i64(1), false},
        {"F32OneAgainstI32WithItsBits", Scalar::f32(1.0f), Scalar::i32(0x3f800000), false},
        {"Units", Scalar::unit(), Scalar::unit(), true},
        {"Bools", Scalar::boolean(true), Scalar::boolean(true), true},
        {"NegativeI32", Scalar::i32(-1), Scalar::i32(-1), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

// The typed getters must match the type the scalar was made with; asking for another type stops
// the process.
TEST(ScalarAccess, ReadsBackTheStoredValue)
{
    EXPECT_EQ(Scalar::i32(-7).as_i32(), -7);
    EXPECT_EQ(Scalar::i64(std::numeric_limits<std::int64_t>::min()).as<std::int64_t>(),
              std::numeric_limits<std::int64_t>::min());
    // -0.0f equals 0.0f under ==, so only the bit pattern shows that the sign was kept.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Scalar::f32(-0.0f).as_f32()), 0x80000000u);
    EXPECT_EQ(Scalar::f64(2.5).as<double>(), 2.5);
    EXPECT_TRUE(Scalar::boolean(true).as_bool());
    // An i32 gives its own 32 bits, without sign extension into higher ones.
    EXPECT_EQ(Scalar::i32(-1).bits(), 0xffffffffu);
    EXPECT_EQ(Scalar::of(0.5f), Scalar::f32(0.5f));
}

// Only the four numeric types have a one. Unit and bool are left out because Scalar::one stops for
// them.
TEST(ScalarConstants, ZeroAndOneOfEachType)
{
    EXPECT_EQ(Scalar::zero(PrimitiveType::unit), Scalar::unit());
    EXPECT_EQ(Scalar::zero(PrimitiveType::bool_), Scalar::boolean(false));
    EXPECT_EQ(Scalar::zero(PrimitiveType::i64), Scalar::i64(0));
    EXPECT_EQ(Scalar::zero(PrimitiveType::f32), Scalar::f32(0.0f));
    EXPECT_EQ(Scalar::one(PrimitiveType::i32), Scalar::i32(1));
    EXPECT_EQ(Scalar::one(PrimitiveType::i64), Scalar::i64(1));
    EXPECT_EQ(Scalar::one(PrimitiveType::f32), Scalar::f32(1.0f));
    EXPECT_EQ(Scalar::one(PrimitiveType::f64), Scalar::f64(1.0));
}

} // namespace data_type_scalar_test
