/*
 * Checks the parsed JSON tree: how numbers are sorted into kinds, how object members are ordered
 * and repeats settled, and that text after the first value is refused.
 */
#include "base/src/json/value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json_value_test
{

using Kind = base::json::Value::Kind;

std::vector<std::string> keys_of(const base::json::Value& value)
{
    std::vector<std::string> keys;
    for (const auto& member : value.as_object())
        keys.push_back(member.key);
    return keys;
}

TEST(Value, HoldsEightKindsWithNumbersToldApart)
{
    auto tree =
        base::json::parse_value(R"([null, true, 7, -2, 2.0, 1e2, "s\n", [], {}, 18446744073709551616])");
    ASSERT_TRUE(tree.ok());
    std::vector<Kind> kinds;
    for (const auto& element : tree->as_array())
        kinds.push_back(element.kind());
    // The last number is 2 to the power 64, one beyond the largest 64-bit unsigned integer, so it
    // becomes floating. A fraction or an exponent does the same, even for whole values such as 2.0
    // and 1e2.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::null, Kind::boolean, Kind::unsigned_integer,
                                        Kind::negative_integer, Kind::floating, Kind::floating, Kind::string,
                                        Kind::array, Kind::object, Kind::floating}));
    const auto& elements = tree->as_array();
    EXPECT_EQ(elements[2].as_unsigned(), 7u);
    EXPECT_EQ(elements[3].as_negative(), -2);
    EXPECT_EQ(elements[5].as_float(), 100.0);
    EXPECT_EQ(elements[6].as_string(), "s\n");
}

TEST(Value, OrdersMembersByKeyBytesAndKeepsTheLastOfARepeat)
{
    auto tree = base::json::parse_value("{\"path\": 1, \"id\": 2, \"\xc3\xa9\": 3, \"A\": 4, \"\": 5, "
                                        "\"id\": {\"z\": 1, \"y\": 2}, \"action\": 6}");
    ASSERT_TRUE(tree.ok());
    // Bytes compare as unsigned: "A" is 0x41, "a" is 0x61, and 0xC3 comes last.
    EXPECT_EQ(keys_of(*tree), (std::vector<std::string>{"", "A", "action", "id", "path", "\xc3\xa9"}));
    const auto& id = tree->member("id");
    ASSERT_EQ(id.kind(), Kind::object);
    // The later "id" replaced the number 2, and nested members are sorted too.
    EXPECT_EQ(keys_of(id), (std::vector<std::string>{"y", "z"}));
    // An absent key reads as null, so kind() alone cannot tell it from a stored null.
    EXPECT_EQ(tree->member("missing").kind(), Kind::null);
}

TEST(Value, RefusesTrailingDataLikeTheReader)
{
    auto tree = base::json::parse_value("{\"a\": 1}\n{\"b\": 2}");
    ASSERT_FALSE(tree.ok());
    // The line break is skipped as white space, so the error points at the second object.
    EXPECT_EQ(tree.error().message, "trailing characters at line 2 column 1");
}

} // namespace json_value_test
