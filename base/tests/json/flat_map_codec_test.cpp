#include "base/src/json/flat_map_codec.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace json_flat_map_codec_test
{

using base::json::Flavour;

// What a read gave, in one text: "ok" and the entries in the map's order, or the error.
template <class Map> std::string outcome(const base::Result<Map>& read)
{
    if (!read.ok())
        return read.error().message;
    std::string text = "ok";
    for (const auto& [key, value] : *read)
        text += " " + key.to_string() + "=" + std::to_string(value);
    return text;
}

struct MapCase
{
    const char* name;
    const char* text;
    const char* expected; // through both maps, from text and from the parsed tree
};

// UUID keys, so that two texts of one key (hyphenated, braced, bare) meet as a repeat.
const MapCase map_cases[] = {
    {"empty", "{}", "ok"},
    {"in key order",
     R"({"00000000-0000-0000-0000-000000000001": 1, "00000000-0000-0000-0000-000000000002": 2})",
     "ok 00000000-0000-0000-0000-000000000001=1 00000000-0000-0000-0000-000000000002=2"},
    {"reversed",
     R"({"00000000-0000-0000-0000-000000000003": 3, "00000000-0000-0000-0000-000000000002": 2,
         "00000000-0000-0000-0000-000000000001": 1})",
     "ok 00000000-0000-0000-0000-000000000001=1 00000000-0000-0000-0000-000000000002=2 "
     "00000000-0000-0000-0000-000000000003=3"},
    {"a repeat in order keeps the later value",
     R"({"00000000-0000-0000-0000-000000000001": 1, "00000000000000000000000000000001": 5})",
     "ok 00000000-0000-0000-0000-000000000001=5"},
    {"a repeat out of order keeps the later value",
     R"({"00000000-0000-0000-0000-000000000002": 7, "00000000-0000-0000-0000-000000000001": 1,
         "{00000000-0000-0000-0000-000000000002}": 8, "00000000-0000-0000-0000-000000000000": 0,
         "00000000000000000000000000000002": 9})",
     "ok 00000000-0000-0000-0000-000000000000=0 00000000-0000-0000-0000-000000000001=1 "
     "00000000-0000-0000-0000-000000000002=9"},
    {"not an object", "[1]", "invalid type: sequence, expected a map at line 1 column 0"},
    {"a bad key after good ones", R"({"00000000-0000-0000-0000-000000000002": 2, "x": 1})",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `x` at 1 at line 1 "
     "column 47"},
    {"a bad value after good ones",
     R"({"00000000-0000-0000-0000-000000000002": 2, "00000000-0000-0000-0000-000000000001": -1})",
     "invalid value: integer `-1`, expected u32 at line 1 column 86"},
    {"cut short", R"({"00000000-0000-0000-0000-000000000002": 2,)",
     "EOF while parsing a value at line 1 column 43"},
};

TEST(FlatMapCodec, ReadsAsTheOrderedMapDoes)
{
    using Ordered = std::map<base::Uuid, std::uint32_t>;
    using Flat = base::FlatMap<base::Uuid, std::uint32_t>;
    for (const MapCase& c : map_cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(base::json::read_text<Flat>(c.text)), c.expected);
        EXPECT_EQ(outcome(base::json::read_text<Ordered>(c.text)), c.expected);
        auto tree = base::json::parse_value(c.text);
        if (!tree.ok())
            continue;
        EXPECT_EQ(outcome(base::json::read_tree<Flat>(*tree, Flavour::document)),
                  outcome(base::json::read_tree<Ordered>(*tree, Flavour::document)));
    }
}

TEST(FlatMapCodec, WritesInKeyOrderAsTheOrderedMapDoes)
{
    const std::vector<std::pair<std::string, bool>> entries = {
        {"b", true}, {"ab", false}, {"", true}, {"a", true}};
    std::map<std::string, bool> ordered;
    base::FlatMap<std::string, bool> flat;
    for (const auto& [key, value] : entries)
    {
        ordered.emplace(key, value);
        flat.emplace(key, value);
    }
    const auto written = base::json::write_compact(flat);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, R"({"":true,"a":true,"ab":false,"b":true})");
    EXPECT_EQ(*written, *base::json::write_compact(ordered));
    EXPECT_EQ(*base::json::write_compact(base::FlatMap<std::string, bool>{}), "{}");
    auto read_back = base::json::read_text<base::FlatMap<std::string, bool>>(*written);
    ASSERT_TRUE(read_back.ok());
    EXPECT_EQ(*read_back, flat);
}

} // namespace json_flat_map_codec_test
