#include "base/src/json/flat_map_codec.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace json_flat_map_codec_test
{

// A stored number that counts every time it is moved or copied, so that a test can tell a read that puts
// each entry in its place once from one that shifts the entries after each insert.
struct Counted
{
    static inline std::uint64_t transfers = 0;

    std::uint32_t value = 0;

    Counted() = default;
    Counted(const Counted& other) : value(other.value) { ++transfers; }
    Counted(Counted&& other) noexcept : value(other.value) { ++transfers; }
    Counted& operator=(const Counted& other)
    {
        value = other.value;
        ++transfers;
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        value = other.value;
        ++transfers;
        return *this;
    }
};

} // namespace json_flat_map_codec_test

template <> struct base::json::Codec<json_flat_map_codec_test::Counted>
{
    template <class Source> static Result<void> read(Source& source, json_flat_map_codec_test::Counted& out)
    {
        return Codec<std::uint32_t>::read(source, out.value);
    }
    static void write(Writer& writer, const json_flat_map_codec_test::Counted& counted)
    {
        Codec<std::uint32_t>::write(writer, counted.value);
    }
};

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

struct OrderCase
{
    const char* name;
    std::uint32_t seed;
    bool shuffled;
    bool descending;
    // Every n-th key is listed once more, with a later value, at a random place after the first.
    std::uint32_t repeat_every;
};

const OrderCase order_cases[] = {
    {"ascending", 1, false, false, 0},
    {"descending", 2, false, true, 0},
    {"shuffled", 3, true, false, 0},
    {"shuffled with repeats", 4, true, false, 7},
    {"descending with repeats", 5, false, true, 3},
};

// Objects of thousands of keys (a notes clip's size) in several orders, some with repeated keys: the flat
// map reads what the ordered map reads, writes the same text, and moves each value a number of times that
// grows with the logarithm of the size, not with the size, so that keys out of order are not inserted one by
// one among the ones before them.
TEST(FlatMapCodec, ManyKeysInAnyOrderReadAsTheOrderedMapDoes)
{
    constexpr std::uint32_t size = 3000;
    for (const OrderCase& c : order_cases)
    {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        // Key texts of varied lengths, so that their text order is not their number order; `keys` holds
        // places in text order.
        std::vector<std::string> texts(size);
        for (std::uint32_t n = 0; n < size; ++n)
            texts[n] = "k" + std::to_string(n * 7919 % 100003);
        std::ranges::sort(texts);
        std::vector<std::uint32_t> keys(size);
        for (std::uint32_t n = 0; n < size; ++n)
            keys[n] = c.descending ? size - 1 - n : n;
        if (c.shuffled)
            std::ranges::shuffle(keys, random);
        for (std::uint32_t n = 0; c.repeat_every != 0 && n < size; n += c.repeat_every)
        {
            const auto first = std::ranges::find(keys, n) - keys.begin();
            const auto at = first + 1 + static_cast<std::ptrdiff_t>(random() % (keys.size() - first));
            keys.insert(keys.begin() + at, n);
        }
        std::string text = "{";
        for (std::size_t place = 0; place < keys.size(); ++place)
            text += (place == 0 ? "\"" : ",\"") + texts[keys[place]] + "\":" + std::to_string(place);
        text += "}";

        Counted::transfers = 0;
        const auto flat = base::json::read_text<base::FlatMap<std::string, Counted>>(text);
        const std::uint64_t transfers = Counted::transfers;
        const auto ordered = base::json::read_text<std::map<std::string, std::uint32_t>>(text);
        ASSERT_TRUE(flat.ok()) << flat.error().message;
        ASSERT_TRUE(ordered.ok()) << ordered.error().message;
        ASSERT_EQ(flat->size(), size);
        std::vector<std::pair<std::string, std::uint32_t>> flat_entries;
        for (const auto& [key, counted] : *flat)
            flat_entries.emplace_back(key, counted.value);
        EXPECT_TRUE(std::ranges::equal(flat_entries, *ordered,
                                       [](const auto& a, const auto& b)
                                       { return a.first == b.first && a.second == b.second; }));
        EXPECT_EQ(*base::json::write_compact(*flat), *base::json::write_compact(*ordered));
        EXPECT_LE(transfers, keys.size() * (4 + 2 * std::bit_width(keys.size())));
    }
}

} // namespace json_flat_map_codec_test
