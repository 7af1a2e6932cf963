// The head pass's stop: an audio core with a head whose asset the registry lacks, which the build leaves out
// before it asks for heads.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/core/core_heads.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

namespace build_core_core_heads_death_test
{

using namespace corvane::document;
using corvane_test::id_with;

TEST(CoreHeadsDeathTest, AnAudioHeadWithoutItsAsset)
{
    const ClipId audio = id_with<ClipId>(0xa, 0xa);
    const Document document =
        corvane_test::DocumentFixture()
            .clip(audio, corvane_test::audio_core(id_with<AssetId>(0xdead, 1), 0, 10, 10, 20))
            .document();
    const corvane::build::HeadTable heads;
    corvane::build::HeadDurationState state(document.clips.at(audio), audio, document, heads,
                                            document.assets);
    EXPECT_DEATH((void)corvane::build::core::head_duration(document.clips.at(audio).core, state),
                 vessik_testing::stop_pattern("the build omits a clip whose asset isn't in the registry"));
}

} // namespace build_core_core_heads_death_test
