// The White_Space trims.

#include "corvane/src/document/whitespace.h"

#include <cstddef>
#include <string_view>

namespace corvane::document
{

namespace
{

bool is_white_space(char32_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

bool is_continuation(unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

// The byte length of the whitespace code point starting at `at`, or 0 when none starts there.
std::size_t white_space_at(std::string_view text, std::size_t at) noexcept
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : 0;
    // Every White_Space code point takes at most three bytes; longer or broken sequences are not whitespace.
    if (length == 0 || at + length > text.size())
        return 0;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1f : lead & 0x0f;
    for (std::size_t i = 1; i < length; ++i)
    {
        if (!is_continuation(byte(at + i)))
            return 0;
        c = c << 6 | (byte(at + i) & 0x3f);
    }
    // An overlong form (0xc0 0xa0 for a space) is not the code point it spells.
    if ((length == 2 && c < 0x80) || (length == 3 && c < 0x800))
        return 0;
    return is_white_space(c) ? length : 0;
}

// The byte length of the whitespace code point ending just before `end`, or 0 when none ends there.
std::size_t white_space_before(std::string_view text, std::size_t end) noexcept
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 3 && is_continuation(static_cast<unsigned char>(text[start])))
        --start;
    std::size_t length = white_space_at(text, start);
    return length == end - start ? length : 0;
}

} // namespace

std::string_view trimmed_whitespace(std::string_view view) noexcept
{
    std::size_t begin = 0;
    while (begin < view.size())
    {
        std::size_t length = white_space_at(view, begin);
        if (length == 0)
            break;
        begin += length;
    }
    std::size_t end = view.size();
    while (end > begin)
    {
        std::size_t length = white_space_before(view, end);
        if (length == 0)
            break;
        end -= length;
    }
    return view.substr(begin, end - begin);
}

std::string tidy_whitespace(std::string text)
{
    const std::string_view kept = trimmed_whitespace(text);
    if (kept.size() == text.size())
        return text;
    return std::string(kept);
}

std::vector<std::string> tidy_whitespace_list(std::vector<std::string> texts)
{
    std::vector<std::string> kept;
    kept.reserve(texts.size());
    for (std::string& text : texts)
    {
        std::string trimmed = tidy_whitespace(std::move(text));
        if (!trimmed.empty())
            kept.push_back(std::move(trimmed));
    }
    return kept;
}

std::optional<std::string> tidy_whitespace_opt(std::optional<std::string> text)
{
    if (!text)
        return std::nullopt;
    std::string trimmed = tidy_whitespace(std::move(*text));
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

} // namespace corvane::document
