/*
 * Checks that lossy repair turns arbitrary bytes into valid UTF-8 and leaves well-formed text
 * alone, with each case also tested against the validity check.
 */
#include "base/src/json/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace json_utf8_test
{

TEST(Utf8Lossy, KeepsWellFormedTextAndReplacesEachByteThatStartsNoSequence)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case
    {
        std::string_view name;
        std::string_view text;
        // Owns its bytes because the expected text is joined at run time, while the views point at
        // literals.
        std::string fixed;
    };
    // The text with a NUL needs an explicit length, or it would end after "a". A refused sequence
    // gives one replacement per byte, not one in all: the cut \xE2\x82 becomes two.
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii with a NUL", std::string_view("a\0b", 3), std::string("a\0b", 3)},
        {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"a Latin-1 name", "caf\xE9.wav", "caf" + replacement + ".wav"},
        {"a cut sequence at the end", "a\xE2\x82", "a" + replacement + replacement},
        {"a lone continuation", "\x80x", replacement + "x"},
        {"overlong", "\xC0\xAF", replacement + replacement},
        {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string fixed = base::json::utf8_lossy(c.text);
        EXPECT_EQ(fixed, c.fixed);
        EXPECT_TRUE(base::json::is_valid_utf8(fixed));
        // Holds in both directions: valid text must come back unchanged, and invalid text must be
        // altered.
        EXPECT_EQ(base::json::is_valid_utf8(c.text), fixed == c.text);
    }
}

} // namespace json_utf8_test
