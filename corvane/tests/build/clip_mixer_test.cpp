// Clips compiled whole through the build: audio clips playing their asset (the harness binds a numbered
// buffer, sample k of channel c being c × 1000 + k + 1) into the mixer, their probes, the mixer's routing,
// upmixing, sums and sends, and each issue that leaves a clip out.

#include "corvane/src/build/build.h"

#include "corvane/src/build/param_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/ops/engine.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace build_clip_mixer_test
{

using namespace corvane::document;
using clip::mixer::ChannelSource;
using clip::mixer::Step;
using clip::mixer::StepKind;
using clip::mixer::device::Device;
using clip::mixer::device::DeviceKind;
using corvane::build::Build;
using corvane::build::BuildState;
using corvane::build::LeaveOutReason;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using data_type::ChannelLayout;
using data_type::ChannelType;

// The second number of an id matters beyond telling ids apart: the operator test below expects
// clip a's state key to be 0xa, the second number here.
const ClipId a = id_with<ClipId>(0xa, 0xa);
const ClipId b = id_with<ClipId>(0xb, 0xb);
const ClipId c = id_with<ClipId>(0xc, 0xc);
const AssetId asset = id_with<AssetId>(0xa55e7, 1);
const ChannelId first = id_with<ChannelId>(0xc4, 1);
const ChannelId second = id_with<ChannelId>(0xc4, 2);
const ChannelId third = id_with<ChannelId>(0xc4, 3);
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
// The tail expected on frames before the clip's range begins, where no finite distance to the tail
// start is reported yet.
constexpr float far_tail = std::numeric_limits<float>::max();

// Asset frames of the clips below, at the engine's rate.
constexpr std::int64_t head_start = 10;
// With head_start at 10 and tail_end at 200, the clip plays asset frames 10 to 199. The tail end
// is exclusive, and body_start is the frame playing when the body distance reaches 0.
constexpr std::int64_t body_start = 50;
constexpr std::int64_t tail_start = 150;
constexpr std::int64_t tail_end = 200;

// Compiles the document and moves the result out. With probes false the build is expected to hold
// no probe records, which lets a test compare the same document with and without them.
Build build_of(const Document& document, bool probes = true)
{
    BuildState state;
    state.options.collect_probes = probes;
    auto build = corvane::build::compile_document(document, state);
    // A failed compile is recorded with the non-fatal ADD_FAILURE because gtest's ASSERT macros
    // need a function returning void. The caller then goes on with an empty Build, so its own
    // ASSERT checks or map lookups stop the test.
    if (!build.ok())
        ADD_FAILURE() << build.error().message();
    return build.ok() ? std::move(*build) : Build{};
}

ChannelSource core_output(const char* id = "output")
{
    return ChannelSource{ChannelSource::CoreOutput{OutputId::checked(id)}};
}

Step device(DeviceKind kind, std::uint64_t n, bool bypassed = false)
{
    // Device steps and send steps take ids from different families, 0x57 here and 0x5e in send, so
    // a device and a send given the same n still differ. Steps sharing a channel need distinct n
    // within a family.
    return Step{std::nullopt, std::nullopt, StepKind::device(Device(kind)), id_with<StepId>(0x57, n),
                bypassed};
}
Step send(const ChannelId& target, std::uint64_t n, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::send(target), id_with<StepId>(0x5e, n), bypassed};
}

// A channel of `holder` that is not an output.
void add_channel(Document& document, const ClipId& holder, const ChannelId& id, ChannelType type,
                 std::vector<Step> steps = {})
{
    // The channel is pushed into the mixer without touching mixer.outputs, so what it carries can
    // reach the clip's result only through its sends. The holder must already be in the document,
    // since at throws otherwise.
    document.clips.at(holder).mixer.push_channel(
        id, clip::mixer::MixerChannel{std::move(steps), std::nullopt, type});
}
void route(Document& document, const ClipId& holder, ChannelSource source, const ChannelId& channel)
{
    // Connections are keyed by source, so routing the same source again replaces its channel,
    // while a different source may feed the same channel. Neither end is checked here, which lets
    // the issue cases below store dangling routes.
    document.clips.at(holder).connections.outputs.insert_or_assign(std::move(source), channel);
}

// An audio clip `id` on the asset whose core output feeds its one output channel.
DocumentFixture& audio_clip(DocumentFixture& f, const ClipId& id, ChannelLayout layout)
{
    // The asset and its output channel share one layout, so the core's signal needs no conversion
    // on its way in. Tests take the document from the fixture and then connect the core to the
    // channel with route.
    return f.asset(asset, 4000, 48000, layout)
        .clip(id, corvane_test::audio_core(asset, head_start, body_start, tail_start, tail_end))
        .output(id, first, ChannelType::audio(layout));
}

