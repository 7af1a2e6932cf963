// Every stop of the value vocabulary, with its exact message.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/data_type/ty.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace data_type_data_type_death_test
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::data_type::Ty;

// One call that must end the process, with the message it must leave behind.
struct StopCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything and each builds
    // its own operands.
    void (*stop)();
    const char* message;
};

// Used to make length products overflow. With a 64-bit size_t, huge / 2 + 1 is 2^63, and two units
// repeated that often need 2^64, which wraps to 0. Likewise huge / 8 + 1 is 2^61 doubles of eight
// bytes: the element count fits, but the byte count doesn't.
constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();

const StopCase stop_cases[] = {
    {"BroadcastOfTwoElements",
     [] {
         (void)ElementVec::from_elements<std::int32_t>({1, 2}).broadcast(4);
     },
     "assertion `left == right` failed: ElementVec::broadcast requires a length-1 vec\n  left: 2\n right: 1"},
    {"BroadcastOfEmpty", [] { (void)ElementVec::unit(0).broadcast(1); },
     "assertion `left == right` failed: ElementVec::broadcast requires a length-1 vec\n  left: 0\n right: 1"},
    {"RepeatedUnitOverflow", [] { (void)ElementVec::unit(2).repeated(huge / 2 + 1); },
     "ElementVec::repeated length overflow"},
    {"RepeatedElementCountOverflow",
     [] {
         (void)ElementVec::from_elements<bool>({true, false}).repeated(huge);
     },
     "capacity overflow"},
    {"RepeatedByteCountOverflow",
     [] { (void)ElementVec::from_elements<double>({1.0}).repeated(huge / 8 + 1); }, "capacity overflow"},
    {"MultiplicativeIdentityOfUnit", [] { (void)Scalar::one(PrimitiveType::unit); },
     "PrimitiveType has no multiplicative identity"},
    {"MultiplicativeIdentityOfBool", [] { (void)Scalar::one(PrimitiveType::bool_); },
     "PrimitiveType has no multiplicative identity"},
    {"ScalarOfOtherType", [] { (void)Scalar::f32(1.0f).as_i32(); }, "Scalar: expected i32, got f32"},
    {"ElementsOfOtherType", [] { (void)ElementVec::unit(1).elements<bool>(); },
     "ElementVec: expected bool, got ()"},
    {"DataTypeOfTuple", [] { (void)Ty::tuple({}).data_type(); }, "Ty::data_type asked of a tuple type"},
};

// GoogleTest runs suites whose name ends in DeathTest before the others, so keep the suffix.
TEST(DataTypeDeathTest, StopsWithExactMessages)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH runs the call in a child process, so the loop survives each stop and goes
        // on. It matches a regular expression, while the messages hold characters such as
        // parentheses, so the pattern comes from stop_pattern.
        EXPECT_DEATH(c.stop(), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace data_type_data_type_death_test
