#pragma once
// SipHash over little-endian words, with the round counts as parameters: SipHash-1-3 with zero keys hashes
// the shape parameters of processor state signatures. Plain computation; any thread.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnel::run
{

// SipHash-c-d of `bytes` under the key (k0, k1).
template <int CompressionRounds, int FinalRounds>
std::uint64_t siphash(std::span<const std::byte> bytes, std::uint64_t k0, std::uint64_t k1) noexcept;

extern template std::uint64_t siphash<1, 3>(std::span<const std::byte>, std::uint64_t,
                                            std::uint64_t) noexcept;
extern template std::uint64_t siphash<2, 4>(std::span<const std::byte>, std::uint64_t,
                                            std::uint64_t) noexcept;

// Writes values little-endian, with no length prefix, and hashes them with SipHash-1-3 under zero keys.
class ShapeHasher
{
public:
    void write_u16(std::uint16_t value) noexcept { write(value, 2); }
    void write_u32(std::uint32_t value) noexcept { write(value, 4); }
    void write_u64(std::uint64_t value) noexcept { write(value, 8); }

    std::uint64_t finish() const noexcept
    {
        return siphash<1, 3>(std::span<const std::byte>(bytes_, length_), 0, 0);
    }

private:
    void write(std::uint64_t value, std::size_t count) noexcept;

    // The longest shape (ActivityDetector) writes 4 + 8 + 8 + 2 bytes.
    std::byte bytes_[64] = {};
    std::size_t length_ = 0;
};

} // namespace tarnel::run
