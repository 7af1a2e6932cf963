// SipHash against the reference vectors (SipHash-2-4, key 00..0f, messages 00..n-1) and the SipHash-1-3
// value of no input under zero keys that state signatures rely on.

#include "tarnel/src/run/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace run_siphash_test
{

using tarnel::run::ShapeHasher;
using tarnel::run::siphash;

// Entry n is the expected hash of the n-byte message, so the table covers lengths 0 to 19 and
// passes the 8-byte word boundary at 8 and again at 16.
constexpr std::array<std::uint64_t, 20> reference_2_4 = {
    0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
    0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
    0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull, 0x7a5dbbc594ddb9f3ull, 0xf4b32f46226bada7ull,
    0x751e8fbc860ee5fbull, 0x14ea5627c0843d90ull, 0xf723ca908e7af2eeull, 0xa129ca6149be45e5ull,
    0x3f2acc7f57c29bdbull, 0x699ae9f52cbe4794ull, 0x4bc1b3f0968dd39cull, 0xbb6dc91da77961bdull,
};

TEST(SipHash, MatchesReferenceVectorsAcrossWordBoundaries)
{
    // The two words are key bytes 00 to 07 and 08 to 0f read as little-endian.
    const std::uint64_t k0 = 0x0706050403020100ull;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ull;
    std::vector<std::byte> message;
    for (std::size_t length = 0; length < reference_2_4.size(); ++length)
    {
        SCOPED_TRACE(length);
        EXPECT_EQ((siphash<2, 4>(message, k0, k1)), reference_2_4[length]);
        // Appending after the check keeps the message at exactly length bytes: at length 3 it
        // holds 00 01 02.
        message.push_back(static_cast<std::byte>(length));
    }
}

TEST(SipHash, OneThreeOfNoInputUnderZeroKeys)
{
    // The outer parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_EQ((siphash<1, 3>({}, 0, 0)), 0xd1fba762150c532cull);
    EXPECT_EQ(ShapeHasher().finish(), 0xd1fba762150c532cull);
}

TEST(ShapeHasher, WritesLittleEndianWithoutLengthPrefixes)
{
    // The constants are chosen so that their little-endian bytes run from 1 to 14. The 64-bit
    // write starts at byte offset 6 and therefore straddles two hash words.
    ShapeHasher hasher;
    hasher.write_u16(0x0201);
    hasher.write_u32(0x06050403);
    hasher.write_u64(0x0e0d0c0b0a090807ull);
    std::vector<std::byte> bytes;
    for (int i = 1; i <= 14; ++i)
        bytes.push_back(static_cast<std::byte>(i));
    EXPECT_EQ(hasher.finish(), (siphash<1, 3>(bytes, 0, 0)));
    // Rules out a match above that came from both sides ignoring their input.
    EXPECT_NE(hasher.finish(), ShapeHasher().finish());
}

} // namespace run_siphash_test
