/*
 * Checks FlatMap mainly by comparison with std::map: the same random edits go to both, and their
 * contents and look-ups must agree after each step. Smaller tests pin down what that run leaves
 * out: equality, repeated keys in a list, arguments left unmoved and construction from a sorted
 * list. The death tests cover the two stops, a missing key in at() and a list out of order.
 */
#include "base/src/flat_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace flat_map_test
{

using base::FlatMap;

// Keys whose order is not the order they are drawn in, and whose text makes a shared prefix common.
std::string key_text(std::uint32_t n)
{
    // 7 and 23 share no factor, so numbers below 23 give distinct keys. 0 to 4 give k0, k7, k14,
    // k21 and k5, and as text k14 sorts before k5.
    return "k" + std::to_string(n * 7 % 23);
}

void expect_same(const FlatMap<std::string, int>& flat, const std::map<std::string, int>& reference)
{
    // Stops the helper on a size mismatch, since the loop below would otherwise step `expected`
    // past the end of a shorter reference.
    ASSERT_EQ(flat.size(), reference.size());
    EXPECT_EQ(flat.empty(), reference.empty());
    auto expected = reference.begin();
    for (const auto& [key, value] : flat)
    {
        EXPECT_EQ(key, expected->first);
        EXPECT_EQ(value, expected->second);
        ++expected;
    }
}

struct RandomCase
{
    const char* name;
    std::uint32_t seed;
    // Keys are drawn from [0, key_range): a small range makes hits and repeated keys common, a larger one
    // grows the map past the sizes it is meant for.
    std::uint32_t key_range;
};

const RandomCase random_cases[] = {
    {"FewKeysManyCollisions", 1, 3},
    {"TypicalClipMap", 2, 12},
    {"LargerThanItsUse", 3, 23},
};

// Every operation is applied to the flat map and to std::map alike; after each one the contents, in order,
// and a look-up of every key must agree.
TEST(FlatMap, AgreesWithStdMapUnderRandomEdits)
{
    for (const RandomCase& c : random_cases)
    {
        SCOPED_TRACE(c.name);
        // The fixed seed and plain remainders, rather than a library distribution, give the same
        // edits on each run, so a failing step can be repeated.
        std::mt19937 random(c.seed);
        FlatMap<std::string, int> flat;
        std::map<std::string, int> reference;
        for (int step = 0; step < 2000; ++step)
        {
            const std::string key = key_text(random() % c.key_range);
            const int value = static_cast<int>(random() % 1000);
            // Seven numbered cases and the default for 7 give each kind of edit about one step in
            // eight.
            switch (random() % 8)
            {
            case 0:
            {
                const auto [flat_at, flat_new] = flat.try_emplace(key, value);
                const auto [ref_at, ref_new] = reference.try_emplace(key, value);
                EXPECT_EQ(flat_new, ref_new);
                EXPECT_EQ(flat_at->second, ref_at->second);
                break;
            }
            case 1:
                EXPECT_EQ(flat.emplace(key, value).second, reference.emplace(key, value).second);
                break;
            case 2:
                EXPECT_EQ(flat.insert({key, value}).second, reference.insert({key, value}).second);
                break;
            case 3:
                EXPECT_EQ(flat.insert_or_assign(key, value).second,
                          reference.insert_or_assign(key, value).second);
                break;
            case 4:
                // A missing key must first be created with the value 0, so the sum equals `value`
                // in both maps.
                flat[key] += value;
                reference[key] += value;
                break;
            case 5:
                EXPECT_EQ(flat.erase(key), reference.erase(key));
                break;
            case 6:
                // Erasing through an iterator needs a real entry, hence the check against end();
                // std::map's erase by key simply does nothing when the key is absent.
                if (const auto found = flat.find(key); found != flat.end())
                    flat.erase(found);
                reference.erase(key);
                break;
            default:
                // Drops the entries below a threshold of 0 to 249 and compares how many went, so
                // one step may remove none, several or all of them.
                EXPECT_EQ(
                    erase_if(flat, [&](const auto& entry) { return entry.second < value / 4; }),
                    std::erase_if(reference, [&](const auto& entry) { return entry.second < value / 4; }));
                break;
            }
            expect_same(flat, reference);
            for (std::uint32_t n = 0; n < c.key_range; ++n)
            {
                const std::string probe = key_text(n);
                const auto found = flat.find(probe);
                const auto expected = reference.find(probe);
                // Fatal because `found` is dereferenced below once the reference has the key.
                ASSERT_EQ(found != flat.end(), expected != reference.end()) << probe;
                EXPECT_EQ(flat.contains(probe), reference.contains(probe));
                EXPECT_EQ(flat.count(probe), reference.count(probe));
                if (expected != reference.end())
                {
                    EXPECT_EQ(found->second, expected->second);
                    EXPECT_EQ(flat.at(probe), expected->second);
                }
            }
        }
    }
}

TEST(FlatMap, EqualityIgnoresInsertionOrder)
{
    const FlatMap<int, char> forward = {{1, 'a'}, {2, 'b'}, {3, 'c'}};
    FlatMap<int, char> backward;
    for (int key : {3, 2, 1})
        backward.emplace(key, static_cast<char>('a' + key - 1));
    EXPECT_EQ(forward, backward);
    // First a differing value under equal keys, then a missing key: either must break equality.
    backward[2] = 'x';
    EXPECT_NE(forward, backward);
    backward.erase(2);
    EXPECT_NE(forward, backward);
}

TEST(FlatMap, RepeatedKeyInAListKeepsItsFirstValue)
{
    const FlatMap<int, char> map = {{5, 'a'}, {1, 'b'}, {5, 'c'}};
    const std::vector<std::pair<int, char>> expected = {{1, 'b'}, {5, 'a'}};
    const std::vector<std::pair<int, char>> held(map.begin(), map.end());
    EXPECT_EQ(held, expected);
}

// An existing key leaves try_emplace's value argument unmoved, as std::map's does.
TEST(FlatMap, InsertOnExistingKeyLeavesTheArgumentAlone)
{
    FlatMap<int, std::string> map = {{1, "kept"}};
    std::string offered = "offered";
    EXPECT_FALSE(map.try_emplace(1, std::move(offered)).second);
    // std::move is only a cast, so the string changes only if try_emplace takes from it. Reading
    // it afterwards shows that it didn't.
    EXPECT_EQ(offered, "offered");
    EXPECT_EQ(map.at(1), "kept");
}

TEST(FlatMap, FromSortedHoldsTheListAndLooksItUp)
{
    using CharMap = FlatMap<int, char>;
    CharMap map = CharMap::from_sorted({{2, 'a'}, {5, 'b'}, {9, 'c'}});
    // The right-hand list is unordered on purpose: both ways of building must end in the same map.
    // The extra parentheses keep its commas from splitting the macro's arguments.
    EXPECT_EQ(map, (CharMap{{9, 'c'}, {2, 'a'}, {5, 'b'}}));
    EXPECT_EQ(map.at(5), 'b');
    EXPECT_FALSE(map.contains(4));
    map.emplace(4, 'd');
    // 4 belongs between 2 and 5, so it must land at index 1; appending it would break the order
    // that look-ups were just checked against.
    EXPECT_EQ(map.begin()[1], (std::pair<int, char>{4, 'd'}));
    EXPECT_TRUE(CharMap::from_sorted({}).empty());
}

TEST(FlatMapDeathTest, AtOnMissingKeyStops)
{
    const FlatMap<int, int> map = {{1, 2}};
    EXPECT_DEATH((void)map.at(3), "^base::FlatMap: no entry for the key\n  at ");
}

// A repeated key is out of order as much as a smaller one after a larger.
TEST(FlatMapDeathTest, FromSortedStopsOnAListOutOfOrder)
{
    using IntMap = FlatMap<int, int>;
    // The alias keeps a template comma out of the macro's arguments. Here 2 follows 3; the second
    // list repeats 1, so the keys must rise strictly.
    EXPECT_DEATH((void)IntMap::from_sorted({{1, 0}, {3, 0}, {2, 0}}),
                 "^base::FlatMap: entries out of key order\n  at ");
    EXPECT_DEATH((void)IntMap::from_sorted({{1, 0}, {1, 0}}),
                 "^base::FlatMap: entries out of key order\n  at ");
}

} // namespace flat_map_test
