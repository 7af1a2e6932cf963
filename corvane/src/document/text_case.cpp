// Title case and the character tests beneath it, through ICU.

#include "corvane/src/document/text_case.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::document
{

namespace
{

// One decoded code point and its bytes; invalid UTF-8 decodes to a negative value.
struct CodePoint
{
    // Negative for invalid bytes, so the tests below check the sign before casting to char32_t.
    UChar32 c;
    // Byte offsets into the text, end exclusive, so that words can be cut from the original bytes.
    std::size_t begin;
    std::size_t end;
};

std::vector<CodePoint> decode(std::string_view text)
{
    std::vector<CodePoint> points;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length)
    {
        const std::int32_t begin = at;
        UChar32 c = 0;
        // Moves past at least one byte even when the sequence is invalid, so the loop ends and bad
        // bytes become points of their own.
        U8_NEXT(bytes, at, length, c);
        points.push_back(CodePoint{c, static_cast<std::size_t>(begin), static_cast<std::size_t>(at)});
    }
    return points;
}

bool letter_or_digit(UChar32 c) noexcept
{
    return c >= 0 && is_letter_or_digit(static_cast<char32_t>(c));
}
bool lower(UChar32 c) noexcept
{
    return c >= 0 && is_lower_case(static_cast<char32_t>(c));
}
bool upper(UChar32 c) noexcept
{
    return c >= 0 && is_upper_case(static_cast<char32_t>(c));
}

// Maps the string as a whole through UTF-16, so the result may differ in length: "ß" in upper case
// is "SS". The root locale keeps the outcome the same whatever the user's language; Turkish rules
// would treat "i" differently.
std::string mapped(std::string_view text, bool to_upper)
{
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (to_upper)
        unicode.toUpper(icu::Locale::getRoot());
    else
        unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// The case seen last that decides the next boundary; a digit keeps the one before it.
enum class WordMode
{
    // No cased letter has been seen yet in the current word.
    boundary,
    lower,
    upper,
};

// Appends the words of one run of letters and digits, as byte ranges of the text.
void split_run(const std::vector<CodePoint>& points, std::size_t first, std::size_t last,
               std::vector<std::pair<std::size_t, std::size_t>>& words)
{
    // The run must hold at least one point, as its first is read at once.
    std::size_t word_begin = points[first].begin;
    WordMode mode = WordMode::boundary;
    for (std::size_t i = first; i < last; ++i)
    {
        const UChar32 c = points[i].c;
        // The last point closes the open word, which also keeps the look at the next point inside
        // the run.
        if (i + 1 == last)
        {
            words.emplace_back(word_begin, points[i].end);
            return;
        }
        const UChar32 next = points[i + 1].c;
        // An uncased point such as a digit passes the mode on, so "ab1Cd" still splits before the
        // "C" into "ab1" and "Cd".
        const WordMode next_mode = lower(c) ? WordMode::lower : upper(c) ? WordMode::upper : mode;
        if (next_mode == WordMode::lower && upper(next))
        {
            // Lower to upper case: "fooBar" is cut after the current point, into "foo" and "Bar".
            words.emplace_back(word_begin, points[i + 1].begin);
            word_begin = points[i + 1].begin;
            mode = WordMode::boundary;
        }
        else if (mode == WordMode::upper && upper(c) && lower(next))
        {
            // A capital after capitals, with a lower-case letter next, starts a new word:
            // "XMLHttp" is cut before the "H". The mode is upper only once this word holds an
            // earlier capital, so the piece cut off is not empty.
            words.emplace_back(word_begin, points[i].begin);
            word_begin = points[i].begin;
            mode = WordMode::boundary;
        }
        else
            mode = next_mode;
    }
}

} // namespace

bool is_letter_or_digit(char32_t c) noexcept
{
    const auto point = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(point, UCHAR_ALPHABETIC))
        return true;
    const auto type = static_cast<UCharCategory>(u_charType(point));
    // Wider than the decimal digits: Roman numeral characters and signs such as "½" count too.
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_lower_case(char32_t c) noexcept
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0;
}

bool is_upper_case(char32_t c) noexcept
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

std::string to_upper_case(std::string_view text)
{
    return mapped(text, true);
}

std::string to_lower_case(std::string_view text)
{
    return mapped(text, false);
}

// Works in two passes: runs of letters and digits are split into byte ranges, then each range is
// written out and joined by a space. "fooBar_baz2" becomes "Foo Bar Baz2". Everything between runs
// is dropped, invalid bytes included, so a text without letters or digits gives an empty string.
std::string title_case(std::string_view text)
{
    const std::vector<CodePoint> points = decode(text);
    std::vector<std::pair<std::size_t, std::size_t>> words;
    std::size_t i = 0;
    while (i < points.size())
    {
        if (!letter_or_digit(points[i].c))
        {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < points.size() && letter_or_digit(points[end].c))
            ++end;
        split_run(points, i, end, words);
        // The run's end is no letter or digit, or the end of the text, so the scan goes on without
        // revisiting a point.
        i = end;
    }

    std::string out;
    for (const auto& [begin, end] : words)
    {
        if (!out.empty())
            out += ' ';
        const std::string_view word = text.substr(begin, end - begin);
        // A word starts with a valid code point: a letter or digit.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(word.data());
        std::int32_t at = 0;
        // Steps over one whole code point, so a first letter of several bytes is not cut apart.
        U8_FWD_1(bytes, at, static_cast<std::int32_t>(word.size()));
        const auto first_end = static_cast<std::size_t>(at);
        out += to_upper_case(word.substr(0, first_end));
        // The rest is lowered even if it was all capitals: "XMLHttp" comes out as "Xml Http".
        out += to_lower_case(word.substr(first_end));
    }
    return out;
}

} // namespace corvane::document
