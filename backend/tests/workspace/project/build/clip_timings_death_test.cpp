// The mapping's stops: more tempi than a u32 counts, an instance of a timing the build does not list, and
// an instance that binds no tempo for one its timing names.

#include "backend/src/workspace/project/build/clip_timings.h"
#include "backend/src/workspace/project/build/tempo_table.h"
#include "backend/tests/mapping/support.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace workspace_project_build_clip_timings_death_test
{

using namespace mapping_support;
using corvane::build::timing::ClipTiming;
using corvane::build::timing::InstanceTiming;
using vessik_testing::stop_pattern;

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

// A holder whose one instance plays the record `timing`, and the record the build lists after it.
void map_instance_of(std::uint32_t timing, const Extent& played)
{
    const corvane::document::ClipId holder = clip_id(1);
    const corvane::document::Document document =
        corvane_test::DocumentFixture().clip(holder, corvane_test::stack_core()).document();
    ClipTiming holding;
    holding.own = Extent{seconds(0, 0), seconds(0, 0), seconds(0, 0)};
    holding.instances.emplace(instance_id(1), InstanceTiming{{}, played, timing});
    ClipTiming listed;
    listed.own = played;
    corvane::build::Build build;
    build.timings = std::make_shared<const corvane::build::timing::ClipTimings>(
        corvane::build::timing::ClipTimings{{holding, listed}, {{holder, 0}}});
    (void)backend::workspace::project::build::map_document(document, build);
}

TEST(MapDocumentDeathTest, StopsOnBrokenInvariants)
{
    const Extent in_seconds{seconds(0, 0), seconds(1, 1), seconds(1, 1)};
    const Tempo tempo = root_tempo(clip_id(2), 120.0, 120.0);
    const std::vector<StopCase> cases = {
        {"a tempo past the u32 range",
         [] {
             (void)backend::workspace::project::build::next_tempo_number(
                 std::numeric_limits<std::uint32_t>::max());
         },
         "a document's tempi fit a u32"},
        {"an instance of a timing the build does not list", [&] { map_instance_of(2, in_seconds); },
         "an instance's timing indexes a record of the table"},
        {"an instance that binds no tempo its timing names",
         [&] {
             map_instance_of(1, Extent{seconds(0, 0), beats(tempo, 1, 1), beats(tempo, 1, 1)});
         },
         "a tempo of an instance's timing is named here"},
    };
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace workspace_project_build_clip_timings_death_test