// Blocks of `block` frames, the body distance starting at 100.
corvane_test::ClipRunSetting setting_of(std::size_t block, std::size_t blocks)
{
    corvane_test::ClipRunSetting setting;
    setting.block_frames = block;
    setting.blocks = blocks;
    // The start value asset_frame relies on: changing it here without changing the 100 there would
    // shift all expected samples.
    setting.body_dist = 100.0f;
    return setting;
}

// The asset frame playing at a frame of the run (the body distance starts at 100 and falls by one).
std::int64_t asset_frame(std::size_t frame)
{
    // This works out as frame - 50: run frame 0 is asset frame -50, frame 60 reaches head_start,
    // frame 100 body_start and frame 250 tail_end. The cast keeps the arithmetic signed, since the
    // first 50 results are negative.
    return body_start - (100 - static_cast<std::int64_t>(frame));
}

TEST(AudioClip, PlaysItsRangeWithTailStageAndPositionProbe)
{
    for (const ChannelLayout layout : {ChannelLayout::mono, ChannelLayout::stereo})
        for (const std::size_t block : {std::size_t{16}, std::size_t{64}, std::size_t{100}})
        {
            const std::size_t channels = layout == ChannelLayout::mono ? 1 : 2;
            SCOPED_TRACE(testing::Message() << "channels " << channels << ", blocks of " << block);
            DocumentFixture f;
            Document document = audio_clip(f, a, layout).document();
            route(document, a, core_output(), first);
            const Build build = build_of(document);
            ASSERT_TRUE(build.left_out.empty());

            const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
            // The outputs are a per-frame f32 and a per-block i32, matching the tail and stage
            // read from the run below, followed by one stream for the output channel. The mixer
            // test, with two output channels, therefore expects four.
            ASSERT_EQ(function.params.size(), 4u);
            ASSERT_EQ(function.outputs.size(), 3u);
            EXPECT_EQ(function.outputs[0], tarnel::hir::Ty::scalar(tarnel::data_type::PrimitiveType::f32,
                                                                   tarnel::data_type::Timing::stream));
            EXPECT_EQ(function.outputs[1], tarnel::hir::Ty::scalar(tarnel::data_type::PrimitiveType::i32,
                                                                   tarnel::data_type::Timing::uniform));
            ASSERT_NE(function.outputs[2].atom(), nullptr);
            EXPECT_EQ(function.outputs[2].atom()->channel_count(), channels);
            // The core's position, then the output channel's input and output levels.
            ASSERT_EQ(build.probes.size(), 5u);
            for (std::size_t position = 0; position < 5; ++position)
            {
                // Record order is part of the expectation, because a probe's event code is derived
                // from its position in this list: the core's position record sits at 0, so its
                // events carry code 1024.
                EXPECT_EQ(build.probes[position].kind, std::vector<int>({0, 9, 10, 11, 12})[position]);
                EXPECT_EQ(build.probes[position].clip, a);
            }

            // The block count gives 336, 384 and 400 frames for blocks of 16, 64 and 100, so each
            // run goes past frame 250 where the clip ends. Both the start at frame 60 and the end
            // fall inside a block for all three sizes.
            const corvane_test::ClipRunSetting setting = setting_of(block, 320 / block + 1);
            const corvane_test::ClipRun run = corvane_test::run_clip(build, a, setting);
            ASSERT_EQ(run.blocks.size(), setting.blocks);
            for (std::size_t k = 0; k < run.blocks.size(); ++k)
            {
                const corvane_test::ClipBlock& got = run.blocks[k];
                const std::int64_t last = asset_frame((k + 1) * block - 1);
                // The stage is one value per block and is judged at the block's last frame, so the
                // block in which the clip ends already reports 0. With blocks of 64, block 2 ends
                // at asset frame 141 and gives 2, while block 3 ends at 205 and gives 0.
                EXPECT_EQ(got.stage, last < tail_end ? 2 : 0) << "block " << k;
                for (std::size_t i = 0; i < block; ++i)
                {
                    const std::int64_t at = asset_frame(k * block + i);
                    const bool playing = at >= head_start && at < tail_end;
                    // The tail has three phases: the far value before the range, then the signed
                    // distance to tail_start, running from 140 at asset frame 10 down to -49 at
                    // frame 199, then 0 once the clip has ended. Negative values mean the tail is
                    // sounding.
                    const float tail = at < head_start ? far_tail
                                       : playing       ? static_cast<float>(tail_start - at)
                                                       : 0.0f;
                    // Exact float comparison works because the expected values are small whole
                    // numbers or the far constant. At asset frame 10 the samples are 11 on channel
                    // 0 and 1011 on channel 1, so a swapped channel or a shift of one frame would
                    // show.
                    ASSERT_EQ(got.tail[i], tail) << "frame " << k * block + i;
                    for (std::size_t ch = 0; ch < channels; ++ch)
                        ASSERT_EQ(got.outputs[0][i * channels + ch],
                                  playing ? static_cast<float>(ch * 1000 + at + 1) : 0.0f)
                            << "frame " << k * block + i << " channel " << ch;
                }
            }
            std::vector<corvane_test::ClipEvent> positions;
            for (const corvane_test::ClipEvent& event : run.events)
                if (event.code == 1024)
                    positions.push_back(event);
            // One position event is expected per block, including blocks before the clip starts
            // and after it ends. The call depth is 0 because the clip is run directly and not
            // through an instance.
            ASSERT_EQ(positions.size(), run.blocks.size());
            for (std::size_t k = 0; k < positions.size(); ++k)
            {
                EXPECT_TRUE(positions[k].has_payload);
                EXPECT_EQ(positions[k].call_depth, 0u);
                EXPECT_EQ(positions[k].block, k);
            }

            // The same document is compiled again without probes and run with the same setting.
            // The equal outputs at the end show that collecting probes does not change the sound.
            const Build quiet = build_of(document, false);
            EXPECT_TRUE(quiet.probes.empty());
            const corvane_test::ClipRun silent_probes = corvane_test::run_clip(quiet, a, setting);
            // Only the stop is reported.
            for (const corvane_test::ClipEvent& event : silent_probes.events)
                EXPECT_EQ(event.code, 5);
            ASSERT_EQ(silent_probes.blocks.size(), run.blocks.size());
            for (std::size_t k = 0; k < run.blocks.size(); ++k)
                EXPECT_EQ(silent_probes.blocks[k].outputs, run.blocks[k].outputs);
        }
}

