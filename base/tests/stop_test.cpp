#include "base/src/stop.h"

#include <gtest/gtest.h>

namespace stop_test
{

struct StopCase
{
    const char* name;
    void (*stop)();
    const char* expected; // regex of the whole first line
};

const StopCase stop_cases[] = {
    {"PlainMessage", [] { base::fatal_stop("a bundle file path always has a parent directory"); },
     "^a bundle file path always has a parent directory\n  at .*stop_test\\.cpp:[0-9]+"},
    {"FailedCheck", [] { base::check(1 + 1 == 3, "tarnel::mir: block has no terminator"); },
     "^tarnel::mir: block has no terminator\n  at .*stop_test\\.cpp:[0-9]+"},
    {"Formatted", [] { base::fatal_stopf("index %d out of range for %s", 7, "ports"); },
     "^index 7 out of range for ports\n  at .*stop_test\\.cpp:[0-9]+"},
};

TEST(FatalStopDeathTest, PrintsExactMessageThenLocation)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

TEST(FatalStopDeathTest, CutsOverlongFormattedMessage)
{
    EXPECT_DEATH(base::fatal_stopf("%s%s", std::string(2000, 'x').c_str(), "tail"), "^x{1023}\n  at ");
}

TEST(Check, PassesWhenConditionHolds)
{
    base::check(true, "never printed");
    SUCCEED();
}

} // namespace stop_test
