// The timeline core's stops on broken invariants of its compile context: an item without its record, no
// "bpm" input, an instance output no item feeds, and a clip id whose low half is zero.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/tests/build/core/timeline/timeline_module.h"

#include <gtest/gtest.h>

#include <array>

namespace build_core_timeline_timeline_compile_death_test
{

using namespace corvane_test;
using corvane::document::ClipId;
using corvane::document::InstanceId;
using corvane::document::LaneId;
using corvane::document::clip::core::timeline::Beats;
using corvane::document::clip::core::timeline::Lane;
using corvane::document::clip::core::timeline::Timeline;

// Writes only the first and the last byte, so the low half of the id (bytes 8 to 15) is all zero
// exactly when `last` is 0. A non-zero `first` keeps the id as a whole from being zero in that
// case.
ClipId clip_with_high(std::uint8_t first, std::uint8_t last)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    bytes[15] = last;
    return ClipId{base::Uuid(bytes)};
}

TEST(TimelineCompileDeathTest, StopsOnBrokenInvariants)
{
    const InstanceId item = instance_with(0x0c, 0x01);
    std::array<std::uint8_t, 16> lane_bytes{};
    lane_bytes[15] = 1;
    Timeline timeline = *Timeline::create(Beats{Beats::ticks_per_beat});
    // The item stands in the timeline itself, at beat 0, in every case; the settings below must
    // name the same instance for the core to find its record.
    timeline.insert_lane(0, LaneId{base::Uuid(lane_bytes)}, Lane{std::nullopt, {{item, Beats{0}}}});
    TimelineSetting fed;
    fed.clip = clip_with_high(0x7e, 0x31);
    fed.outputs = 1;
    fed.items = {TimelineItem{item, {}, {}, {0}}};
    // The one item still feeds position 0 only, so raising the count to 2 leaves output 1 without
    // a source.
    TimelineSetting unfed = fed;
    unfed.outputs = 2;
    TimelineSetting zero_low = fed;
    zero_low.clip = clip_with_high(0x7e, 0);
    const struct
    {
        const char* name;
        // A reference, so the three settings have to outlive the table.
        const TimelineSetting& setting;
        std::optional<std::size_t> drop_record;
        bool drop_bpm;
        const char* message;
    } cases[] = {
        {"an item without its record", fed, 0, false, "no entry found for key"},
        {"no bpm input", fed, std::nullopt, true, "no entry found for key"},
        {"an output no item feeds", unfed, std::nullopt, false,
         "every instance output is routed from an item"},
        {"a clip id whose low half is zero", zero_low, std::nullopt, false,
         "clip_id low 64 bits are non-zero"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so a stop ends only that process and the loop
        // goes on to the next case.
        EXPECT_DEATH(compile_timeline_only(timeline, c.setting, c.drop_record, c.drop_bpm),
                     vessik_testing::stop_pattern(c.message));
    }
}

} // namespace build_core_timeline_timeline_compile_death_test
