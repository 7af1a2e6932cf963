// The clip's stage and its stopped-playing report: tail gates only with an active tail device and only over
// audio outputs, the stage held at 1 while a delay still sounds after the core stops, and event 5 once per
// run whatever the stage does afterwards.

#include "corvane/src/build/build.h"
#include "corvane/src/build/tail_gates.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace corvane::document;
using clip::mixer::ChannelSource;
using clip::mixer::Step;
using clip::mixer::StepKind;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;
using corvane::build::Build;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using data_type::ChannelLayout;
using data_type::ChannelType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::Ty;

const ClipId a = id_with<ClipId>(0xa, 0xa);
const AssetId asset = id_with<AssetId>(0xa55e7, 1);
const ChannelId first = id_with<ChannelId>(0xc4, 1);
const ChannelId second = id_with<ChannelId>(0xc4, 2);
const ChannelId inner = id_with<ChannelId>(0xc4, 3);
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

Step device_step(Device device, std::uint64_t n, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(std::move(device)), id_with<StepId>(0x57, n),
                bypassed};
}
Step device_step(DeviceKind kind, std::uint64_t n, bool bypassed = false)
{
    return device_step(Device(kind), n, bypassed);
}

Build build_of(const Document& document, bool probes = false)
{
    corvane::build::BuildState state;
    state.options.collect_probes = probes;
    auto build = corvane::build::compile_document(document, state);
    if (!build.ok())
        ADD_FAILURE() << build.error().message();
    return build.ok() ? std::move(*build) : Build{};
}

// An audio clip on a mono asset of 4,000 frames whose core output feeds channel `first`, the clip's first
// output of `layout`.
Document audio_document(ChannelLayout layout, std::vector<Step> steps)
{
    DocumentFixture f;
    f.asset(asset, 4000, 48000, ChannelLayout::mono)
        .clip(a, corvane_test::audio_core(asset, 10, 50, 150, 200))
        .output(a, first, ChannelType::audio(layout));
    Document document = f.document();
    clip::Clip& held = document.clips.at(a);
    held.connections.outputs.insert_or_assign(
        ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}}, first);
    held.mixer.channel(first)->steps = std::move(steps);
    return document;
}

std::size_t count_named(const tarnel::hir::HirFunction& function, std::string_view name)
{
    return static_cast<std::size_t>(std::count_if(function.variables.begin(), function.variables.end(),
                                                  [&](const auto& variable)
                                                  { return variable.name == name; }));
}

std::vector<tarnel::ops::ActivityDetector> detectors(const tarnel::hir::HirFunction& function)
{
    std::vector<tarnel::ops::ActivityDetector> found;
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
        for (const char* name : {"tail_gate", "tail_gate_any", "tail_gate_stage", "clip_stage"})
            EXPECT_EQ(count_named(function, name), 0u) << name;
        // The playing states read the core's stage itself.
        EXPECT_EQ(count_named(function, "playing"), 1u);
    }

    // A delay in a channel whose only output carries notes: nothing to gate.
    DocumentFixture f;
    f.asset(asset, 4000, 48000, ChannelLayout::mono)
        .clip(a, corvane_test::audio_core(asset, 10, 50, 150, 200))
        .output(a, first, ChannelType::notes());
    Document document = f.document();
    document.clips.at(a).mixer.push_channel(
        inner, clip::mixer::MixerChannel{{device_step(DeviceKind::delay, 1)}, std::nullopt, mono});
    document.clips.at(a).connections.outputs.insert_or_assign(
        ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}}, inner);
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
        EXPECT_EQ(detectors(function), (std::vector{tarnel::ops::ActivityDetector{-60.0f, 0.15f, 2}}));
        EXPECT_EQ(count_named(function, "tail_gate"), 1u);
        EXPECT_EQ(count_named(function, "tail_gate_any"), 0u);
        EXPECT_EQ(count_named(function, "tail_gate_stage"), 1u);
        EXPECT_EQ(count_named(function, "clip_stage"), 1u);
    }
    // A notes output between a mono and a stereo one; the tail device sits in a channel that is no output.
    DocumentFixture f;
    f.asset(asset, 4000, 48000, ChannelLayout::mono)
        .clip(a, corvane_test::audio_core(asset, 10, 50, 150, 200))
        .output(a, first, mono)
        .output(a, inner, ChannelType::notes())
        .output(a, second, stereo);
    Document document = f.document();
    const ChannelId hidden = id_with<ChannelId>(0xc4, 9);
    document.clips.at(a).mixer.push_channel(
        hidden, clip::mixer::MixerChannel{{device_step(DeviceKind::filter, 1)}, std::nullopt, mono});
    const Build build = build_of(document);
    ASSERT_TRUE(build.left_out.empty());
    const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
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
    delay.set_param_value(DeviceParamId::checked("feedback"), ScalarValue::decimal(0.0f));
    delay.set_param_value(DeviceParamId::checked("mix"), ScalarValue::decimal(50.0f));
    corvane_test::ClipRunSetting setting;
    setting.block_frames = 256;
    setting.blocks = 40;
    // The core plays frames 960 to 1149 of the run.
    setting.body_dist = 1000.0f;
    const corvane_test::ClipRun dry = corvane_test::run_clip(
        build_of(audio_document(ChannelLayout::mono, {device_step(DeviceKind::gain, 1)})), a, setting);
    const corvane_test::ClipRun wet = corvane_test::run_clip(
        build_of(audio_document(ChannelLayout::mono, {device_step(delay, 1)})), a, setting);
    ASSERT_EQ(dry.blocks.size(), setting.blocks);
    ASSERT_EQ(wet.blocks.size(), setting.blocks);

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
            EXPECT_TRUE(stage == core || stage == 1) << stage;
            if (audible)
            {
                EXPECT_EQ(stage, 1);
            }
            rang_out = rang_out || (stage == 1 && audible && k > 4);
            if (fell_silent)
            {
                EXPECT_EQ(stage, core);
            }
            fell_silent = fell_silent || stage == core;
        }
    }
    EXPECT_TRUE(rang_out);
    EXPECT_EQ(wet.blocks.back().stage, 0);
    EXPECT_TRUE(std::all_of(wet.blocks.back().outputs[0].begin(), wet.blocks.back().outputs[0].end(),
                            [](float x) { return x == 0.0f; }));

    // Each run reports the stop once, in its first block that does not play.
    for (const corvane_test::ClipRun* run : {&dry, &wet})
    {
        std::size_t first_quiet = 0;
        while (first_quiet < run->blocks.size() && run->blocks[first_quiet].stage == 2)
            ++first_quiet;
        ASSERT_EQ(run->events.size(), 1u);
        EXPECT_EQ(run->events[0].code, 5);
        EXPECT_FALSE(run->events[0].has_payload);
        EXPECT_EQ(run->events[0].block, first_quiet);
    }
}

// A function of a uniform I32 stage that reports the playing states and passes the stage on.
tarnel::hir::HirFunction playing_states_function()
{
    const Ty i32 = Ty::scalar(PrimitiveType::i32, Timing::uniform);
    tarnel::hir::HirBuilder builder("playing", {i32});
    const tarnel::hir::ExprId stage = builder.add_param(i32, "stage");
    corvane::build::compile_playing_states(builder, stage);
    return std::move(builder).finish({stage});
}

TEST(PlayingStates, ReportTheStopInTheFirstQuietBlockOnlyOncePerRun)
{
    struct Case
    {
        std::vector<std::int32_t> stages;
        // The block that reports, if any.
        std::optional<std::size_t> reported;
    };
    const std::vector<Case> cases = {
        {{2, 2, 1, 1, 0}, 2},      {{0, 0, 2}, 0},    {{2, 0, 2, 0, 2, 1}, 1},
        {{2, 2, 2}, std::nullopt}, {{1, 2, 2, 0}, 0}, {{2, -1}, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::PrintToString(test.stages));
        std::optional<corvane_test::HirRun> run = corvane_test::HirRun::build(playing_states_function(), 8);
        ASSERT_TRUE(run);
        std::vector<std::size_t> reports;
        for (std::size_t k = 0; k < test.stages.size(); ++k)
        {
            const std::vector<std::int32_t> in{test.stages[k]};
            tarnel_test::HostUniform<std::int32_t> out({-7});
            ASSERT_TRUE(run->run({corvane_test::uniform_i32(in)}, {out.mut()}, 8).ok());
            EXPECT_EQ(out.values[0], test.stages[k]);
            for (const std::int32_t code : run->take_event_codes())
            {
                EXPECT_EQ(code, 5);
                reports.push_back(k);
            }
        }
        EXPECT_EQ(reports, test.reported ? std::vector{*test.reported} : std::vector<std::size_t>{});
    }
}

} // namespace
