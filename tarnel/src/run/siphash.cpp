// SipHash: compression over 8-byte little-endian words, then the length byte and the finalisation rounds.

#include "tarnel/src/run/siphash.h"

#include "base/src/stop.h"

#include <bit>

namespace tarnel::run
{
namespace
{

// The four working words of the hash. Their additions are unsigned and wrap modulo 2^64, which the
// algorithm counts on.
struct SipState
{
    std::uint64_t v0, v1, v2, v3;

    // The steps form a chain in which each one reads words just changed, so they cannot be
    // reordered without changing every hash.
    void round() noexcept
    {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t word, int rounds) noexcept
    {
        // The word enters v3 before the rounds and v0 after them; both halves are needed for each
        // word.
        v3 ^= word;
        for (int i = 0; i < rounds; ++i)
            round();
        v0 ^= word;
    }
};

// Takes at most 8 bytes, since a larger count would shift by 64 or more. Bytes 01 02 give 0x0201
// on any host, and a count of 0 gives 0.
std::uint64_t load_le(const std::byte* bytes, std::size_t count) noexcept
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return word;
}

} // namespace

template <int CompressionRounds, int FinalRounds>
std::uint64_t siphash(std::span<const std::byte> bytes, std::uint64_t k0, std::uint64_t k1) noexcept
{
    SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
               k1 ^ 0x7465646279746573ull};
    // Rounds down to a multiple of 8: 22 bytes give 16, leaving a tail of 6. The tail never
    // exceeds 7 bytes, which keeps the top byte of the last word free for the length.
    std::size_t whole = bytes.size() & ~std::size_t{7};
    for (std::size_t at = 0; at < whole; at += 8)
        s.compress(load_le(bytes.data() + at, 8), CompressionRounds);
    // The last word carries the message length (mod 256) in its top byte.
    std::uint64_t last = load_le(bytes.data() + whole, bytes.size() - whole) |
                         (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56);
    s.compress(last, CompressionRounds);
    s.v2 ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The template body lives in this source file, so callers elsewhere can link against these two
// instances; another pair of round counts needs its own line here.
template std::uint64_t siphash<1, 3>(std::span<const std::byte>, std::uint64_t, std::uint64_t) noexcept;
template std::uint64_t siphash<2, 4>(std::span<const std::byte>, std::uint64_t, std::uint64_t) noexcept;

void ShapeHasher::write(std::uint64_t value, std::size_t count) noexcept
{
    // Checked before any byte is written, so a shape that is too long stops instead of running
    // past the buffer.
    base::check(length_ + count <= sizeof(bytes_), "a state shape fits the hasher's buffer");
    for (std::size_t i = 0; i < count; ++i)
        bytes_[length_ + i] = static_cast<std::byte>(value >> (8 * i));
    length_ += count;
}

} // namespace tarnel::run
