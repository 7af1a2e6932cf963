// The stops of live builds' pipeline look-ups, with their exact texts: guarantees of the build (a clip's
// pipeline exists, voice params are atom ports), never bad input.

#include "corvane/src/run/voice_preparation.h"

#include "base/testing/stop_pattern.h"
#include "corvane/tests/run/live_build_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane::run
{
namespace run_live_build_death_test
{

using testing::named_clip;
using vessik_testing::stop_pattern;

// Runs each look-up that must stop the process and compares the text it stops with. The builds
// come ready-made from the test support, holding either a tombstone in place of the clip's
// pipeline or a structured voice param, and every case goes through the same death check.
const ClipId clip = named_clip("clip");

TEST(LiveBuildDeathTest, StopsWithExactMessage)
{
    struct StopCase
    {
        const char* name;
        // Held as a callable so that filling the table runs nothing; the stop happens only inside
        // the death check.
        std::function<void()> stop;
        std::string message;
    };
    // The tombstone cases use different indices, 3, 1, 2 and 4, so each message must name the
    // index of its own build.
    const std::vector<StopCase> cases{
        {"a voice param type of a tombstone",
         [] { (void)testing::tombstone_build(clip, 3).voice_param_type(clip, 0); },
         "Pipeline at index 3 is a tombstone"},
        {"the stand-in of a tombstone", [] { (void)testing::tombstone_build(clip, 1).uses_stand_in(clip); },
         "Pipeline at index 1 is a tombstone"},
        {"a trigger on a tombstone",
         [] { (void)PreparedTrigger::prepare(testing::tombstone_build(clip, 2), clip, 0, {}); },
         "Pipeline at index 2 is a tombstone"},
        {"a note-on on a tombstone",
         [] { (void)note_on_command(testing::tombstone_build(clip, 4), clip, 0, 1, 60.0f, 1.0f); },
         "Pipeline at index 4 is a tombstone"},
        {"a structured voice param",
         [] { (void)testing::structured_param_build(clip).voice_param_type(clip, 0); },
         "expected an atom value type, got a structured event"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call runs in a child process, so the loop goes on to the next case after a stop.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace run_live_build_death_test
} // namespace corvane::run
