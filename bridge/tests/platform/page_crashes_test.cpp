/*
 * Feeds a crash tracker a list of made-up end times and compares its answer to each with the
 * expected reload or refusal. The tracker remembers earlier ends, so a case is one sequence in
 * time order on a fresh tracker.
 */
#include "bridge/src/platform/page_crashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform_page_crashes_test
{

using bridge::platform::PageCrashes;
using namespace std::chrono_literals;

struct Case
{
    const char* name;
    // When each end comes, from the first.
    std::vector<std::chrono::milliseconds> ends;
    // Whether each is reloaded.
    std::vector<bool> reloaded;
};

TEST(PageCrashes, ReloadsUntilTheFifthEndWithinAMinute)
{
    // An end exactly a minute old no longer counts: at 60s the one at 0ms has left and four
    // remain, so the page is reloaded, while at 59999ms it still makes five.
    const Case cases[] = {
        {"one end", {0ms}, {true}},
        {"five in a row", {0ms, 10ms, 20ms, 30ms, 40ms}, {true, true, true, true, false}},
        {"four, then one after the first left the minute",
         {0ms, 1s, 2s, 3s, 60s},
         {true, true, true, true, true}},
        {"the fifth just inside the minute", {0ms, 1s, 2s, 3s, 59999ms}, {true, true, true, true, false}},
        {"once down, a late end stays down",
         {0ms, 1ms, 2ms, 3ms, 4ms, 10min},
         {true, true, true, true, false, false}},
        {"ends spread over minutes never stop the reloads",
         {0ms, 20s, 40s, 60s, 80s, 100s, 120s, 140s},
         {true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PageCrashes crashes;
        const PageCrashes::Clock::time_point start{1h};
        std::vector<bool> reloaded;
        for (std::chrono::milliseconds end : c.ends)
            reloaded.push_back(crashes.reload_after(start + end));
        EXPECT_EQ(reloaded, c.reloaded);
        // Giving up is final, so the last answer alone tells the state.
        EXPECT_EQ(crashes.given_up(), !c.reloaded.back());
    }
}

} // namespace platform_page_crashes_test