TEST(AudioClip, EachPositionProbeReportsUnderItsRecordsPosition)
{
    DocumentFixture f;
    audio_clip(f, a, ChannelLayout::mono);
    f.clip(b, corvane_test::audio_core(asset, head_start, body_start, tail_start, tail_end));
    Document document = f.document();
    route(document, a, core_output(), first);
    const Build build = build_of(document);
    std::vector<ClipId> clips;
    for (std::size_t position = 0; position < build.probes.size(); ++position)
    {
        // Position records are found by kind and not by a fixed place, so the test does not depend
        // on which clip's records come first. The record's own place in the list is what enters
        // the event code.
        if (build.probes[position].kind != 0)
            continue;
        clips.push_back(build.probes[position].clip);
        const corvane_test::ClipRun run = corvane_test::run_clip(build, clips.back(), setting_of(64, 2));
        std::size_t reported = 0;
        for (const corvane_test::ClipEvent& event : run.events)
            reported += event.code == 1024 + static_cast<std::int32_t>(position) ? 1 : 0;
        // Two blocks are run, so the clip must report twice under its own code. A clip reporting
        // under the other clip's position would give 0 here.
        EXPECT_EQ(reported, 2u);
    }
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_NE(clips[0], clips[1]);
}

// The audio operator applied in the clip's function, with the key of its state.
std::pair<tarnel::ops::AudioOperator, tarnel::hir::StateKey> audio_operator(const Build& build,
                                                                            const ClipId& id)
{
    // Returns the first audio operator found in the function's expressions, which is enough here
    // because these clips have a single audio core. If none is found the test fails and a default
    // pair is returned.
    for (const tarnel::hir::Expr& expr : build.hir.function(build.clip_functions.at(id))->exprs)
        if (const auto* apply = expr.as<tarnel::hir::Apply>())
            if (const auto* op = apply->op.get_if<tarnel::ops::AudioOperator>())
                return {*op, apply->state_key};
    ADD_FAILURE() << "no audio operator";
    return {};
}

