// Natural-order keys and their comparison.

#include "backend/src/asset_import/natural_order.h"

#include "corvane/src/document/text_case.h"

#include "base/src/json/utf8.h"

#include <cstddef>
#include <cstdint>

namespace backend::asset_import
{
namespace
{

constexpr char32_t replacement_character = U'\uFFFD';

// The Unicode White_Space property.
bool is_white_space(char32_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool is_digit(char32_t c) noexcept
{
    return c >= U'0' && c <= U'9';
}

// Decodes one character at `i` and moves past it; a malformed byte gives U+FFFD and moves one byte.
char32_t next_character(std::string_view text, std::size_t& i) noexcept
{
    const auto* at = reinterpret_cast<const unsigned char*>(text.data() + i);
    if (*at < 0x80)
    {
        ++i;
        return *at;
    }
    const std::size_t length = base::json::utf8_sequence_length(at, text.size() - i);
    if (length == 0)
    {
        ++i;
        return replacement_character;
    }
    char32_t c = *at & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (at[k] & 0x3F);
    i += length;
    return c;
}

void append_lower_case(std::u32string& key, std::string_view character)
{
    // A character's lower-case form may be several characters ("İ" gives "i" and a combining dot).
    const std::string lower = corvane::document::to_lower_case(character);
    for (std::size_t i = 0; i < lower.size();)
        key.push_back(next_character(lower, i));
}

int sign(std::ptrdiff_t difference) noexcept
{
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

} // namespace

std::u32string natural_key(std::string_view name)
{
    std::u32string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size();)
    {
        const std::size_t begin = i;
        const char32_t c = next_character(name, i);
        if (is_white_space(c))
            continue;
        if (c < 0x80)
            key.push_back(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
        else if (c == replacement_character)
            key.push_back(c);
        else
            append_lower_case(key, name.substr(begin, i - begin));
    }
    return key;
}

int compare_natural_keys(std::u32string_view a, std::u32string_view b) noexcept
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        if (is_digit(a[i]) && is_digit(b[j]))
        {
            if (a[i] == U'0' || b[j] == U'0')
            {
                // Digit by digit while both runs last; where one ends, the characters after it decide.
                for (; i < a.size() && j < b.size() && is_digit(a[i]) && is_digit(b[j]); ++i, ++j)
                    if (a[i] != b[j])
                        return a[i] < b[j] ? -1 : 1;
                continue;
            }
            std::size_t a_end = i;
            std::size_t b_end = j;
            while (a_end < a.size() && is_digit(a[a_end]))
                ++a_end;
            while (b_end < b.size() && is_digit(b[b_end]))
                ++b_end;
            if (a_end - i != b_end - j)
                return a_end - i < b_end - j ? -1 : 1;
            for (; i < a_end; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    return sign(static_cast<std::ptrdiff_t>(a.size() - i) - static_cast<std::ptrdiff_t>(b.size() - j));
}

} // namespace backend::asset_import
