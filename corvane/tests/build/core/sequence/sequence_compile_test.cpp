// The sequence core run on the machine: audio stages on the engine's audio processor meeting frame-exactly
// across block sizes, stages that play nothing skipped, one instance at two positions summed, and its
// probe.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace build_core_sequence_sequence_compile_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::sequence::SequenceCore;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

// Compiles sequence cores around audio or fake children, runs them over several splits into blocks
// and compares each frame, stage value and event with positions worked out by hand. Streams 0 and
// 1 of the results are the places of the tail and the stage, and the container's outputs follow
// from index 2. The first test checks how two stages meet, the second what happens when one
// instance stands at two positions, and the last which cells and names a list of stages produces.
constexpr float f32_max = std::numeric_limits<float>::max();
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);

const InstanceId first = instance_with(0x0102030405060708ull, 0x11);
const InstanceId silent = instance_with(0x0102030405060708ull, 0x22);
const InstanceId second = instance_with(0x0102030405060708ull, 0x33);

// Copies the instance's voice path into a vector, the form in which it can be compared with a run
// event's path.
std::vector<tarnel::hir::OriginItem> path_of(const InstanceId& instance)
{
    const tarnel::hir::Origin origin = corvane::build::core::instance_voice_path(instance);
    return {origin.begin(), origin.end()};
}

// Sample `k` of channel `c` of the numbered buffer, or silence outside [from, to).
float numbered(std::int64_t k, std::size_t c, std::int64_t from, std::int64_t to)
{
    // The + 1 keeps the first sample of channel 0 from being 0, which would look like silence.
    // Sample 0 of channel 1 is 1001. `k` is signed because callers pass frames from before the
    // clip's start.
    return k >= from && k < to ? static_cast<float>(static_cast<std::int64_t>(c) * 1000 + k + 1) : 0.0f;
}

// Event codes from 1024 up are probes; the rest keep their order, so the result can be compared
// directly with a run that has no probes.
std::vector<RunEvent> without_probes(const std::vector<RunEvent>& events)
{
    std::vector<RunEvent> kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                 [](const RunEvent& e) { return e.code < 1024; });
    return kept;
}

// The first stage plays [0, 400) from frame 100 (its tail from frame 400); the second has a 50-frame head,
// [1000, 1050), before a body [1050, 1200) and a tail to 1250. With `skipped`, a stage that plays nothing
// stands between them.
class SequenceMeeting : public testing::TestWithParam<bool>
{
};

