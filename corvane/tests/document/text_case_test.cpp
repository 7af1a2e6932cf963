// Title case over names of our own, in several scripts, and the case mappings beneath it.

#include "corvane/src/document/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace document_text_case_test
{

using namespace corvane::document;

TEST(TitleCase, Table)
{
    struct Case
    {
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"kick_drum-01", "Kick Drum 01"},
        // Separators are dropped, however many stand together.
        {"  snare -- roll!! ", "Snare Roll"},
        {"___", ""},
        {"", ""},
        // A lower-case letter followed by a capital.
        {"deepBassLine", "Deep Bass Line"},
        // A run of capitals before a lower-case letter gives up its last capital.
        {"LFOSweep", "Lfo Sweep"},
        {"ABC1Def", "Abc1 Def"},
        {"FX", "Fx"},
        // Digits stay with the letters before them.
        {"take2Mix", "Take2 Mix"},
        {"pad808", "Pad808"},
        {"808Kick", "808kick"},
        {"v2", "V2"},
        // Beyond ASCII: case changes, a letter without case, full mappings and the final sigma.
        {"größeTrommel", "Größe Trommel"},
        {"ñandú", "Ñandú"},
        {"ドラム_ループ", "ドラム ループ"},
        {"ßass", "SSass"},
        {"ΟΔΟΣ", "Οδος"},
        {"éCHO", "É Cho"},
        // Invalid UTF-8 separates like punctuation.
        {"a\xff"
         "b",
         "A B"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(title_case(c.text), c.title);
    }
}

TEST(TextCase, CharacterTestsAndMappings)
{
    EXPECT_TRUE(is_letter_or_digit(U'ß'));
    EXPECT_TRUE(is_letter_or_digit(U'٣')); // an Arabic-Indic digit
    EXPECT_TRUE(is_letter_or_digit(U'½')); // another kind of number
    EXPECT_FALSE(is_letter_or_digit(U'-'));
    EXPECT_FALSE(is_letter_or_digit(U'\u00a0'));
    EXPECT_TRUE(is_lower_case(U'ß'));
    EXPECT_FALSE(is_upper_case(U'ß'));
    EXPECT_TRUE(is_upper_case(U'Ñ'));
    EXPECT_FALSE(is_lower_case(U'ド'));
    EXPECT_FALSE(is_upper_case(U'ド'));
    EXPECT_EQ(to_upper_case("straße"), "STRASSE");
    EXPECT_EQ(to_lower_case("İ"), "i\u0307"); // no Turkish tailoring
    EXPECT_EQ(to_lower_case("ΣΑΣ"), "σας");
}

} // namespace document_text_case_test
