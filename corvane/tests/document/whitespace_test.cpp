// White_Space trims at both ends, kept inner whitespace and look-alikes, and the list and optional forms.

#include "corvane/src/document/whitespace.h"

#include <gtest/gtest.h>

#include <string>

namespace document_whitespace_test
{

using namespace corvane::document;

// Every code point with the White_Space property, as UTF-8.
const char* const white_space[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
    "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
    "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
    "\xe3\x80\x80",
};

// Runs each code point of the table alone, doubled and between letters, so trimming has to repeat
// at both ends and stop at the first other character.
TEST(TidyWhitespace, TrimsEveryWhiteSpaceCodePointAtEitherEnd)
{
    for (const char* space : white_space)
    {
        std::string s = space;
        SCOPED_TRACE(testing::PrintToString(s));
        EXPECT_EQ(tidy_whitespace(s + "a b"), "a b");
        EXPECT_EQ(tidy_whitespace("a b" + s), "a b");
        // The kept letter ends in byte a9, which is also the last byte of the white space e2 80
        // a9, so trimming by single bytes would cut it apart.
        EXPECT_EQ(tidy_whitespace(s + s + "\xc3\xa9" + s), "\xc3\xa9");
        EXPECT_EQ(tidy_whitespace(s + s), "");
        // Inner whitespace stays.
        EXPECT_EQ(tidy_whitespace("a" + s + "b"), "a" + s + "b");

        // The view lies inside the text it was taken from.
        const std::string padded = s + s + "a" + s + "b" + s;
        // The view borrows the bytes of padded, which is a named variable so that they outlive the
        // checks below.
        const std::string_view kept = trimmed_whitespace(padded);
        EXPECT_EQ(kept, "a" + s + "b");
        // Two leading spaces are skipped: for a three-byte space the view starts at byte 6.
        EXPECT_EQ(kept.data(), padded.data() + 2 * s.size());
        EXPECT_EQ(trimmed_whitespace(s + s), "");
    }
}

TEST(TidyWhitespace, KeepsLookAlikesAndBrokenBytes)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Some literals are split before the letter a because it is a hex digit and would otherwise
    // extend the escape. The overlong case spells U+0020 in two bytes, and the cut-off one has
    // only the lead byte of c2 a0.
    const Case cases[] = {
        {"zero width space", "\xe2\x80\x8b"
                             "a\xe2\x80\x8b"},
        {"byte order mark", "\xef\xbb\xbf"
                            "a\xef\xbb\xbf"},
        {"lone continuation byte", "\x80"
                                   "a\xa0"},
        {"cut-off no-break space", "a\xc2"},
        {"overlong space", "\xc0\xa0"
                           "a"},
        {"plain", "abc"},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tidy_whitespace(c.text), c.text);
        EXPECT_EQ(trimmed_whitespace(c.text), c.text);
    }
    // A no-break space after a broken byte is still trimmed.
    EXPECT_EQ(tidy_whitespace("\x80\xc2\xa0"), "\x80");
}

// A hundred characters exceed the small-string buffer of the common standard libraries, so the
// text lies on the heap and a move keeps its address. A short text would sit inside the string
// object and change address even when moved.
TEST(TidyWhitespace, HandsBackAnUntrimmedTextWithoutCopying)
{
    std::string text(100, 'x');
    const char* storage = text.data();
    std::string kept = tidy_whitespace(std::move(text));
    EXPECT_EQ(kept.data(), storage);
}

TEST(TidyWhitespace, ListDropsEmptiedEntriesAndKeepsOrder)
{
    // The second entry is a lone ideographic space that trims to nothing, and the fourth is empty
    // from the start; both are dropped.
    EXPECT_EQ(tidy_whitespace_list({" b ", "\xe3\x80\x80", "a", "", "\tc"}),
              (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(tidy_whitespace_list({}), std::vector<std::string>{});
}

TEST(TidyWhitespace, OptionalBecomesAbsentWhenEmptied)
{
    EXPECT_EQ(tidy_whitespace_opt(std::nullopt), std::nullopt);
    // One-byte and two-byte spaces are mixed here, so the text empties only if trimming handles
    // both in turn.
    EXPECT_EQ(tidy_whitespace_opt(std::string(" \xc2\xa0 ")), std::nullopt);
    EXPECT_EQ(tidy_whitespace_opt(std::string("")), std::nullopt);
    EXPECT_EQ(tidy_whitespace_opt(std::string(" x ")), std::optional<std::string>("x"));
}

} // namespace document_whitespace_test
