// Parsing of the UUID text forms, naming the first fault of a refused text. Any thread; no state.

#include "base/src/json/uuid_text.h"

#include "base/src/json/messages.h"

#include <array>
#include <string>

namespace base::json
{

namespace
{

// Turns the text of a UUID into its 16 bytes, or into an error that says what is wrong with it.
// The parser strips braces or the URN prefix only at their exact total lengths, then decodes 32 or
// 36 characters in one pass that notes no more than success or failure. A text that fails is
// examined again from the start to choose the message: stray characters first, then the number of
// groups, then their lengths.
constexpr std::string_view urn_prefix = "urn:uuid:";
constexpr std::array<std::size_t, 5> group_lengths = {8, 4, 4, 4, 12};

constexpr std::array<std::int8_t, 256> hex_values = []
{
    std::array<std::int8_t, 256> table{};
    // -1 marks a byte that is no hex digit; 0 could not, being the value of the digit 0.
    table.fill(-1);
    for (int c = 0; c < 10; ++c)
        table['0' + c] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c)
    {
        table['a' + c] = static_cast<std::int8_t>(10 + c);
        table['A' + c] = static_cast<std::int8_t>(10 + c);
    }
    return table;
}();

int hex_value(char c)
{
    // Where char is signed, a byte from 0x80 up is negative and would index before the table
    // without the cast.
    return hex_values[static_cast<unsigned char>(c)];
}

bool has_urn_prefix(std::string_view text)
{
    if (text.size() < urn_prefix.size())
        return false;
    for (std::size_t i = 0; i < urn_prefix.size(); ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != urn_prefix[i])
            return false;
    }
    return true;
}

auto refuse(std::string reason)
{
    return fail_message(std::string(text::uuid_failed) + reason);
}

// The first fault of a text that is in no accepted form; `offset` is where `inner` starts in the text.
Unexpected<Error> first_fault(std::string_view text, std::string_view inner, std::size_t offset)
{
    // The position reported counts from 1 in the whole text: a bad first character inside braces
    // has offset 1 and i 0, and is reported at 2.
    for (std::size_t i = 0; i < inner.size(); ++i)
        if (hex_value(inner[i]) < 0 && inner[i] != '-')
            return refuse("invalid character: expected a hexadecimal digit or `-`, found `" +
                          std::string(1, inner[i]) + "` at " + std::to_string(offset + i + 1));
    std::array<std::size_t, 5> lengths{};
    std::size_t groups = 1;
    for (char c : inner)
    {
        if (c == '-')
        {
            // Stopping at the sixth group keeps the index inside the array, so a text with nine
            // hyphens is also reported as 6 groups.
            if (++groups > lengths.size())
                break;
        }
        else if (groups <= lengths.size())
            ++lengths[groups - 1];
    }
    // With no hyphen the total length is reported, wrapping included: 36 hex digits in braces give
    // "found 38".
    if (groups == 1)
        return refuse("invalid length: expected 32, 36, 38 or 45 characters, found " +
                      std::to_string(text.size()));
    if (groups != 5)
        return refuse("invalid group count: expected 5, found " + std::to_string(groups));
    for (std::size_t g = 0; g < lengths.size(); ++g)
        if (lengths[g] != group_lengths[g])
            return refuse("invalid group length in group " + std::to_string(g + 1) + ": expected " +
                          std::to_string(group_lengths[g]) + ", found " + std::to_string(lengths[g]));
    return refuse("invalid length: expected 32, 36, 38 or 45 characters, found " +
                  std::to_string(text.size()));
}

} // namespace

Result<Uuid> parse_uuid(std::string_view text)
{
    std::string_view inner = text;
    std::size_t offset = 0;
    // Both wrapped forms leave 36 characters, 38 - 2 and 45 - 9. A text of these lengths without
    // its wrapping stays whole and is refused below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    {
        inner = text.substr(1, 36);
        offset = 1;
    }
    else if (text.size() == 45 && has_urn_prefix(text))
    {
        inner = text.substr(urn_prefix.size());
        offset = urn_prefix.size();
    }

    std::array<std::uint8_t, 16> bytes{};
    bool hyphenated = inner.size() == 36;
    if (inner.size() == 32 || hyphenated)
    {
        std::size_t digit = 0;
        bool well_formed = true;
        for (std::size_t i = 0; i < inner.size() && well_formed; ++i)
        {
            // The places follow from the group lengths: 8, then 8 + 1 + 4 = 13, 18 and 23.
            bool hyphen_place = hyphenated && (i == 8 || i == 13 || i == 18 || i == 23);
            int value = hex_value(inner[i]);
            if (hyphen_place)
                well_formed = inner[i] == '-';
            else if (value < 0)
                well_formed = false;
            else
            {
                // The first digit of a pair moves up when the second arrives: "a7" gives 0x0a,
                // then 0xa7. Both forms hold at most 32 digits, so the index stays below 16.
                bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] << 4 | value);
                ++digit;
            }
        }
        // A simple form inside braces or after the URN prefix is no accepted form.
        if (well_formed && (offset == 0 || hyphenated))
            return Uuid(bytes);
    }
    return first_fault(text, inner, offset);
}

} // namespace base::json