TEST(AudioClip, OperatorTakesTheRangeLoadModeAndTheClipsStateKey)
{
    // This id has 0 as its second number, the case in which the state key cannot simply be taken
    // from that number.
    const ClipId zero_low = id_with<ClipId>(0xd, 0);
    DocumentFixture f;
    audio_clip(f, a, ChannelLayout::stereo)
        .clip(zero_low, corvane_test::audio_core(asset, head_start, body_start, tail_start, tail_end));
    Document document = f.document();
    // Only clip a is switched to streaming. The other clip keeps the load mode set by audio_core,
    // so one build covers both modes. std::get throws if the core is not an audio core.
    std::get<clip::core::audio::AudioCore>(document.clips.at(a).core.value()).load.value =
        clip::core::audio::LoadMode::Stream{250};
    const Build build = build_of(document);
    ASSERT_TRUE(build.left_out.empty());

    const auto [streamed, streamed_key] = audio_operator(build, a);
    // The streaming load carries head_start and body_start besides its own 250, while the operator
    // holds the full range of four frames as well.
    EXPECT_EQ(streamed,
              (tarnel::ops::AudioOperator{tarnel::ops::StreamLoad{250, head_start, body_start}, asset.uuid,
                                          head_start, body_start, tail_start, tail_end, 48000, true}));
    EXPECT_EQ(streamed_key, tarnel::hir::StateKey(0xa));
    const auto [in_memory, zero_key] = audio_operator(build, zero_low);
    EXPECT_EQ(in_memory.load_mode, tarnel::ops::LoadMode(tarnel::ops::InMemoryLoad{}));
    // A zero second number is replaced by a fixed nonzero key, whereas clip a's 0xa is used
    // unchanged.
    EXPECT_EQ(zero_key, tarnel::hir::StateKey(0x2545F4914F6CDD1D));
}

TEST(Mixer, UpmixesSumsSendsAndLeavesUnfedChannelsSilent)
{
    // The core feeds a mono channel that sends twice into a stereo output; a mono channel without input
    // also sends there; a second stereo output has no input at all.
    DocumentFixture f;
    Document document =
        audio_clip(f, a, ChannelLayout::mono).output(a, second, stereo).output(a, third, stereo).document();
    clip::Clip& held = document.clips.at(a);
    // Replacing the output list turns the first channel into an inner one: it is still fed by the
    // core, but is now heard only through its sends. The list order also sets the order of the
    // run's outputs, second at 0 and third at 1.
    held.mixer.outputs = {second, third};
    // One send stands before the gain and one after it, and the gain is left at its default. Both
    // active sends should arrive at full level, while the bypassed one adds nothing.
    held.mixer.channel(first)->steps = {send(second, 1), device(DeviceKind::gain, 2), send(second, 3),
                                        send(second, 4, true)};
    const ChannelId unfed = id_with<ChannelId>(0xc4, 9);
    add_channel(document, a, unfed, mono, {send(second, 5)});
    route(document, a, core_output(), first);
    const Build build = build_of(document);
    ASSERT_TRUE(build.left_out.empty());
    const tarnel::hir::HirFunction& function = *build.hir.function(build.clip_functions.at(a));
    EXPECT_EQ(function.params.size(), 4u);
    ASSERT_EQ(function.outputs.size(), 4u);

    const corvane_test::ClipRun run = corvane_test::run_clip(build, a, setting_of(64, 4));
    ASSERT_EQ(run.blocks.size(), 4u);
    for (std::size_t k = 0; k < run.blocks.size(); ++k)
        for (std::size_t i = 0; i < 64; ++i)
        {
            // The four blocks cover 256 frames and end at asset frame 205, so silence is checked
            // on both sides of the range.
            const std::int64_t at = asset_frame(k * 64 + i);
            const bool playing = at >= head_start && at < tail_end;
            const float sample = playing ? static_cast<float>(at + 1) : 0.0f;
            for (std::size_t ch = 0; ch < 2; ++ch)
            {
                // Mono goes to both stereo sides without any level reduction, and the two sends
                // add up. At asset frame 10 the sample is 11 and each side must be 22; 33 would
                // mean the bypassed send was counted.
                ASSERT_EQ(run.blocks[k].outputs[0][i * 2 + ch], 2.0f * sample) << "frame " << k * 64 + i;
                ASSERT_EQ(run.blocks[k].outputs[1][i * 2 + ch], 0.0f) << "frame " << k * 64 + i;
            }
        }
}

struct IssueCase
{
    const char* name;
    // Breaks clip a, whose core feeds channel `first`.
    void (*breaks)(Document&);
    DocumentIssue issue;
};

