// The stops of resolving a clip for the clip view, with their exact texts.

#include "corvane/src/document/clip/resolution.h"

#include "base/testing/stop_pattern.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace document_clip_clip_resolution_death_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane_test::id_of;
using vessik_testing::stop_pattern;

// Runs each stop through EXPECT_DEATH, which executes it in a child process and matches the error
// output, so the test itself survives both. One stop comes from resolving an inconsistent clip,
// the other from calling the depth calculation directly.
TEST(ClipResolutionDeathTest, Stops)
{
    struct StopCase
    {
        const char* name;
        std::function<void()> stop;
        // Plain text; stop_pattern turns it into what EXPECT_DEATH matches.
        std::string message;
    };
    const StopCase cases[] = {
        {"InputListedWithoutRecord",
         []
         {
             Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
             clip.insert_input_at(id_of<ClipInputId>(0x01),
                                  inputs::Input{std::nullopt, "", {inputs::InputSettings::Bool{false}}}, 0);
             // Clears the records but leaves the order list, so resolving still meets id 0x01 and
             // finds no record for it.
             clip.inputs.records.clear();
             (void)clip.resolve_inputs();
         },
         "no entry found for key"},
        {"ReversedSpan",
         []
         { (void)modulation::resolved_depth(io::DepthBound{io::DepthBound::FromSpan{}}, 5.0f, 1.0f, 0.0f); },
         "a depth bound derives from an ordered span, not 5.0..=1.0"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace document_clip_clip_resolution_death_test
