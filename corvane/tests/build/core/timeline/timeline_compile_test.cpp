// The timeline core compiled and run on the engine's timeline clock over fake children: an item's child
// reaches its body at the item's beat, the own head in samples for each head kind, items at one start in
// identifier order with the later one winning a shared output, the clock's starts, and a timeline without
// items.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/tests/build/core/timeline/timeline_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace build_core_timeline_timeline_compile_test
{

using namespace corvane_test;
using corvane::build::HeadDuration;
using corvane::document::ClipId;
using corvane::document::InstanceId;
using corvane::document::LaneId;
using corvane::document::clip::core::timeline::Beats;
using corvane::document::clip::core::timeline::Lane;
using corvane::document::clip::core::timeline::Timeline;

constexpr std::int64_t beat = Beats::ticks_per_beat;

LaneId lane_id(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0x1a;
    bytes[15] = n;
    return LaneId{base::Uuid(bytes)};
}

ClipId timeline_clip()
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0x7e;
    bytes[15] = 0x31;
    return ClipId{base::Uuid(bytes)};
}

// One lane per entry, in the given order.
Timeline timeline_of(std::int64_t body_ticks, const std::vector<std::pair<InstanceId, std::int64_t>>& items)
{
    Timeline timeline = *Timeline::create(Beats{body_ticks});
    for (std::size_t i = 0; i < items.size(); ++i)
        timeline.insert_lane(i, lane_id(static_cast<std::uint8_t>(i + 1)),
                             Lane{std::nullopt, {{items[i].first, Beats{items[i].second}}}});
    return timeline;
}

bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::vector<std::size_t>> long_patterns(std::size_t frames)
{
    const std::vector<std::vector<std::size_t>> all = block_patterns(frames);
    return {all[2], all[3]};
}

// 90 bpm at 48 kHz: 32,000 frames a beat. The item at beat 3 has a head of 0.5 s, so its child starts 24,000
// frames early and its body distance (5 − its output) reaches 0 at frame 96,000.
TEST(TimelineCompile, AnItemsChildReachesItsBodyAtTheItemsBeat)
{
    const InstanceId first = instance_with(0x0102030405060708ull, 0x11);
    const InstanceId second = instance_with(0x0102030405060708ull, 0x12);
    TimelineSetting setting;
    setting.clip = timeline_clip();
    setting.outputs = 2;
    setting.items = {TimelineItem{first, {}, {}, {0}},
                     TimelineItem{second, {}, HeadDuration{HeadDuration::Fixed{0.5}}, {1}}};
    const TimelineModule module =
        compile_timeline(timeline_of(4 * beat, {{second, 3 * beat}, {first, 0}}), setting);
    ASSERT_TRUE(module.module);
    EXPECT_EQ(module.clock_starts, (std::vector<double>{0.0, 3.0}));
    CoreRunSetting run_setting;
    run_setting.body_dist = 0.0f;
    run_setting.tempo = 90.0f;
    for (const std::vector<std::size_t>& blocks : long_patterns(98000))
    {
        SCOPED_TRACE(testing::Message() << "first block " << blocks[0]);
        const CoreRun run = module.module->run(timeline_parent_function, module.outputs, blocks, run_setting);
        ASSERT_TRUE(run.ok);
        const std::vector<float>& early = run.streams[3];
        const std::vector<float>& late = run.streams[4];
        EXPECT_NEAR(early[0], 5.0f, 0.01f);
        EXPECT_EQ(late[71000], 0.0f) << "waits for its head";
        EXPECT_NEAR(late[72001], 5.0f - 23999.0f, 2.0f) << "plays its head";
        const auto body = std::find_if(late.begin(), late.end(), [](float value) { return value >= 4.5f; });
        ASSERT_NE(body, late.end());
        const auto frame = static_cast<std::ptrdiff_t>(body - late.begin());
        EXPECT_LE(std::abs(frame - 96000), 1) << frame;
        EXPECT_NEAR(run.streams[0][1000], 127000.0f, 2.0f) << "the clock's tail";
        EXPECT_EQ(run.uniforms[1][0], 2);
    }
}