TEST(CompileClip, EachIssueLeavesTheClipAndItsHoldersOut)
{
    const std::vector<IssueCase> cases = {
        {"an active device that does not take the channel's type",
         [](Document& d)
         { d.clips.at(a).mixer.channel(first)->steps = {device(DeviceKind::subtractive, 1)}; },
         DocumentIssue{DocumentIssue::ChannelType{first}}},
        {"a bypassed device that would change the type",
         [](Document& d) { d.clips.at(a).mixer.channel(first)->steps = {device(DeviceKind::pan, 1, true)}; },
         DocumentIssue{DocumentIssue::ChannelType{first}}},
        {"a stereo channel sending into a mono one",
         [](Document& d) { add_channel(d, a, second, stereo, {send(first, 1)}); },
         DocumentIssue{DocumentIssue::ChannelInputTypeMismatch{first}}},
        {"a core output the core does not have",
         [](Document& d) { route(d, a, core_output("other"), second), add_channel(d, a, second, mono); },
         DocumentIssue{DocumentIssue::DanglingChannelSource{second}}},
        {"an instance output of an instance the clip does not hold",
         [](Document& d)
         {
             // Clip a holds no instances, so this source cannot be resolved. The core's route to
             // the same channel stays in place, since its key differs, and the reported issue
             // names the channel being fed.
             route(d, a,
                   ChannelSource{
                       ChannelSource::InstanceOutput{id_with<InstanceId>(1, 1), OutputId::checked("x")}},
                   first);
         },
         DocumentIssue{DocumentIssue::DanglingChannelSource{first}}},
        {"two channels sending into each other",
         [](Document& d)
         {
             // The first channel sends to the second, which is added next and sends back, so
             // neither can be computed before the other. The issue is expected to name the second
             // channel.
             d.clips.at(a).mixer.channel(first)->steps = {send(second, 1)};
             add_channel(d, a, second, mono, {send(first, 2)});
         },
         DocumentIssue{DocumentIssue::MixerSendCycle{second}}},
    };
    for (const IssueCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        DocumentFixture f;
        // Clip b holds an instance of a, and c is unrelated. This separates a clip left out for
        // its own issue from one left out through a clip it holds, and shows that others still
        // compile.
        audio_clip(f, a, ChannelLayout::mono)
            .clip(b, corvane_test::stack_core())
            .instance(b, id_with<InstanceId>(0x1157, 1), a)
            .clip(c, corvane_test::stack_core());
        Document document = f.document();
        route(document, a, core_output(), first);
        // The break is applied after the normal route is in place, so the case's change is the one
        // thing that differs from a clip that compiles.
        test.breaks(document);
        const Build build = build_of(document);
        ASSERT_EQ(build.left_out.size(), 2u);
        EXPECT_EQ(build.left_out.at(a), LeaveOutReason{LeaveOutReason::Issue{test.issue}});
        // The holder's reason names clip a instead of repeating its issue, so the original cause
        // is found by following the reference to a's own entry.
        EXPECT_EQ(build.left_out.at(b), LeaveOutReason{LeaveOutReason::DependsOnLeftOut{{a}}});
        EXPECT_FALSE(build.clip_functions.contains(a));
        EXPECT_TRUE(build.clip_functions.contains(c));
    }
}

TEST(CompileClip, ADanglingInstanceEndsTheCompileBeforeLaterInstancesAreBound)
{
    // The later instance's input is modulated at a live depth, which would take a registry id.
    const InstanceId dangling = id_with<InstanceId>(0x1157, 1);
    const InstanceId later = id_with<InstanceId>(0x1157, 2);
    const ClipInputId input = id_with<ClipInputId>(0x17, 1);
    const ModulatorId random = id_with<ModulatorId>(0x30, 1);
    DocumentFixture f;
    f.clip(b, corvane_test::stack_core())
        .input(b, input, corvane_test::decimal_input(0.5f, 0.0f, 1.0f))
        .clip(a, corvane_test::stack_core())
        .instance(a, later, b)
        .instance(a, dangling, id_with<ClipId>(0xee, 0xee))
        .modulator(a, random, corvane_test::random_modulator(7, false))
        .modulation(a, InputPath{InputPath::InstanceInput{later, input}}, Source::modulator(random), 0.5f);
    const Document document = f.document();
    // Declared before the harness, which is given a pointer to it, so it is destroyed after the
    // harness and can still be read once the compile has returned.
    corvane::build::ParamRegistry registry;
    corvane_test::ClipContextHarness harness(document, a, false, &registry);
    // The clip is compiled directly here, so its issue comes back as the error itself and not as
    // an entry in a build's left_out map.
    auto compiled = corvane::build::compile_clip(std::move(harness.context()));
    ASSERT_FALSE(compiled.ok());
    EXPECT_EQ(compiled.error(), DocumentIssue{DocumentIssue::DanglingInstanceRef{dangling}});
    // The error alone would not show when the compile stopped. A counter still at 0 shows that the
    // modulated input of the later instance was never registered.
    EXPECT_EQ(registry.counter(), 0u);
}

} // namespace build_clip_mixer_test
