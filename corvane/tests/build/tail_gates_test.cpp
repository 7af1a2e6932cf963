// The clip's stage: tail gates only with an active tail device and only over audio outputs, and the stage
// held at 1 while a delay still sounds after the core stops, with the stop reported once.

#include "corvane/src/build/build.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/mixer_fixture.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/ops/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace build_tail_gates_test
{

using namespace corvane::document;
using clip::mixer::Step;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;
using corvane::build::Build;
using corvane_test::count_named;
using corvane_test::device_step;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using data_type::ChannelLayout;
using data_type::ChannelType;

// Builds small one-clip documents and checks the result from two sides. The first two tests count
// named nodes and activity detectors in the HIR of the clip's function; the last one runs that
// function block by block and reads stages, samples and events. Documents come from audio_document
// or straight from the fixture, pass through build_of, and the clip's function is then looked up
// under the same id `a`. The checks on HIR come after the check that nothing was left out, because
// an incomplete build could lack gates for another reason.
const ClipId a = id_with<ClipId>(0xa, 0xa);
const AssetId asset = id_with<AssetId>(0xa55e7, 1);
const ChannelId first = id_with<ChannelId>(0xc4, 1);
const ChannelId second = id_with<ChannelId>(0xc4, 2);
// Plays two parts: a mono audio channel that is no output in the first test, and the notes output
// between two audio outputs in the second.
const ChannelId inner = id_with<ChannelId>(0xc4, 3);
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// The tests take references into build.hir, so a caller that does so keeps the returned Build in a
// named local for as long as it uses them.
Build build_of(const Document& document)
{
    return corvane_test::build_document(document, false);
}

// The clip's core feeds channel `first`, its first output, of `layout`.
Document audio_document(ChannelLayout layout, std::vector<Step> steps)
{
    Document document = corvane_test::audio_fixture(a, asset, first, ChannelType::audio(layout)).document();
    corvane_test::route_core(document, a, first);
    // Replaces the whole step list, so the channel holds exactly the given devices and an empty
    // list leaves it without any.
    document.clips.at(a).mixer.channel(first)->steps = std::move(steps);
    return document;
}

std::vector<tarnel::ops::ActivityDetector> detectors(const tarnel::hir::HirFunction& function)
{
    std::vector<tarnel::ops::ActivityDetector> found;
    // Walks the expressions in the order the function stores them, so comparing the whole vector
    // also checks the order of the gates, not just their number.
    for (const tarnel::hir::Expr& expr : function.exprs)
        if (const auto* apply = expr.as<tarnel::hir::Apply>())
            if (const auto* detector = apply->op.get_if<tarnel::ops::ActivityDetector>())
                found.push_back(*detector);
    return found;
}

TEST(TailGates, NoneWithoutAnActiveTailDeviceOrAnAudioOutput)
{
    struct Case
    {
        const char* name;
        ChannelLayout layout;
        std::vector<Step> steps;
    };
    // The last case bypasses its devices through the third argument of device_step. An active
    // delay or filter does bring gates, as the next test shows, so there the bypass alone explains
    // their absence.
    const std::vector<Case> cases = {
        {"no device", ChannelLayout::mono, {}},
        {"gain", ChannelLayout::mono, {device_step(DeviceKind::gain, 1)}},
        {"compressor", ChannelLayout::mono, {device_step(DeviceKind::compressor, 1)}},
        {"tremolo", ChannelLayout::mono, {device_step(DeviceKind::tremolo, 1)}},
        {"pan", ChannelLayout::mono, {device_step(DeviceKind::pan, 1)}},
        {"mono to stereo", ChannelLayout::mono, {device_step(DeviceKind::to_stereo, 1)}},
        {"bypassed tail devices",
         ChannelLayout::mono,
         {device_step(DeviceKind::delay, 1, true), device_step(DeviceKind::filter, 2, true),
          device_step(DeviceKind::chorus, 3, true)}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Build build = build_of(audio_document(test.layout, test.steps));
        ASSERT_TRUE(build.left_out.empty());
        const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
        EXPECT_TRUE(detectors(function).empty());
        // Checked by name as well as through detectors, which sees only the detector operator and
        // would miss a leftover combining or stage node.
        for (const char* name : {"tail_gate", "tail_gate_any", "tail_gate_stage", "clip_stage"})
            EXPECT_EQ(count_named(function, name), 0u) << name;
        // The playing states read the core's stage itself.
        EXPECT_EQ(count_named(function, "playing"), 1u);
    }

    // A delay in a channel whose only output carries notes: nothing to gate.
    Document document = corvane_test::audio_fixture(a, asset, first, ChannelType::notes()).document();
    // This delay is active, so the lack of an audio output is the one reason left for having no
    // gates.
    document.clips.at(a).mixer.push_channel(
        inner, clip::mixer::MixerChannel{{device_step(DeviceKind::delay, 1)}, std::nullopt, mono});
    corvane_test::route_core(document, a, inner);
    const Build build = build_of(document);
    ASSERT_TRUE(build.left_out.empty());
    const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
    EXPECT_TRUE(detectors(function).empty());
    EXPECT_EQ(count_named(function, "clip_stage"), 0u);
}

TEST(TailGates, OneGatePerAudioOutputInOutputOrderAnyOverSeveral)
{
    // One stereo output.
    {
        const Build build =
            build_of(audio_document(ChannelLayout::stereo, {device_step(DeviceKind::delay, 1)}));
        ASSERT_TRUE(build.left_out.empty());
        const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
        // The last number follows the width of the output: 2 for this stereo one, and below 1 for
        // the mono and 2 for the stereo output. The first two are the same for all three gates.
        EXPECT_EQ(detectors(function), (std::vector{tarnel::ops::ActivityDetector{-60.0f, 0.15f, 2}}));
        EXPECT_EQ(count_named(function, "tail_gate"), 1u);
        // A single gate has nothing to be combined with, so the any node appears only in the
        // second half, where there are two gates.
        EXPECT_EQ(count_named(function, "tail_gate_any"), 0u);
        EXPECT_EQ(count_named(function, "tail_gate_stage"), 1u);
        EXPECT_EQ(count_named(function, "clip_stage"), 1u);
    }
    // A notes output between a mono and a stereo one; the tail device sits in a channel that is no output.
    DocumentFixture f = corvane_test::audio_fixture(a, asset, first, mono);
    f.output(a, inner, ChannelType::notes()).output(a, second, stereo);
    Document document = f.document();
    const ChannelId hidden = id_with<ChannelId>(0xc4, 9);
    // The filter is the clip's only tail device here and sits in neither audio output, yet both
    // get a gate: the condition holds for the clip as a whole, not output by output.
    document.clips.at(a).mixer.push_channel(
        hidden, clip::mixer::MixerChannel{{device_step(DeviceKind::filter, 1)}, std::nullopt, mono});
    const Build build = build_of(document);
    ASSERT_TRUE(build.left_out.empty());
    const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
    // Three outputs give two detectors: the notes output between them adds none and does not
    // disturb the order.
    EXPECT_EQ(detectors(function), (std::vector{tarnel::ops::ActivityDetector{-60.0f, 0.15f, 1},
                                                tarnel::ops::ActivityDetector{-60.0f, 0.15f, 2}}));
    EXPECT_EQ(count_named(function, "tail_gate"), 2u);
    EXPECT_EQ(count_named(function, "tail_gate_any"), 1u);
    EXPECT_EQ(count_named(function, "clip_stage"), 1u);
}

TEST(TailGates, KeepTheStageAtOneWhileTheDelaySoundsAfterTheCoreStops)
{
    Device delay(DeviceKind::delay);
    delay.set_param_value(DeviceParamId::checked("delay"), ScalarValue::decimal(10.0f));
    // Without feedback the echo does not repeat, so the tail can end well within the run.
    delay.set_param_value(DeviceParamId::checked("feedback"), ScalarValue::decimal(0.0f));
    delay.set_param_value(DeviceParamId::checked("mix"), ScalarValue::decimal(50.0f));
    corvane_test::ClipRunSetting setting;
    // 40 blocks of 256 frames make 10,240 frames. The core's frames 960 to 1149 fall into blocks 3
    // (768 to 1023) and 4 (1024 to 1279).
    setting.block_frames = 256;
    setting.blocks = 40;
    // The core plays frames 960 to 1149 of the run.
    setting.body_dist = 1000.0f;
    // A gain brings no gates, so the dry run's stage is the core's own and serves as the reference
    // for the wet run, block by block.
    const corvane_test::ClipRun dry = corvane_test::run_clip(
        build_of(audio_document(ChannelLayout::mono, {device_step(DeviceKind::gain, 1)})), a, setting);
    const corvane_test::ClipRun wet = corvane_test::run_clip(
        build_of(audio_document(ChannelLayout::mono, {device_step(delay, 1)})), a, setting);
    // A failed block ends a run early, so the sizes are asserted before the loop indexes both runs
    // with the same k.
    ASSERT_EQ(dry.blocks.size(), setting.blocks);
    ASSERT_EQ(wet.blocks.size(), setting.blocks);

    // These two keep the loop from passing on nothing: rang_out proves that a held tail was heard,
    // and fell_silent marks that the hold has ended.
    bool rang_out = false;
    bool fell_silent = false;
    for (std::size_t k = 0; k < setting.blocks; ++k)
    {
        SCOPED_TRACE(testing::Message() << "block " << k);
        const std::int32_t core = dry.blocks[k].stage;
        const std::int32_t stage = wet.blocks[k].stage;
        const auto& samples = wet.blocks[k].outputs[0];
        const bool audible =
            std::any_of(samples.begin(), samples.end(), [](float x) { return std::fabs(x) >= 0.001f; });
        if (core == 2)
            EXPECT_EQ(stage, 2);
        else
        {
            // A quiet block may still be held at 1, so either value passes; an audible one must
            // read 1 even where the core already reads another stage.
            EXPECT_TRUE(stage == core || stage == 1) << stage;
            if (audible)
            {
                EXPECT_EQ(stage, 1);
            }
            // Block 4 holds the core's last frames, so sound from block 5 on can come only from
            // the delay.
            rang_out = rang_out || (stage == 1 && audible && k > 4);
            // Read before it is updated below, so the check starts with the block after the first
            // match: once the stage is back at the core's, it may not rise to 1 again.
            if (fell_silent)
            {
                EXPECT_EQ(stage, core);
            }
            fell_silent = fell_silent || stage == core;
        }
    }
    EXPECT_TRUE(rang_out);
    // The last block covers frames 9984 to 10,239. Its samples must be exactly zero, not merely
    // below the audible threshold.
    EXPECT_EQ(wet.blocks.back().stage, 0);
    EXPECT_TRUE(std::all_of(wet.blocks.back().outputs[0].begin(), wet.blocks.back().outputs[0].end(),
                            [](float x) { return x == 0.0f; }));

    // Each run reports the stop once, in its first block that does not play.
    for (const corvane_test::ClipRun* run : {&dry, &wet})
    {
        // The wet stage is 2 exactly where the dry one is, as the loop above checked, so both runs
        // get the same block here: the tail does not delay the event.
        std::size_t first_quiet = 0;
        while (first_quiet < run->blocks.size() && run->blocks[first_quiet].stage == 2)
            ++first_quiet;
        ASSERT_EQ(run->events.size(), 1u);
        EXPECT_EQ(run->events[0].code, 5);
        EXPECT_FALSE(run->events[0].has_payload);
        EXPECT_EQ(run->events[0].block, first_quiet);
    }
}

} // namespace build_tail_gates_test
