// The mixer analyses stop on a listed channel without a record, which breaks the mixer's invariants. A send
// into a channel the mixer lacks is a finding, not a stop (clip_mixer_analysis_test.cpp).

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"

#include "base/testing/stop_pattern.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace document_clip_mixer_analysis_death_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane_test::id_of;
using vessik_testing::stop_pattern;

const ChannelId channel = id_of<ChannelId>(0xc1);
const data_type::ChannelType mono = data_type::ChannelType::audio(data_type::ChannelLayout::mono);

Clip clip_with_unrecorded_channel()
{
    Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
    clip.mixer.push_channel(channel, mixer::MixerChannel{{}, std::nullopt, mono});
    clip.mixer.channel_records.clear();
    return clip;
}

TEST(MixerAnalysisDeathTest, StopsWithExactMessage)
{
    struct StopCase
    {
        const char* name;
        std::function<void()> stop;
    };
    const StopCase cases[] = {
        {"OrderOfUnrecordedChannel", [] { (void)clip_with_unrecorded_channel().mixer.processing_order(); }},
        {"InputsOfUnrecordedChannel",
         [] { (void)clip_with_unrecorded_channel().channel_inputs({}, asset::AssetRegistry{}); }},
        {"AnalysisOfUnrecordedChannel",
         [] { (void)clip_with_unrecorded_channel().analyse_mixer({}, asset::AssetRegistry{}); }},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern("no entry found for key"));
    }
}

} // namespace document_clip_mixer_analysis_death_test
