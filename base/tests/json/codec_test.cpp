/*
 * Reads small JSON texts into C++ types and compares the value, or the exact error text, with what
 * is expected. Numbers and UUIDs are driven by tables whose readers turn both outcomes into one
 * string, so a single comparison serves success and failure. Further tests read numbers through a
 * parsed tree and check that they follow the rules for text. The last one nests these types in
 * lists, optionals and maps.
 */
#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace json_codec_test
{

using base::json::Flavour;

struct NumberCase
{
    const char* name;
    // A std::function lets the read_as instantiations for different types and read_nonzero share
    // one table.
    std::function<std::string(std::string_view)> read; // "ok <value>" or the error text
    const char* input;
    const char* expected;
};

// Turns the outcome into text: "ok " and the value, or the error message alone. Small unsigned
// types are promoted to int by to_string, so a u8 of 255 prints as 255 and not as a character.
template <class T> std::string read_as(std::string_view text)
{
    auto value = base::json::read_text<T>(text);
    if (!value.ok())
        return value.error().message;
    if constexpr (std::is_floating_point_v<T>)
    {
        // A float is widened to double before printing, which exposes its rounding: 0.1 read as
        // f32 shows as 0.10000000149011612.
        std::string out = "ok ";
        base::json::append_positional_float(out, static_cast<double>(*value));
        return out;
    }
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? "ok true" : "ok false";
    else
        return "ok " + std::to_string(*value);
}

// NonzeroU32 writes through a reference to a plain uint32_t instead of being the value type
// itself, so it is called on a Reader directly and can't go through read_as.
std::string read_nonzero(std::string_view text)
{
    base::json::Reader reader(text);
    std::uint32_t value = 0;
    auto result = base::json::NonzeroU32::read(reader, value);
    return result.ok() ? "ok " + std::to_string(value) : result.error().message;
}

// Each number kind at its edges, read from text.
const NumberCase number_cases[] = {
    {"U32Zero", read_as<std::uint32_t>, "0", "ok 0"},
    {"U32Max", read_as<std::uint32_t>, "4294967295", "ok 4294967295"},
    {"U32TwoToThe32", read_as<std::uint32_t>, "4294967296",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
    {"U32Negative", read_as<std::uint32_t>, "-1",
     "invalid value: integer `-1`, expected u32 at line 1 column 2"},
    {"U32Fraction", read_as<std::uint32_t>, "1.0",
     "invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
    {"U32Exponent", read_as<std::uint32_t>, "1e2",
     "invalid type: floating point `100.0`, expected u32 at line 1 column 3"},
    {"U32String", read_as<std::uint32_t>, "\"7\"",
     "invalid type: string \"7\", expected u32 at line 1 column 3"},
    {"U32NegativeZero", read_as<std::uint32_t>, "-0", "ok 0"},
    {"U8Max", read_as<std::uint8_t>, "255", "ok 255"},
    {"U8Over", read_as<std::uint8_t>, "256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
    {"U16Max", read_as<std::uint16_t>, "65535", "ok 65535"},
    {"U16Over", read_as<std::uint16_t>, "65536",
     "invalid value: integer `65536`, expected u16 at line 1 column 5"},
    {"U64Max", read_as<std::uint64_t>, "18446744073709551615", "ok 18446744073709551615"},
    {"U64Over", read_as<std::uint64_t>, "18446744073709551616",
     "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 20"},
    {"I32Min", read_as<std::int32_t>, "-2147483648", "ok -2147483648"},
    {"I32Under", read_as<std::int32_t>, "-2147483649",
     "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
    {"I32Over", read_as<std::int32_t>, "2147483648",
     "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
    {"I64Min", read_as<std::int64_t>, "-9223372036854775808", "ok -9223372036854775808"},
    {"I64Under", read_as<std::int64_t>, "-9223372036854775809",
     "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 20"},
    {"F32Integer", read_as<float>, "3", "ok 3.0"},
    {"F32Nearest", read_as<float>, "0.1", "ok 0.10000000149011612"},
    {"F32Overflow", read_as<float>, "1e39", "ok inf"},
    {"F32NegativeOverflow", read_as<float>, "-1e39", "ok -inf"},
    {"F32Underflow", read_as<float>, "-1e-50", "ok -0.0"},
    {"F32BeyondF64", read_as<float>, "1e400", "number out of range at line 1 column 5"},
    {"F32Boolean", read_as<float>, "true", "invalid type: boolean `true`, expected f32 at line 1 column 4"},
    {"F64Integer", read_as<double>, "-3", "ok -3.0"},
    {"F64Underflow", read_as<double>, "1e-400", "ok 0.0"},
    {"F64Overflow", read_as<double>, "-1e309", "number out of range at line 1 column 6"},
    {"F64Null", read_as<double>, "null", "invalid type: null, expected f64 at line 1 column 4"},
    {"BooleanRefusesOne", read_as<bool>, "1",
     "invalid type: integer `1`, expected a boolean at line 1 column 1"},
    {"BooleanFalse", read_as<bool>, "false", "ok false"},
    {"NonzeroRefusesZero", read_nonzero, "0",
     "invalid value: integer `0`, expected a nonzero u32 at line 1 column 1"},
    {"NonzeroOne", read_nonzero, "1", "ok 1"},
    {"NonzeroArray", read_nonzero, "[]", "invalid type: sequence, expected a nonzero u32 at line 1 column 0"},
};

// Empty because it only carries the table row. The parameterised tests run under the suite name
// Table/NumberReading, apart from the plain tests named NumberReading below.
class NumberReading : public testing::TestWithParam<NumberCase>
{
};

// The rows separate a wrong value from a wrong type. 4294967296 is an integer too big for u32, so
// its value is refused; 18446744073709551616 exceeds 64 bits, is taken as floating point and is
// refused by type. For f32, 1e39 overflows to infinity, while 1e400 exceeds even a double and is
// an error.
TEST_P(NumberReading, ReadsOrRefusesExactly)
{
    EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expected);
}

// The row's name becomes part of the test's name, so a new row needs one that is unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, NumberReading, testing::ValuesIn(number_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberReading, TreeNumbersFollowTheSameRules)
{
    auto tree = base::json::parse_value("[4294967296, 2.0, 3]");
    ASSERT_TRUE(tree.ok());
    // A reference into the tree, so `tree` must outlive the reads below.
    const auto& elements = tree->as_array();
    auto too_big = base::json::read_tree<std::uint32_t>(elements[0], Flavour::buffered);
    // Same wording as from text but without line and column, which this read from the tree doesn't
    // report.
    EXPECT_EQ(too_big.error().message, "invalid value: integer `4294967296`, expected u32");
    auto fraction = base::json::read_tree<std::uint32_t>(elements[1], Flavour::buffered);
    EXPECT_EQ(fraction.error().message, "invalid type: floating point `2.0`, expected u32");
    // An integer in the tree is accepted where a double is wanted, though 2.0 was refused as an
    // integer.
    EXPECT_EQ(*base::json::read_tree<double>(elements[2], Flavour::buffered), 3.0);
}

TEST(NumberReading, TreeNumbersReadAsF32AsTheirTextDoes)
{
    // The last is just above the midpoint between 1 and the next float, but its nearest double is the
    // midpoint itself: a double cast to float would round it down to 1.
    for (const char* text :
         {"1e39", "-1e39", "-1e-50", "0.1", "3.4028235677973366e38", "1.00000005960464477550"})
    {
        // 3.4028235677973366e38 lies just below the midpoint between the largest float and 2^128,
        // but its nearest double is that midpoint. Going through a double would therefore round it
        // up to infinity.
        SCOPED_TRACE(text);
        auto tree = base::json::parse_value(text);
        ASSERT_TRUE(tree.ok());
        auto from_tree = base::json::read_tree<float>(*tree, Flavour::buffered);
        auto from_text = base::json::read_text<float>(text);
        ASSERT_TRUE(from_tree.ok());
        ASSERT_TRUE(from_text.ok());
        // Compares bits because -0.0 == 0.0 holds, and a sign lost from -1e-50 would otherwise go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*from_tree), std::bit_cast<std::uint32_t>(*from_text));
    }
}

struct UuidCase
{
    const char* input;
    const char* expected; // the hyphenated form, or the error
};

const UuidCase uuid_cases[] = {
    {"67e55044-10b1-426f-9247-bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
    {"67E55044-10B1-426F-9247-BB680E5FE0C8", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
    {"67e5504410b1426f9247bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
    {"{67e55044-10b1-426f-9247-bb680e5fe0c8}", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
    {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
    {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
    {"67e5504-410b1-426f-9247-bb680e5fe0c8",
     "UUID parsing failed: invalid group length in group 1: expected 8, found 7"},
    {" 67e55044-10b1-426f-9247-bb680e5fe0c8",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found ` ` at 1"},
    {"67e55044-10b1-426f-9247-bb680e5fe0c8 ",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found ` ` at 37"},
    {"67e55044-10b1-426f-9247", "UUID parsing failed: invalid group count: expected 5, found 4"},
    {"67e5504410b1", "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 12"},
    {"", "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 0"},
    {"{67e55044-10b1-426f-9247-bb680e5fe0c8]",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `{` at 1"},
    {"urn:uuid:67e5504410b1426f9247bb680e5fe0c8",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `u` at 1"},
    {"67e55044-10b1-426g-9247-bb680e5fe0c8",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `g` at 18"},
};

// The accepted lengths are 32 bare digits, 36 with hyphens, 38 with braces and 45 with the
// 9-character urn:uuid: prefix. Positions count from 1, so the g in the third group is at 18. A
// bad character is reported ahead of a bad length: a leading space makes 37 characters, yet the
// message names the space. Too few digits are a group count fault when hyphens are present and a
// length fault without them.
TEST(UuidText, ReadsFourFormsAndNamesTheFirstFault)
{
    for (const UuidCase& c : uuid_cases)
    {
        SCOPED_TRACE(c.input);
        auto id = base::json::parse_uuid(c.input);
        // Printing the parsed id again shows that upper case, braces and prefix leave no trace in
        // the value.
        EXPECT_EQ(id.ok() ? id->to_string() : id.error().message, c.expected);
    }
}

TEST(UuidText, RefusesOtherNodesAndCarriesThePlace)
{
    auto number = base::json::read_text<base::Uuid>("5");
    EXPECT_EQ(number.error().message,
              "invalid type: integer `5`, expected a formatted UUID string at line 1 column 1");
    auto bad = base::json::read_text<base::Uuid>("\"x\"");
    // Two positions are joined here: the x is character 1 of the UUID text, and column 3 is the
    // closing quote of the JSON string.
    EXPECT_EQ(bad.error().message, "UUID parsing failed: invalid character: expected a hexadecimal digit or "
                                   "`-`, found `x` at 1 at line 1 "
                                   "column 3");
}

TEST(Containers, ReadListsOptionalsAndOrderedMaps)
{
    using Map = std::map<base::Uuid, std::vector<std::optional<std::uint32_t>>>;
    auto map = base::json::read_text<Map>(R"({"00000000000000000000000000000002": [1, null],
        "{00000000-0000-0000-0000-000000000001}": [], "00000000-0000-0000-0000-000000000002": [7]})");
    ASSERT_TRUE(map.ok()) << map.error().message;
    // Three entries give two ids, because the bare and the hyphenated spelling ending in 2 are one
    // key.
    ASSERT_EQ(map->size(), 2u);
    // The id ending in 1 comes second in the text but first in the map, which orders by the id's
    // bytes.
    EXPECT_EQ(map->begin()->first.to_string(), "00000000-0000-0000-0000-000000000001");
    // The repeated identifier keeps its later value.
    EXPECT_EQ(map->rbegin()->second, (std::vector<std::optional<std::uint32_t>>{7}));

    // A list doesn't take null as empty; in the map above null was accepted because the elements
    // are optional.
    auto null_list = base::json::read_text<std::vector<std::string>>("null");
    EXPECT_EQ(null_list.error().message, "invalid type: null, expected a sequence at line 1 column 4");
    auto bad_key = base::json::read_text<Map>(R"({"abcd": []})");
    // The column counts the brace, both quotes and the four letters: 7, the end of the key.
    EXPECT_EQ(bad_key.error().message, "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 "
                                       "characters, found 4 at line 1 column 7");
    auto names = base::json::read_text<std::map<std::string, bool>>(R"({"b": true, "a": false, "ab": true})");
    ASSERT_TRUE(names.ok());
    std::string order;
    for (const auto& entry : *names)
        order += entry.first + ",";
    // Sorted by text and not by place in the input; a is a prefix of ab and so precedes it.
    EXPECT_EQ(order, "a,ab,b,");
    auto string_list = base::json::read_text<std::vector<std::string>>(R"(["x", 1])");
    // The good first element doesn't rescue the list: one bad element fails the whole read, and
    // column 7 points at the 1.
    EXPECT_EQ(string_list.error().message, "invalid type: integer `1`, expected a string at line 1 column 7");
}

} // namespace json_codec_test
