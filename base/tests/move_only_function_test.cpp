/*
 * Checks that the function wrapper accepts a callable that can only be moved, destroys it when
 * reset, and stops the process when called empty.
 */
#include "base/src/move_only_function.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace move_only_function_test
{

TEST(MoveOnlyFunction, HoldsMoveOnlyCapturesAndReleasesThemWithItself)
{
    // The closure ends up as the only owner of this number, so the weak pointer expires exactly
    // when the closure is destroyed. The call returns 41 plus the length of "x", which is 42.
    auto payload = std::make_shared<int>(41);
    std::weak_ptr<int> watch = payload;
    base::MoveOnlyFunction<int(int&, std::string&&)> function =
        [owned = std::make_unique<std::shared_ptr<int>>(std::move(payload))](int& counter, std::string&& text)
    {
        counter += 1;
        return **owned + static_cast<int>(text.size());
    };
    int counter = 0;

    base::MoveOnlyFunction<int(int&, std::string&&)> moved = std::move(function);
    EXPECT_FALSE(function);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved(counter, "x"), 42);
    EXPECT_EQ(counter, 1);
    EXPECT_FALSE(watch.expired());

    moved = nullptr;
    EXPECT_TRUE(watch.expired());
}

TEST(MoveOnlyFunctionDeathTest, StopsWhenCalledEmpty)
{
    base::MoveOnlyFunction<void()> empty;
    EXPECT_DEATH(empty(), "^base::MoveOnlyFunction: called while empty\n");
}

} // namespace move_only_function_test
