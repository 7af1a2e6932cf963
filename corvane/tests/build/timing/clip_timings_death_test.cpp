// The timing table's stops: a tempo its use does not name, and a root indexing past the records.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/timing/clip_timings.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace corvane::build::timing;
using vessik_testing::stop_pattern;

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(ClipTimingsDeathTest, StopsOnBrokenInvariants)
{
    const corvane::document::ClipId clip = corvane_test::id_with<corvane::document::ClipId>(1, 1);
    const std::vector<StopCase> cases = {
        {"a tempo the use does not name",
         [&]
         {
             const InstanceTiming use{{}, Extent{}, 0};
             (void)use.tempo_of(Tempo{{ValueKey::RootTempo{clip}}, 120.0, 120.0});
         },
         "a tempo of an instance's timing is named here"},
        {"a root past the records",
         [&]
         {
             ClipTimings timings;
             timings.roots.emplace(clip, 0);
             (void)timings.get(clip);
         },
         "a timing root indexes a record of the table"},
    };
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace
