// The stack core run on the machine: audio layers on the engine's audio processor, a layer stored disabled,
// a layer whose enabled input turns false after it started (with and without a reset of the clip's key), the
// tail while a layer waits, its probes, and the layer that wins a shared output.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace build_core_stack_stack_compile_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::stack::StackCore;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

constexpr float f32_max = std::numeric_limits<float>::max();
constexpr float never = std::numeric_limits<float>::infinity();
// As thresholds for the enabled input, minus infinity lies below every finite body distance and
// plus infinity above all of them, so these two layers never change state during a run.
constexpr float always = -std::numeric_limits<float>::infinity();
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// The three ids share their high half and differ in the low one, so paths and keys must take the
// low half into account to keep the layers apart.
const InstanceId headed = instance_with(0x0a0b0c0d0e0f1011ull, 0x41);
const InstanceId stored_off = instance_with(0x0a0b0c0d0e0f1011ull, 0x42);
const InstanceId latched = instance_with(0x0a0b0c0d0e0f1011ull, 0x43);

// The path is copied into a plain vector so that it can be compared with the path a run event
// carries.
std::vector<tarnel::hir::OriginItem> path_of(const InstanceId& instance)
{
    const tarnel::hir::Origin origin = corvane::build::core::instance_voice_path(instance);
    return {origin.begin(), origin.end()};
}

// The sample expected at source frame k of channel c, with silence outside [from, to). The added 1
// keeps the very first sample from looking like silence: channel 0 at frame 0 gives 1, and channel
// 1 at frame 49 gives 1050.
float numbered(std::int64_t k, std::size_t c, std::int64_t from, std::int64_t to)
{
    return k >= from && k < to ? static_cast<float>(static_cast<std::int64_t>(c) * 1000 + k + 1) : 0.0f;
}

corvane::document::ClipId stack_clip()
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0x5c;
    bytes[15] = 0x77;
    return corvane::document::ClipId{base::Uuid(bytes)};
}

// Three layers from body distance 100: "headed" plays a 50-frame head [0, 50) from frame 50 and its body
// [50, 450) from frame 100 (tail from frame 400); "stored_off" is stored disabled; "latched" plays [2000,
// 2200) from frame 100, its enabled input true only while the body distance is above 0.
ContainerSetting three_layers(bool probes)
{
    ContainerSetting setting;
    setting.clip = stack_clip();
    setting.outputs = {stereo, stereo, stereo};
    // Source frame 50 of "headed" falls on frame 100, so its 350 is frame 400, where the tail
    // reaches zero, and its 450 is frame 500. The last argument is the output each layer feeds.
    setting.children = {audio_child(headed, {0, 50, 350, 450}, 0),
                        audio_child(stored_off, {3000, 3000, 3500, 3600}, 1),
                        audio_child(latched, {2000, 2000, 2100, 2200}, 2)};
    // One threshold for each child, in the order of the children above.
    setting.enabled_above = {always, never, 0.0f};
    setting.probes = probes;
    return setting;
}

class StackLayers : public testing::TestWithParam<bool>
{
};

// The same core is compiled with and without probes and run with equal settings. Streams and
// uniforms must agree, so probes may add events but must not change what is heard.
TEST_P(StackLayers, DisabledLayerNeverRunsAndAStartedLayerKeepsItsLatchUntilAReset)
{
    const bool reset = GetParam();
    const AnyClipCore core(StackCore{{headed, stored_off, latched}});
    const ContainerModule probed = compile_container(core, three_layers(true));
    const ContainerModule plain = compile_container(core, three_layers(false));
    ASSERT_TRUE(probed.module && plain.module);
    EXPECT_TRUE(plain.probes.empty());
    ASSERT_EQ(probed.probes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(probed.probes[i].kind, 4);
        EXPECT_EQ(probed.probes[i].index, i);
        EXPECT_EQ(probed.probes[i].clip, stack_clip());
    }

    // Expectations are computed from frame numbers and from each block's own start and length, so
    // they hold however the run is cut into blocks.
    for (const std::vector<std::size_t>& blocks : block_patterns(700))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks, the first of " << blocks[0]);
        CoreRunSetting setting;
        setting.body_dist = 100.0f;
        // The reset comes in the first block from frame 150 on, after the layer started and its input fell.
        std::size_t reset_at = std::numeric_limits<std::size_t>::max();
        // Without a reset both markers lie past every frame and block, so the comparisons with
        // them further down are always true and need no separate branch.
        std::size_t reset_block = blocks.size();
        if (reset)
        {
            std::size_t start = 0;
            std::size_t block = 0;
            // Blocks are summed until one starts at frame 150 or later. With blocks of 64 the
            // starts are 0, 64, 128 and 192, so the reset comes in block 3 at frame 192.
            while (start < 150)
                start += blocks[block++];
            reset_block = block;
            setting.reset_block = block;
            // The reset is aimed at the clip's state key, the same clip the setting was compiled
            // with; a key from another clip would not name this stack's state.
            setting.reset_key = corvane::build::state_key_of(stack_clip()).value;
            reset_at = start;
        }
        const CoreRun run = probed.module->run(container_parent_function, probed.outputs, blocks, setting);
        const CoreRun quiet = plain.module->run(container_parent_function, plain.outputs, blocks, setting);
        ASSERT_TRUE(run.ok && quiet.ok);
        // Events are left out of this comparison because the probed run has additional ones.
        EXPECT_EQ(quiet.streams, run.streams);
        EXPECT_EQ(quiet.uniforms, run.uniforms);

        for (std::size_t f = 0; f < run.streams[0].size(); ++f)
        {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            // The frame has to be signed: before a layer starts, `at - 50` is negative and must
            // fall outside its range, where an unsigned value would wrap around.
            const auto at = static_cast<std::int64_t>(f);
            // Until frame 100 the latched layer waits to start; the disabled one adds nothing after.
            const bool latched_plays = f < reset_at;
            // The stack's tail is the longest among its layers. At frame 100 "headed" has 300
            // frames left and "latched" 100, so "headed" decides from there on, and the reset
            // leaves this value unchanged.
            ASSERT_EQ(run.streams[0][f], f < 100 ? f32_max : std::max(400.0f - static_cast<float>(f), 0.0f));
            for (std::size_t c = 0; c < 2; ++c)
            {
                // The reset must not disturb this layer, whose input stays true: the same samples
                // are expected in both variants, from source frame 0 at frame 50 to source frame
                // 449 at frame 499.
                ASSERT_EQ(run.streams[2][2 * f + c], numbered(at - 50, c, 0, 450));
                ASSERT_EQ(run.streams[3][2 * f + c], 0.0f);
                // Once started, the layer plays on although its enabled input is false. The reset
                // clears that latch, and since the input is still false it stays silent from the
                // reset block's first frame.
                ASSERT_EQ(run.streams[4][2 * f + c],
                          latched_plays ? numbered(at - 100 + 2000, c, 2000, 2200) : 0.0f);
            }
        }
        // The stage is one value a block, and a block that runs past the end already counts as
        // finished: with blocks of 64, [448, 512) gives 0 because 512 lies beyond 500.
        for (std::size_t b = 0; b < blocks.size(); ++b)
            EXPECT_EQ(run.uniforms[1][b], run.block_starts[b] + blocks[b] <= 500 ? 2 : 0) << "block " << b;

        // Starts are counted in the run without probes. Two are expected with and without the
        // reset, so the latched layer must not start again after losing its latch.
        std::size_t starts = 0;
        for (const RunEvent& event : quiet.events)
        {
            EXPECT_NE(event.path, path_of(stored_off));
            EXPECT_LT(event.code, 1024);
            if (event.code == 0)
                ++starts;
        }
        EXPECT_EQ(starts, 2u);

        // Per block, each layer's playing value in layer order; the disabled layer never plays.
        std::vector<RunEvent> probes;
        for (const RunEvent& event : run.events)
            if (event.code >= 1024)
                probes.push_back(event);
        // An ASSERT, because the checks below index three probe events for each block.
        ASSERT_EQ(probes.size(), 3 * blocks.size());
        for (std::size_t i = 0; i < probes.size(); ++i)
        {
            // The code carries the layer and the position carries the block: event 7 belongs to
            // block 2 and layer 1, so its code is 1025.
            EXPECT_EQ(probes[i].code, 1024 + static_cast<std::int32_t>(i % 3));
            EXPECT_EQ(probes[i].block, i / 3);
        }
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            SCOPED_TRACE(testing::Message() << "block " << b);
            const std::size_t end = run.block_starts[b] + blocks[b];
            EXPECT_EQ(probes[3 * b].payload, end <= 500 ? 1 : 0);
            EXPECT_EQ(probes[3 * b + 1].payload, 0);
            // A layer counts as playing while it still waits, so blocks before frame 100 report 1
            // too. It drops to 0 in the block that runs past frame 300, or in the reset block if
            // that comes first.
            EXPECT_EQ(probes[3 * b + 2].payload, end <= 300 && b < reset_block ? 1 : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StackCompile, StackLayers, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "ResetAfterStart" : "NoReset"; });

// Two layers feeding one output: the later one's value, whichever order they start in.
TEST(StackCompile, LaterLayerWinsASharedOutput)
{
    ContainerSetting setting;
    setting.outputs = {stereo};
    setting.children = {audio_child(headed, {0, 50, 350, 450}, 0),
                        audio_child(latched, {2000, 2000, 2100, 2200}, 0)};
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "headed last" : "headed first");
        // Only the order in the core changes; the children in the setting keep theirs. The winner
        // must therefore follow from the core's list and not from the order of the setting.
        const AnyClipCore core(swapped ? StackCore{{latched, headed}} : StackCore{{headed, latched}});
        const ContainerModule built = compile_container(core, setting);
        ASSERT_TRUE(built.module);
        CoreRunSetting run_setting;
        run_setting.body_dist = 100.0f;
        // Eight blocks of 64 make 512 frames, which runs past the end of the longer layer at frame
        // 500.
        const CoreRun run = built.module->run(container_parent_function, built.outputs,
                                              {64, 64, 64, 64, 64, 64, 64, 64}, run_setting);
        ASSERT_TRUE(run.ok);
        for (std::size_t f = 0; f < run.streams[2].size() / 2; ++f)
        {
            const auto at = static_cast<std::int64_t>(f);
            // The later layer replaces the output even where it is silent. With "latched" last,
            // frames 50 to 99 and those from 300 on must be zero although "headed" has samples
            // there, so the layers are neither mixed nor used as a fallback for each other.
            const float expected =
                swapped ? numbered(at - 50, 0, 0, 450) : numbered(at - 100 + 2000, 0, 2000, 2200);
            ASSERT_EQ(run.streams[2][2 * f], expected) << "frame " << f;
        }
    }
}

