/*
 * Checks that a result holds either a value or an error, with move-only values, typed errors and
 * void, and that reading the wrong side stops the process.
 */
#include "base/src/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace result_test
{

base::Result<int> parse_digit(char c)
{
    // Both returns convert implicitly to the result: a failure message or the digit's number, so
    // '7' gives 7.
    if (c < '0' || c > '9')
        return base::fail_message(std::string("not a digit: ") + c);
    return c - '0';
}

TEST(Result, CarriesValueOrError)
{
    auto good = parse_digit('7');
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);

    auto bad = parse_digit('x');
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "not a digit: x");
}

TEST(Result, MovesOnlyValuesAndTypedErrors)
{
    enum class Fault
    {
        missing
    };
    base::Result<std::unique_ptr<int>, Fault> owned = std::make_unique<int>(3);
    // value is called on an rvalue, since a unique_ptr can only be moved out.
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 3);

    base::Result<std::unique_ptr<int>, Fault> failed = base::fail(Fault::missing);
    EXPECT_EQ(failed.error(), Fault::missing);

    // Without a value to hold, default construction means success.
    base::Result<void> done;
    EXPECT_TRUE(done.ok());
    base::Result<void> refused = base::fail_message("There is nothing to undo");
    EXPECT_EQ(refused.error().message, "There is nothing to undo");
}

TEST(ResultDeathTest, WrongSideAccessStops)
{
    // The pattern is a regular expression, so the parentheses of the message are escaped.
    EXPECT_DEATH((void)parse_digit('x').value(), "^base::Result: value\\(\\) called on an error\n");
    EXPECT_DEATH((void)parse_digit('1').error(), "^base::Result: error\\(\\) called on a success\n");
}

} // namespace result_test
