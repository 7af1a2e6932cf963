// The strict reading of a member input id's text.

#include "corvane/src/document/clip/core/member_input_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::document::clip::core
{

namespace
{

constexpr std::size_t member_text_size = 36;
constexpr std::uint8_t not_a_digit = 0xff;

// Only the digits the id's text is written with: an upper-case digit spells a different input id. A table
// rather than comparisons, because the digits of random ids follow no pattern a branch could learn.
constexpr std::array<std::uint8_t, 256> lower_hex_digits = []
{
    std::array<std::uint8_t, 256> digits{};
    digits.fill(not_a_digit);
    for (int c = '0'; c <= '9'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
    return digits;
}();

// Where each byte's two digits start in the hyphenated text.
constexpr std::array<std::uint8_t, 16> digit_offsets = {0,  2,  4,  6,  9,  11, 14, 16,
                                                        19, 21, 24, 26, 28, 30, 32, 34};

} // namespace

std::optional<InstanceId> member_of_input_text(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() != prefix.size() + member_text_size || !text.starts_with(prefix))
        return std::nullopt;
    const char* digits = text.data() + prefix.size();
    const bool hyphens = digits[8] == '-' && digits[13] == '-' && digits[18] == '-' && digits[23] == '-';
    std::array<std::uint8_t, 16> bytes{};
    // Every digit is read before anything is decided, so the loop has no branch on the text.
    std::uint8_t invalid = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const std::uint8_t high = lower_hex_digits[static_cast<unsigned char>(digits[digit_offsets[i]])];
        const std::uint8_t low = lower_hex_digits[static_cast<unsigned char>(digits[digit_offsets[i] + 1])];
        invalid |= static_cast<std::uint8_t>(high | low) & 0xf0;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | (low & 0x0f));
    }
    if (!hyphens || invalid != 0)
        return std::nullopt;
    return InstanceId{base::Uuid(bytes)};
}

std::optional<std::size_t> member_index_of_input_text(std::string_view text, std::string_view prefix,
                                                      std::span<const InstanceId> members) noexcept
{
    const std::optional<InstanceId> member = member_of_input_text(text, prefix);
    if (!member)
        return std::nullopt;
    const auto found = std::find(members.begin(), members.end(), *member);
    if (found == members.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - members.begin());
}

} // namespace corvane::document::clip::core