// What the stack binds by its number of layers.
TEST(StackCompile, NamesAndCellsByLayerCount)
{
    struct Case
    {
        const char* name;
        std::vector<InstanceId> layers;
        bool probes;
        // The memories are compared as a complete list in order, whereas `made` and `not_made`
        // only test for single names, so a case need not list every variable.
        std::vector<std::string> memories;
        std::vector<std::string> made;
        std::vector<std::string> not_made;
    };
    // The aggregate tail and stage appear only from two layers on, as one layer's own values
    // already serve for the whole. The `playing` variables depend on the probes and not on the
    // count.
    const Case cases[] = {
        {"no layers", {}, true, {}, {}, {"agg_tail", "agg_stage"}},
        {"one layer",
         {headed},
         true,
         {"l0_lifecycle", "l0_started"},
         {"l0_enabled", "l0_state_v", "l0_finished_v", "l0_not_finished", "l0_live", "l0_gate_tail",
          "l0_tail", "l0_stage", "l0_out0", "l0_playing"},
         {"agg_tail", "agg_stage"}},
        {"two layers without probes",
         {headed, latched},
         false,
         {"l0_lifecycle", "l0_started", "l1_lifecycle", "l1_started"},
         {"agg_tail", "agg_stage", "l1_out0"},
         {"l0_playing", "l1_playing"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerSetting setting;
        setting.outputs = {stereo};
        setting.probes = c.probes;
        // Both children are set up in every case, but only those listed in `c.layers` may leave
        // cells behind: the one-layer case expects none with the prefix `l1`.
        setting.children = {audio_child(headed, {0, 50, 350, 450}, 0),
                            audio_child(latched, {2000, 2000, 2100, 2200}, 0)};
        // Without layers nothing would feed the output, so this case compiles without any.
        if (c.layers.empty())
            setting.outputs.clear();
        const ContainerModule built = compile_container(AnyClipCore(StackCore{c.layers}), setting);
        ASSERT_TRUE(built.module);
        EXPECT_EQ(built.memories, c.memories);
        EXPECT_EQ(built.probes.size(), c.probes ? c.layers.size() : 0u);
        const auto has = [&](const std::string& name)
        { return std::find(built.variables.begin(), built.variables.end(), name) != built.variables.end(); };
        for (const std::string& name : c.made)
            EXPECT_TRUE(has(name)) << name;
        for (const std::string& name : c.not_made)
            EXPECT_FALSE(has(name)) << name;
        if (c.layers.empty())
        {
            // An empty stack must still compile and run: two blocks of 64 give 128 tail values of
            // zero, one zero stage for each block and no events.
            const CoreRun run = built.module->run(container_parent_function, built.outputs, {64, 64}, {});
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(run.streams[0], std::vector<float>(128, 0.0f));
            EXPECT_EQ(run.uniforms[1], (std::vector<std::int32_t>{0, 0}));
            EXPECT_TRUE(run.events.empty());
        }
    }
}

// Each layer's child gets its own key from the stack's parent key: the parent key times the multiplier,
// wrapping, plus the layer's folded instance id, whatever the parent key (the fake child reports it each
// block).
TEST(StackCompile, EveryLayerIsCalledWithItsOwnInstanceKey)
{
    const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
    const std::vector<InstanceId> layers{headed, stored_off, latched};
    ContainerSetting setting;
    setting.outputs = {mono, mono, mono};
    // Each layer feeds its own output, so no layer is covered by a later one while the keys are
    // checked.
    for (std::size_t i = 0; i < layers.size(); ++i)
        setting.children.push_back(fake_child_of(layers[i], {}, i));
    const ContainerModule built = compile_container(AnyClipCore(StackCore{layers}), setting);
    ASSERT_TRUE(built.module);
    // The values cover a small key, a negative one, one large enough to wrap when multiplied, and
    // zero, where the product vanishes and each layer's key is its folded id alone.
    for (const std::int64_t parent_key :
         {std::int64_t{1}, std::int64_t{-7}, std::int64_t{0x0123456789abcdef}, std::int64_t{0}})
    {
        SCOPED_TRACE(testing::Message() << "parent key " << parent_key);
        CoreRunSetting run_setting;
        run_setting.body_dist = 0.0f;
        run_setting.instance_key = parent_key;
        const CoreRun run =
            built.module->run(container_parent_function, built.outputs, {64, 64}, run_setting);
        ASSERT_TRUE(run.ok);
        std::vector<std::int64_t> expected;
        // The sum is formed in unsigned arithmetic, which wraps modulo 2^64, since overflow of the
        // signed type would be undefined. For parent key 0 the key of "headed" is
        // 0x0a0b0c0d0e0f1011 ^ 0x41, that is 0x0a0b0c0d0e0f1050.
        for (const InstanceId& layer : layers)
            expected.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(parent_key) *
                                                             corvane::build::core::instance_key_multiplier +
                                                         corvane::build::core::folded_instance_id(layer)));
        // The layers are called in their order, each block.
        for (std::size_t block = 0; block < 2; ++block)
        {
            // Keys are gathered in the order of the events, so one comparison covers their values,
            // the order of the calls and that each layer is called once in the block.
            std::vector<std::int64_t> keys;
            for (const RunEvent& event : run.events)
                if (event.code == child_key_event && event.block == block)
                    keys.push_back(*event.payload);
            EXPECT_EQ(keys, expected) << "block " << block;
        }
    }
}

} // namespace build_core_stack_stack_compile_test
