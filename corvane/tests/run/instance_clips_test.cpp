// The document's map from instances to the clips they play.

#include "corvane/src/run/live_build.h"

#include "corvane/src/document/clip/core/stack/stack_core.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/run/live_build_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::run
{
namespace run_instance_clips_test
{

using testing::named_clip;

// Builds small documents by hand and checks the map from instance to played clip, both when
// collected from a whole document and when filled clip by clip. Both ways give one flat map across
// the clips, so an instance id met again replaces the earlier entry instead of adding one.
const ClipId lead = named_clip("lead");
const ClipId bass = named_clip("bass");
const ClipId gone = named_clip("gone");

// Fills all sixteen bytes with one value, so different arguments give different ids and equal ones
// the same id.
InstanceId instance(std::uint8_t byte)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(byte);
    return InstanceId{base::Uuid(bytes)};
}

document::clip::Clip clip_holding(std::vector<std::pair<InstanceId, ClipId>> instances)
{
    document::clip::Clip clip =
        document::clip::Clip::create(std::nullopt, document::clip::core::stack::StackCore{});
    for (const auto& [id, played] : instances)
        clip.instances.emplace(id, document::clip::ClipInstance{played, {}, {}});
    return clip;
}

TEST(InstanceClips, OneEntryPerInstanceTheLastRepeatWins)
{
    document::Document document;
    document.clips.emplace(lead, clip_holding({{instance(1), bass}, {instance(2), bass}}));
    document.clips.emplace(bass, clip_holding({{instance(3), gone}}));
    document.clips.emplace(gone, clip_holding({}));
    InstanceClips collected = collect_instance_clips(document);
    // Two instances from lead, one from bass and none from the empty clip make 3.
    EXPECT_EQ(collected.size(), 3u);
    EXPECT_EQ(collected.at(instance(1)), bass);
    EXPECT_EQ(collected.at(instance(2)), bass);
    EXPECT_EQ(collected.at(instance(3)), gone);

    InstanceClips map = new_instance_clips();
    insert_instance_clips(map, clip_holding({{instance(1), bass}}));
    insert_instance_clips(map, clip_holding({{instance(1), lead}, {instance(4), gone}}));
    // Instance 1 comes in twice, first playing bass and then lead, and instance 4 once: two
    // entries, with the later lead in place of bass.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(instance(1)), lead);

    // Each map hashes with keys of its own.
    EXPECT_NE(map.hash_function().k0, collected.hash_function().k0);
}

} // namespace run_instance_clips_test
} // namespace corvane::run
