#include "backend/src/asset_import/natural_order.h"

#include <gtest/gtest.h>

namespace asset_import_natural_order_test
{

using backend::asset_import::compare_natural_keys;
using backend::asset_import::natural_key;

struct OrderCase
{
    const char* a;
    const char* b;
    int expected; // the sign of compare(a, b)
};

int compare(const char* a, const char* b)
{
    return compare_natural_keys(natural_key(a), natural_key(b));
}

TEST(NaturalOrder, ComparesNamesAsAFileBrowserShowsThem)
{
    const OrderCase cases[] = {
        // Case is ignored, ASCII or not.
        {"track 9.WAV", "Track 10.wav", -1},
        {"Kick.wav", "kick.WAV", 0},
        {"\xc3\x89t\xc3\xa9.wav", "\xc3\xa9T\xc3\x89.wav", 0}, // "Été" and "éTÉ"
        {"Zebra", "apple", 1},
        // Runs of digits of different lengths compare as numbers.
        {"a2", "a10", -1},
        {"x100", "x99", 1},
        {"take 7 b", "take 7 a", 1},
        {"1000", "999", 1},
        // Equal lengths: the first differing digit decides.
        {"x123", "x124", -1},
        {"x5z", "x5z", 0},
        {"v2.10", "v2.9", 1},
        // A run with a leading zero compares digit by digit from the left.
        {"a02", "a1", -1},
        {"a010", "a01", 1},
        {"a01", "a01b", -1},
        {"a09", "a1", -1},
        {"0", "00", -1},
        // White space of any kind is skipped, even between digits.
        {"a b", "ab", 0},
        {"a\t1", "a1", 0},
        {"a\xc2\xa0"
         "b",
         "ab", 0}, // a no-break space
        {"1 0", "9", 1},
        {"  ", "", 0},
        // A name that is a prefix of another sorts first.
        {"drum", "drums", -1},
        {"", "a", -1},
        // Other characters by their code point.
        {"a-b", "a_b", -1},
        {"a\xc3\xa9", "az", 1},
    };
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int forward = compare(c.a, c.b);
        EXPECT_EQ((forward > 0) - (forward < 0), c.expected);
        const int backward = compare(c.b, c.a);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.expected);
    }
}

TEST(NaturalOrder, KeyLowersEachCharacterAndDropsWhiteSpace)
{
    EXPECT_EQ(natural_key("A b\u3000C"), U"abc");
    // A malformed byte stands for U+FFFD, so a name read from a path that is not UTF-8 still sorts.
    EXPECT_EQ(natural_key("a\xff"), U"a\uFFFD");
    EXPECT_EQ(natural_key("\xc3\x84"), U"\u00e4");
}

} // namespace asset_import_natural_order_test
