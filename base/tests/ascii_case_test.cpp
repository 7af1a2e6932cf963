/*
 * Runs a table of string pairs through the comparison and checks the stated answer with the
 * arguments in both orders.
 */
#include "base/src/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ascii_case_test
{

TEST(EqualIgnoringAsciiCase, MatchesOnlyAsciiLettersInAnyCase)
{
    struct Case
    {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    // '@' (0x40) and '`' (0x60) differ in the same single bit as 'A' and 'a', so folding by that
    // bit alone would wrongly match them.
    const Case cases[] = {
        {"", "", true},
        {"LocalHost", "localhost", true},
        {"HTTPS", "https", true},
        {"Ctrl+Z", "ctrl+z", true},
        {"http", "https", false},
        {"https", "http", false},
        {"", "a", false},
        // Only A-Z fold: '@' and '`' sit next to them, and UTF-8 bytes are not letters here.
        {"@", "`", false},
        {"[", "{", false},
        {"\xC3\x89", "\xC3\xA9", false},
        {"caf\xC3\xA9", "CAF\xC3\xA9", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(base::equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(base::equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

} // namespace ascii_case_test