TEST_P(SequenceMeeting, NextBodyBeginsWhereTheTailBeginsWithItsHeadBefore)
{
    const bool skipped = GetParam();
    ContainerSetting setting;
    setting.outputs = {stereo, stereo, stereo};
    // The four positions are head start, body start, tail start and end in buffer samples; the
    // last argument is the output the child feeds.
    setting.children = {audio_child(first, {0, 0, 300, 400}, 0),
                        audio_child(second, {1000, 1050, 1200, 1250}, 1)};
    SequenceCore core{{first, second}};
    if (skipped)
    {
        // This child is tied to output 2, so that output must stay silent whether or not the stage
        // is in the sequence.
        ContainerChild nothing = fake_child_of(silent, {}, 2);
        nothing.plays_nothing = true;
        setting.children.push_back(nothing);
        core.stages = {first, silent, second};
    }
    const ContainerModule plain = compile_container(AnyClipCore(core), setting);
    // Switched on only after the first compile, so the two modules differ in nothing but their
    // probes.
    setting.probes = true;
    const ContainerModule probed = compile_container(AnyClipCore(core), setting);
    ASSERT_TRUE(plain.module && probed.module);
    EXPECT_TRUE(plain.probes.empty());
    ASSERT_EQ(probed.probes.size(), 1u);
    EXPECT_EQ(probed.probes[0].kind, 3);
    EXPECT_EQ(probed.probes[0].clip, setting.clip);
    // The list is the same with and without the middle stage: a stage that plays nothing gets no
    // cell and takes no number. The first stage has no started cell.
    const std::vector<std::string> cells{"1_started", "0_lifecycle", "1_lifecycle"};
    EXPECT_EQ(plain.memories, cells);

    CoreRunSetting run_setting;
    // The first body starts at frame 100, so its tail begins at 100 + 300 = 400. The second body
    // starts there, its 50-frame head at 350, its tail at 400 + 150 = 550, and it ends at 600.
    run_setting.body_dist = 100.0f;
    for (const std::vector<std::size_t>& blocks : block_patterns(900))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks, the first of " << blocks[0]);
        const CoreRun run =
            probed.module->run(container_parent_function, probed.outputs, blocks, run_setting);
        const CoreRun quiet =
            plain.module->run(container_parent_function, plain.outputs, blocks, run_setting);
        ASSERT_TRUE(run.ok && quiet.ok);
        // Collecting probes must not change the results by a single bit.
        EXPECT_EQ(quiet.streams, run.streams);
        EXPECT_EQ(quiet.uniforms, run.uniforms);

        for (std::size_t f = 0; f < run.streams[0].size(); ++f)
        {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            // Until frame 350 the last stage has not started and the tail distance is the largest
            // float. It is 200 at frame 350, 0 at 550 and -49 at 599, hence the signed frame
            // number.
            const auto at = static_cast<std::int64_t>(f);
            // The audio processor counts its tail distance on below zero; once the stage has ended it is 0.0.
            ASSERT_EQ(run.streams[0][f], f < 350 ? f32_max : f < 600 ? static_cast<float>(550 - at) : 0.0f);
            // The streams are interleaved, two channels to a frame. From 350 to 499 both stages
            // sound at once, each on its own output.
            for (std::size_t c = 0; c < 2; ++c)
            {
                ASSERT_EQ(run.streams[2][2 * f + c], numbered(at - 100, c, 0, 400));
                ASSERT_EQ(run.streams[3][2 * f + c], numbered(at - 350 + 1000, c, 1000, 1250));
                ASSERT_EQ(run.streams[4][2 * f + c], 0.0f);
            }
        }
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            // One past the block's last frame. A block that ends exactly at 600 still gives 2,
            // while one that runs past it gives 0.
            const std::size_t end = run.block_starts[b] + blocks[b];
            EXPECT_EQ(run.uniforms[1][b], end <= 600 ? 2 : 0) << "block " << b;
        }

        // Events with code 0 are taken as stage starts; there must be one per playing stage
        // however the frames are split into blocks.
        std::vector<RunEvent> starts;
        for (const RunEvent& event : quiet.events)
        {
            EXPECT_NE(event.path, path_of(silent));
            if (event.code == 0)
                starts.push_back(event);
        }
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0].path, path_of(first));
        EXPECT_EQ(starts[0].block, 0u);
        EXPECT_EQ(starts[1].path, path_of(second));
        // The second stage starts in the block that holds its head's first frame, 350, not its
        // body's, 400.
        EXPECT_EQ(starts[1].block, run.block_of(350));
        EXPECT_EQ(without_probes(run.events), quiet.events);

        // The latest started stage, reported once per block.
        std::vector<RunEvent> probes;
        for (const RunEvent& event : run.events)
            if (event.code >= 1024)
                probes.push_back(event);
        ASSERT_EQ(probes.size(), blocks.size());
        for (const RunEvent& probe : probes)
        {
            // The sequence's record is the only one in the list, so its index is 0 and the code is
            // 1024 itself.
            EXPECT_EQ(probe.code, 1024);
            // The payload counts playing stages: the second one reports 1 even when the silent
            // stage stands before it in the list. The block that contains frame 350 already
            // reports it.
            EXPECT_EQ(probe.payload, probe.block < run.block_of(350) ? 0 : 1) << "block " << probe.block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SequenceCompile, SequenceMeeting, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "PlaysNothingBetween" : "Adjacent"; });

// One instance at two positions against two instances of the same child: the shared output is their sum.
TEST(SequenceCompile, OneInstanceAtTwoPositionsSumsItsOutputs)
{
    // With the body at frame 100 these put the tail 40 frames and the end of the call 60 frames
    // after it. The second position's body begins at 140, which leaves frames 140 to 159 for an
    // overlap.
    const ChildScript script{40.0f, -60.0f};
    ContainerSetting twice;
    twice.outputs = {mono, mono};
    // A single child serves both positions, whereas the other container has two children with the
    // same script on separate outputs, so their sum is the expected value.
    twice.children = {fake_child_of(first, script, 0)};
    const ContainerModule shared = compile_container(AnyClipCore(SequenceCore{{first, first}}), twice);
    ContainerSetting apart;
    apart.outputs = {mono, mono};
    apart.children = {fake_child_of(first, script, 0), fake_child_of(second, script, 1)};
    const ContainerModule separate = compile_container(AnyClipCore(SequenceCore{{first, second}}), apart);
    ASSERT_TRUE(shared.module && separate.module);
    // The mix variable shows that the output really has two contributions to add.
    EXPECT_NE(std::find(shared.variables.begin(), shared.variables.end(), "mix_out0"),
              shared.variables.end());

    // The first stage's tail begins at frame 140, its call ends from frame 160 on.
    CoreRunSetting run_setting;
    run_setting.body_dist = 100.0f;
    for (const std::vector<std::size_t>& blocks : block_patterns(400))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks, the first of " << blocks[0]);
        const CoreRun sum =
            shared.module->run(container_parent_function, shared.outputs, blocks, run_setting);
        const CoreRun parts =
            separate.module->run(container_parent_function, separate.outputs, blocks, run_setting);
        ASSERT_TRUE(sum.ok && parts.ok);
        // Sharing an instance may change only how outputs are combined, so the tail and the stage
        // must match the container with separate instances.
        EXPECT_EQ(sum.streams[0], parts.streams[0]);
        EXPECT_EQ(sum.uniforms[1], parts.uniforms[1]);
        // Records whether both parts are nonzero in some frame; without that the sum could hold
        // even if one position were dropped.
        bool both = false;
        for (std::size_t f = 0; f < sum.streams[2].size(); ++f)
        {
            ASSERT_EQ(sum.streams[2][f], parts.streams[2][f] + parts.streams[3][f]) << "frame " << f;
            both = both || (parts.streams[2][f] != 0.0f && parts.streams[3][f] != 0.0f);
            // No stage feeds the second output.
            ASSERT_EQ(sum.streams[3][f], 0.0f) << "frame " << f;
        }
        EXPECT_TRUE(both) << "the two stages never overlap, so the sum shows nothing";
    }
}