TEST(TimelineCompile, OwnHeadInSamplesForEachHeadKind)
{
    const struct
    {
        const char* name;
        HeadDuration head;
        float at_0;
        float at_500;
        std::vector<std::string> names;
    } cases[] = {
        {"zero", HeadDuration{HeadDuration::Zero{}}, 0.0f, 0.0f, {}},
        {"fixed", HeadDuration{HeadDuration::Fixed{0.5}}, 24000.0f, 24000.0f, {"own_head_dur_block"}},
        // pos × 0.001 s at pos = −body_dist = frame − 1000.
        {"unbounded",
         HeadDuration{HeadDuration::Unbounded{{0}, timeline_head_function}},
         -48000.0f,
         -24000.0f,
         {"own_neg_distance", "own_head_seconds"}},
        {"bounded",
         HeadDuration{HeadDuration::Bounded{2.0, {0}, timeline_head_function}},
         -48000.0f,
         -24000.0f,
         {"own_neg_distance", "own_head_seconds"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimelineSetting setting;
        setting.clip = timeline_clip();
        setting.own_head = c.head;
        const TimelineModule module = compile_timeline(*Timeline::create(Beats{beat}), setting);
        ASSERT_TRUE(module.module);
        EXPECT_TRUE(has(module.variables, "own_head_dur"));
        for (const std::string& name : c.names)
            EXPECT_TRUE(has(module.variables, name)) << name;
        const CoreRun run =
            module.module->run(timeline_parent_function, module.outputs, {64, 512, 100}, CoreRunSetting{});
        ASSERT_TRUE(run.ok);
        EXPECT_NEAR(run.streams[2][0], c.at_0, 0.5f);
        EXPECT_NEAR(run.streams[2][500], c.at_500, 0.5f);
    }
}

// Two items at beat 0 feed output 0; one ends as soon as its body starts (its lifecycle then idles the
// output), the other keeps playing. The item with the larger identifier comes later and wins the output.
TEST(TimelineCompile, ItemsAtOneStartGoByIdentifierAndTheLaterWinsASharedOutput)
{
    const struct
    {
        std::uint64_t ender;
        std::uint64_t runner;
        float output_later;
    } cases[] = {{0x02, 0x01, 0.0f}, {0x01, 0x02, 5.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ender " << c.ender);
        const InstanceId ender = instance_with(0x0a, c.ender);
        const InstanceId runner = instance_with(0x0a, c.runner);
        TimelineSetting setting;
        setting.clip = timeline_clip();
        setting.outputs = 1;
        setting.items = {TimelineItem{ender, ChildScript{0.0f, 0.0f}, {}, {0}},
                         TimelineItem{runner, {}, {}, {0}}};
        const TimelineModule module =
            compile_timeline(timeline_of(4 * beat, {{ender, 0}, {runner, 0}}), setting);
        ASSERT_TRUE(module.module);
        EXPECT_EQ(module.clock_starts, (std::vector<double>{0.0, 0.0}));
        for (const char* name : {"p0_body_dist", "p1_body_dist", "p0_lifecycle", "agg_stage"})
            EXPECT_TRUE(has(module.variables, name) || has(module.memories, name)) << name;
        const CoreRun run = module.module->run(timeline_parent_function, module.outputs,
                                               std::vector<std::size_t>(8, 512), {});
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.streams[3][3000], c.output_later);

        // The smaller identifier is item 0: its child runs, and reports its key, first.
        const InstanceId smaller = c.ender < c.runner ? ender : runner;
        const auto key_event =
            std::find_if(run.events.begin(), run.events.end(),
                         [](const RunEvent& event) { return event.code == child_key_event; });
        ASSERT_NE(key_event, run.events.end());
        EXPECT_EQ(key_event->payload,
                  static_cast<std::int64_t>(corvane::build::core::instance_key_multiplier +
                                            corvane::build::core::folded_instance_id(smaller)));
    }
}

TEST(TimelineCompile, ClockTakesItemStartsInBeatsInPositionOrder)
{
    const InstanceId a = instance_with(0x0b, 0x01);
    const InstanceId b = instance_with(0x0b, 0x02);
    const InstanceId c = instance_with(0x0b, 0x03);
    TimelineSetting setting;
    setting.clip = timeline_clip();
    setting.outputs = 1;
    setting.items = {TimelineItem{a, {}, {}, {0}}, TimelineItem{b, {}, {}, {0}},
                     TimelineItem{c, {}, {}, {0}}};
    const TimelineModule module =
        compile_timeline(timeline_of(3 * beat, {{a, 2 * beat}, {b, -beat}, {c, beat / 2}}), setting);
    EXPECT_EQ(module.clock_starts, (std::vector<double>{-1.0, 0.5, 2.0}));
    EXPECT_EQ(module.clock_end, 3.0);
}

std::vector<std::uint32_t> bits(const std::vector<float>& values)
{
    std::vector<std::uint32_t> out;
    out.reserve(values.size());
    for (const float value : values)
        out.push_back(std::bit_cast<std::uint32_t>(value));
    return out;
}

// A timeline's items yield only the outputs they route; the former program bound every output for every
// item. Both run side by side over fake children, some of which end (idling their outputs) while others
// keep playing: every output, the tail, the stage and every event (probes included) must be the same bits.
TEST(TimelineCompile, SoundsBitForBitAsTheFormerProgram)
{
    enum class Routing
    {
        separate, // item j feeds output j
        shared,   // every item feeds output 0
        mixed,    // item j feeds output j mod 3
    };
    const struct
    {
        const char* name;
        std::size_t items;
        Routing routing;
    } cases[] = {
        {"one item", 1, Routing::separate},        {"two items, one output", 2, Routing::shared},
        {"five separate", 5, Routing::separate},   {"seventeen mixed", 17, Routing::mixed},
        {"fifty separate", 50, Routing::separate}, {"fifty shared", 50, Routing::shared},
        {"fifty mixed", 50, Routing::mixed},
    };
    // 1/64 beat apart at 120 bpm is 375 frames; two items share each start, the first ones before 0.
    constexpr std::int64_t step = beat / 64;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimelineSetting setting;
        setting.clip = timeline_clip();
        setting.probes = true;
        setting.outputs = c.routing == Routing::separate ? c.items
                          : c.routing == Routing::shared ? 1
                                                         : std::min<std::size_t>(c.items, 3);
        std::vector<std::pair<InstanceId, std::int64_t>> placed;
        for (std::size_t j = 0; j < c.items; ++j)
        {
            // Larger identifiers first, so that the item order is not the order they are listed in.
            const InstanceId instance = instance_with(0x0c, 0x100 - j);
            const std::size_t output = c.routing == Routing::separate ? j
                                       : c.routing == Routing::shared ? 0
                                                                      : j % 3;
            const ChildScript script =
                j % 3 == 0 ? ChildScript{100.0f, -200.0f} : ChildScript{50.0f, -1.0e9f};
            const HeadDuration head =
                j % 2 == 0 ? HeadDuration{HeadDuration::Zero{}} : HeadDuration{HeadDuration::Fixed{0.004}};
            setting.items.push_back(TimelineItem{instance, script, head, {output}});
            placed.emplace_back(instance, static_cast<std::int64_t>(j / 2) * step - 2 * step);
        }
        const Timeline timeline = timeline_of(static_cast<std::int64_t>(c.items / 2 + 2) * step, placed);
        const TimelineModule compiled = compile_timeline(timeline, setting);
        setting.reference_program = true;
        const TimelineModule reference = compile_timeline(timeline, setting);
        ASSERT_TRUE(compiled.module);
        ASSERT_TRUE(reference.module);
        EXPECT_EQ(compiled.probes.size(), reference.probes.size());

        const std::size_t frames = c.items * 375 / 2 + 3000;
        std::vector<std::vector<std::size_t>> patterns = block_patterns(frames);
        if (c.items > 5)
            patterns.erase(patterns.begin()); // single frames: the small cases cover them
        for (const std::vector<std::size_t>& blocks : patterns)
        {
            SCOPED_TRACE(testing::Message() << "first block " << blocks[0] << " of " << blocks.size());
            const CoreRun run = compiled.module->run(timeline_parent_function, compiled.outputs, blocks, {});
            const CoreRun expected =
                reference.module->run(timeline_parent_function, reference.outputs, blocks, {});
            ASSERT_TRUE(run.ok);
            ASSERT_TRUE(expected.ok);
            ASSERT_EQ(run.streams.size(), expected.streams.size());
            for (std::size_t output = 0; output < run.streams.size(); ++output)
            {
                EXPECT_TRUE(bits(run.streams[output]) == bits(expected.streams[output]))
                    << "output " << output;
            }
            EXPECT_EQ(run.uniforms, expected.uniforms);
            EXPECT_EQ(run.events, expected.events);
            EXPECT_FALSE(run.events.empty());
        }
    }
}

// One beat of body at 120 bpm: 24,000 frames. Without items the stage is the clock's own.
TEST(TimelineCompile, WithoutItemsTheStageIsTheClocksAndTheProbeFollowsEarlierRecords)
{
    TimelineSetting setting;
    setting.clip = timeline_clip();
    setting.probes = true;
    const TimelineModule module = compile_timeline(*Timeline::create(Beats{beat}), setting);
    ASSERT_TRUE(module.module);
    EXPECT_TRUE(module.clock_starts.empty());
    EXPECT_TRUE(has(module.variables, "clock_stage"));
    EXPECT_FALSE(has(module.variables, "agg_stage"));
    ASSERT_EQ(module.probes.size(), 1u);
    EXPECT_EQ(module.probes[0].kind, 2);
    EXPECT_EQ(module.probes[0].clip, timeline_clip());
    CoreRunSetting run_setting;
    run_setting.body_dist = 0.0f;
    const std::vector<std::size_t> blocks(50, 512);
    const CoreRun run = module.module->run(timeline_parent_function, module.outputs, blocks, run_setting);
    ASSERT_TRUE(run.ok);
    for (std::size_t block = 0; block < blocks.size(); ++block)
    {
        const std::size_t last = run.block_starts[block] + 511;
        if (last + 1 < 24000 || last > 24001)
        {
            EXPECT_EQ(run.uniforms[1][block], last < 24000 ? 2 : 0) << block;
        }
    }
    ASSERT_EQ(run.events.size(), blocks.size());
    for (const RunEvent& event : run.events)
        EXPECT_EQ(event.code, 1024);
}

} // namespace build_core_timeline_timeline_compile_test
