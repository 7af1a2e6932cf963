#include "base/src/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <set>

namespace uuid_test
{

TEST(Uuid, FormatsLowerCaseHyphenated)
{
    base::Uuid id(
        {0x67, 0xe5, 0x50, 0x44, 0x10, 0xb1, 0x42, 0x6f, 0x92, 0x47, 0xbb, 0x68, 0x0e, 0x5f, 0xe0, 0xc8});
    EXPECT_EQ(id.to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    EXPECT_EQ(base::Uuid().to_string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(base::Uuid().is_nil());
}

TEST(Uuid, NewV4SetsVersionAndVariantAndDiffers)
{
    std::set<base::Uuid> seen;
    for (int i = 0; i < 64; ++i)
    {
        base::Uuid id = base::Uuid::new_v4();
        EXPECT_EQ(id.version(), 4);
        EXPECT_EQ(id.bytes()[8] & 0xc0, 0x80);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, EqualityAndOrderSeeEveryByte)
{
    const base::Uuid nil;
    for (std::size_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        std::array<std::uint8_t, 16> bytes{};
        bytes[i] = 1;
        const base::Uuid id(bytes);
        EXPECT_FALSE(id == nil);
        EXPECT_TRUE(id == base::Uuid(bytes));
        EXPECT_TRUE(nil < id);
        // Bytes compare unsigned: a byte with its top bit set orders above a low one.
        std::array<std::uint8_t, 16> high{};
        high[i] = 0xff;
        EXPECT_TRUE(id < base::Uuid(high));
        // A later byte never outweighs an earlier one: the order stays the text's order.
        if (i > 0)
        {
            std::array<std::uint8_t, 16> earlier{};
            earlier[i - 1] = 1;
            EXPECT_TRUE(id < base::Uuid(earlier));
            EXPECT_TRUE(base::Uuid(high) < base::Uuid(earlier));
            EXPECT_LT(id.to_string(), base::Uuid(earlier).to_string());
        }
    }
}

// Against the bytes compared one by one as unsigned numbers, in both directions: ids equal up to a position
// (in bytes with and without the top bit), differing there by values around the top bit, and with later
// bytes that would decide the other way; where the bytes at the position are equal the later ones decide.
TEST(Uuid, OrderIsTheUnsignedByteOrder)
{
    const std::array<std::uint8_t, 5> values = {0x00, 0x01, 0x7f, 0x80, 0xff};
    for (std::size_t i = 0; i < 16; ++i)
        for (const std::uint8_t a : values)
            for (const std::uint8_t b : values)
            {
                SCOPED_TRACE(testing::Message()
                             << "position " << i << ": " << int(a) << " against " << int(b));
                std::array<std::uint8_t, 16> x{}, y{};
                for (std::size_t j = 0; j < i; ++j)
                    x[j] = y[j] = static_cast<std::uint8_t>(0x5a + 0x2d * j);
                x[i] = a;
                y[i] = b;
                for (std::size_t j = i + 1; j < 16; ++j)
                {
                    x[j] = a < b ? 0xff : 0x00;
                    y[j] = a < b ? 0x00 : 0xff;
                }
                const std::strong_ordering expected =
                    std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
                EXPECT_EQ(base::Uuid(x) <=> base::Uuid(y), expected);
                EXPECT_EQ(base::Uuid(y) <=> base::Uuid(x), 0 <=> expected);
                EXPECT_EQ(base::Uuid(x) == base::Uuid(y), expected == 0);
                EXPECT_EQ(base::Uuid(x) <=> base::Uuid(x), std::strong_ordering::equal);
            }
}

// Hash maps keyed by ids must not collide ids that differ in one byte: a byte set at any position, to either
// of two values, and the nil id hash apart.
TEST(Uuid, HashSeesEveryByte)
{
    const std::hash<base::Uuid> hash;
    std::set<std::size_t> seen = {hash(base::Uuid())};
    for (std::size_t i = 0; i < 16; ++i)
        for (const std::uint8_t value : {std::uint8_t{0x01}, std::uint8_t{0x5a}})
        {
            SCOPED_TRACE(testing::Message() << "position " << i << ", value " << int(value));
            std::array<std::uint8_t, 16> bytes{};
            bytes[i] = value;
            EXPECT_EQ(hash(base::Uuid(bytes)), hash(base::Uuid(bytes)));
            EXPECT_TRUE(seen.insert(hash(base::Uuid(bytes))).second);
        }
}

} // namespace uuid_test