// Which stages count: the cells and names follow the present stages only.
TEST(SequenceCompile, CellsAndNamesCountPresentStages)
{
    ContainerChild nothing = fake_child_of(silent, {}, 0);
    nothing.plays_nothing = true;
    struct Case
    {
        const char* name;
        std::vector<InstanceId> stages;
        // Compared as a whole, in order, while `made` and `not_made` only test whether single
        // names are present.
        std::vector<std::string> memories;
        std::vector<std::string> made;
        std::vector<std::string> not_made;
    };
    // In the third case the silent stage comes first, yet `first` is numbered 0 and there is no
    // "1_tail". With one playing stage there is nothing to hand over to, so the "next" names are
    // missing. With two, only stage 0 has them and only stage 1 has a started value.
    const Case cases[] = {
        {"no stages", {}, {}, {}, {"seq_stage", "probe_max", "probe_stage"}},
        {"only a stage that plays nothing", {silent}, {}, {}, {"0_tail", "seq_stage", "probe_stage"}},
        {"one present stage",
         {silent, first},
         {"0_lifecycle"},
         {"0_tail", "0_stage", "0_out0", "0_probe_contrib", "probe_stage"},
         {"1_tail", "seq_stage", "probe_max", "0_next_instance_key", "0_next_fired"}},
        {"two present stages",
         {first, silent, second},
         {"1_started", "0_lifecycle", "1_lifecycle"},
         {"1_started_v", "0_next_instance_key", "0_next_head_start", "0_next_fired", "seq_stage", "probe_max",
          "probe_stage"},
         {"2_tail", "1_next_fired", "0_started_v"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerSetting setting;
        setting.outputs = {mono, mono};
        setting.probes = true;
        // The same three children are offered in each case; only the core's list of stages decides
        // which are used.
        setting.children = {fake_child_of(first, {}, 0), nothing, fake_child_of(second, {}, 1)};
        const ContainerModule built = compile_container(AnyClipCore(SequenceCore{c.stages}), setting);
        ASSERT_TRUE(built.module);
        EXPECT_EQ(built.memories, c.memories);
        const auto has = [&](const std::string& name)
        { return std::find(built.variables.begin(), built.variables.end(), name) != built.variables.end(); };
        for (const std::string& name : c.made)
            EXPECT_TRUE(has(name)) << name;
        for (const std::string& name : c.not_made)
            EXPECT_FALSE(has(name)) << name;
        // An empty list of cells stands for a sequence with no playing stage, which adds no probe
        // record although probes are asked for.
        EXPECT_EQ(built.probes.size(), c.memories.empty() ? 0u : 1u);

        // Without present stages the core is silent and its tail has begun.
        if (c.memories.empty())
        {
            // Two blocks of 64 give 128 frames, all with tail 0 and silence, and a stage of 0 in
            // each block.
            const CoreRun run = built.module->run(container_parent_function, built.outputs, {64, 64}, {});
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(run.streams[0], std::vector<float>(128, 0.0f));
            EXPECT_EQ(run.uniforms[1], (std::vector<std::int32_t>{0, 0}));
            EXPECT_EQ(run.streams[2], std::vector<float>(128, 0.0f));
            EXPECT_TRUE(run.events.empty());
        }
    }
}

} // namespace build_core_sequence_sequence_compile_test
