#include "base/src/rebuild_assign.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rebuild_assign_test
{

// A type whose assignment goes through the helper, as the large variant types' out-of-line ones do.
struct Held
{
    std::variant<int, std::string, std::vector<int>> value;

    Held(std::variant<int, std::string, std::vector<int>> v) : value(std::move(v)) {}
    Held(const Held&) = default;
    Held(Held&&) noexcept = default;
    Held& operator=(const Held& other) { return base::rebuild_assign(*this, other); }
    Held& operator=(Held&& other) noexcept { return base::rebuild_assign(*this, std::move(other)); }
    ~Held() = default;
};

using Value = std::variant<int, std::string, std::vector<int>>;

// Every pair of alternatives, by copy and by move: the target ends equal to the source, and a copied
// source keeps its value.
TEST(RebuildAssign, GivesTheSourceValueForEveryPairOfAlternatives)
{
    const Value values[] = {7, std::string("a text too long for the small-string buffer"),
                            std::vector<int>{1, 2, 3}};
    for (const Value& from : values)
        for (const Value& to : values)
        {
            Held copied(to);
            const Held source(from);
            copied = source;
            EXPECT_EQ(copied.value, from);
            EXPECT_EQ(source.value, from);

            Held moved(to);
            moved = Held(from);
            EXPECT_EQ(moved.value, from);
        }
}

// Assigning an object to itself keeps its value rather than destroying it first.
TEST(RebuildAssign, SelfAssignmentKeepsTheValue)
{
    Held held(Value(std::vector<int>{4, 5}));
    Held& same = held;
    held = same;
    EXPECT_EQ(held.value, Value(std::vector<int>{4, 5}));
    held = std::move(same);
    EXPECT_EQ(held.value, Value(std::vector<int>{4, 5}));
}

} // namespace rebuild_assign_test
