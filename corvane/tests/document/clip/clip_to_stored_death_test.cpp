// A clip or mixer that lists an input, modulator or channel without its record breaks its invariants; the
// stored form stops the program with the map's look-up text instead of writing a short list.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace document_clip_clip_to_stored_death_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane_test::id_of;
using vessik_testing::stop_pattern;

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

Clip empty_clip()
{
    return Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
}

TEST(ClipToStoredDeathTest, StopsWithExactMessage)
{
    const StopCase cases[] = {
        {"InputWithoutRecord",
         []
         {
             Clip clip = empty_clip();
             clip.inputs.order.push_back(id_of<ClipInputId>(0x1a));
             (void)clip.to_stored();
         },
         "no entry found for key"},
        {"ModulatorWithoutRecord",
         []
         {
             Clip clip = empty_clip();
             clip.modulators.order.push_back(id_of<ModulatorId>(0x1b));
             (void)clip.to_stored();
         },
         "no entry found for key"},
        {"ChannelWithoutRecord",
         []
         {
             mixer::Mixer mixer;
             mixer.channels.push_back(id_of<ChannelId>(0x1c));
             (void)mixer.to_stored();
         },
         "no entry found for key"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace document_clip_clip_to_stored_death_test
