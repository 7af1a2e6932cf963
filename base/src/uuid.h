#pragma once
// 16-byte UUID shared by every identifier type. Plain value, any thread; generation reads the operating
// system's random source and so stays off the audio thread.

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace base
{

class Uuid
{
public:
    constexpr Uuid() noexcept = default;
    constexpr explicit Uuid(const std::array<std::uint8_t, 16>& bytes) noexcept : bytes_(bytes) {}

    // A fresh random version-4 UUID; stops the program when the random source fails.
    static Uuid new_v4();

    constexpr const std::array<std::uint8_t, 16>& bytes() const noexcept { return bytes_; }
    constexpr bool is_nil() const noexcept
    {
        for (std::uint8_t b : bytes_)
            if (b != 0)
                return false;
        return true;
    }
    int version() const noexcept { return bytes_[6] >> 4; }

    // 36 lower-case characters, hyphenated 8-4-4-4-12.
    std::string to_string() const;
    void append_to(std::string& out) const;

    // Two word compares: the defaulted byte-array comparison becomes a memcmp call, and ids are compared in
    // every map look-up.
    friend constexpr bool operator==(const Uuid& a, const Uuid& b) noexcept
    {
        const auto x = std::bit_cast<std::array<std::uint64_t, 2>>(a.bytes_);
        const auto y = std::bit_cast<std::array<std::uint64_t, 2>>(b.bytes_);
        return x[0] == y[0] && x[1] == y[1];
    }
    // The order is the bytes' order, so each half is read as a big-endian word.
    friend constexpr std::strong_ordering operator<=>(const Uuid& a, const Uuid& b) noexcept
    {
        const std::array<std::uint64_t, 2> x = a.big_endian_words();
        const std::array<std::uint64_t, 2> y = b.big_endian_words();
        return x[0] != y[0] ? x[0] <=> y[0] : x[1] <=> y[1];
    }

    // The bytes as two big-endian words, read whole: the order's and the hash's view of the id.
    constexpr std::array<std::uint64_t, 2> big_endian_words() const noexcept
    {
        auto words = std::bit_cast<std::array<std::uint64_t, 2>>(bytes_);
        if constexpr (std::endian::native == std::endian::little)
            for (std::uint64_t& word : words)
                word = __builtin_bswap64(word);
        return words;
    }

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace base

template <> struct std::hash<base::Uuid>
{
    std::size_t operator()(const base::Uuid& id) const noexcept
    {
        const std::array<std::uint64_t, 2> words = id.big_endian_words();
        return std::hash<std::uint64_t>{}(words[0] ^ (words[1] * 0x9e3779b97f4a7c15ull));
    }
};
