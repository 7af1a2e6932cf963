// Taking builds end to end on a scripted host: the audio of a clip reaching the device, voices kept or ended
// by an edit, the batch that installs a build, and the counters and records a build uses up or leaves.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/runtime_fixture.h"
#include "audio_runtime/tests/runtime/set_build_support.h"

#include "corvane/src/build/build.h"
#include "corvane/src/document/document.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/program/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <variant>

namespace audio_runtime::testing
{
namespace
{

using corvane::run::AtomValue;
using corvane::run::RunnerCommand;
using parvo::loop::SendResult;
using runtime::SetBuildError;
using runtime::StartResult;
using runtime::VoiceEnded;
using runtime::VoiceStarted;

constexpr std::uint32_t run_rate = 48000;
constexpr std::uint32_t block = 256;

// A project folder with one asset: a 440 Hz sine of `frames` frames at `rate`.
struct Project
{
    explicit Project(std::uint32_t rate = run_rate, std::size_t frames = run_rate)
        : files(std::make_shared<MemoryFiles>()), document(empty_document()),
          samples(sine(440.0, rate, frames)), rate(rate)
    {
        add_asset(*document, *files, 1, samples, rate);
    }

    // A clip playing the whole asset.
    ClipSpec clip(const ClipId& id) const { return ClipSpec{id, play_asset(1, samples.size(), rate)}; }

    std::shared_ptr<MemoryFiles> files;
    std::unique_ptr<corvane::document::Document> document;
    std::vector<float> samples;
    std::uint32_t rate;
};

base::Result<runtime::LoadFailures, SetBuildError>
take(runtime::AudioRuntime& runtime, const corvane::build::Build& build, const Project& project)
{
    return runtime.set_build(build, {}, *project.document, project.files);
}

std::size_t count_started(const std::vector<RuntimeUpdate>& updates)
{
    std::size_t n = 0;
    for (const RuntimeUpdate& update : updates)
        n += std::holds_alternative<VoiceStarted>(update) ? 1 : 0;
    return n;
}

bool has(const std::vector<RuntimeUpdate>& updates, const RuntimeUpdate& wanted)
{
    return std::find(updates.begin(), updates.end(), wanted) != updates.end();
}

const corvane::run::SwapProgram& swap_of(const RunnerCommand& command)
{
    return std::get<corvane::run::SwapProgram>(command.variant());
}

std::size_t voice_kind(const RunnerCommand& command)
{
    return std::get<corvane::run::VoiceCommand>(command.variant()).kind();
}

constexpr std::size_t set_param_kind = 4;
constexpr std::size_t set_streams_kind = 6;

TEST(SetBuild, AnAudioClipReachesTheDeviceBuffer)
{
    struct Case
    {
        const char* name;
        std::uint32_t asset_rate;
        float tolerance; // 0: sample for sample
    };
    // The conversion's filter stops what it lets through by 100 dB, so a 440 Hz tone comes out within 1e-5;
    // its first 32 frames, in reach of the filter's window over the asset's start, are left out.
    for (const Case& c :
         {Case{"at the run rate", run_rate, 0.0f}, Case{"through a rate conversion", 44100, 1e-5f}})
    {
        SCOPED_TRACE(c.name);
        RuntimeFixture fixture(block);
        ASSERT_TRUE(fixture.start());
        Project project(c.asset_rate, c.asset_rate / 4);
        const ClipId clip = named_clip("clip");
        auto taken = take(fixture.runtime(), *make_build({project.clip(clip)}), project);
        ASSERT_TRUE(taken.ok());
        EXPECT_TRUE(taken->empty());
        ASSERT_EQ(start_trigger(fixture.runtime(), clip, 5, {}), StartResult::sent);

        const std::vector<float> expected =
            c.tolerance == 0.0f ? project.samples : sine(440.0, run_rate, run_rate / 4);
        std::size_t frame = 0;
        float worst = 0.0f;
        for (int n = 0; n < 8; ++n)
        {
            for (float sample : fixture.pump(block))
            {
                if (c.tolerance == 0.0f)
                {
                    ASSERT_EQ(sample, expected[frame]) << "frame " << frame;
                }
                else if (frame >= 32)
                {
                    worst = std::max(worst, std::fabs(sample - expected[frame]));
                }
                ++frame;
            }
        }
        EXPECT_LE(worst, c.tolerance);
        ASSERT_TRUE(fixture.wait_for(
            [&](const auto& updates) {
                return has(updates, RuntimeUpdate(VoiceStarted{1, clip, 0}));
            }));
    }
}

TEST(SetBuild, AnEditKeepsAVoiceOnlyWhenTheClipKeepsItsStateShape)
{
    struct Case
    {
        const char* name;
        bool latch; // the edit adds a state to the clip's function
    };
    for (const Case& c : {Case{"same shape", false}, Case{"another shape", true}})
    {
        SCOPED_TRACE(c.name);
        RuntimeFixture fixture(block);
        ASSERT_TRUE(fixture.start());
        Project project;
        const ClipId clip = named_clip("clip");
        ASSERT_TRUE(take(fixture.runtime(), *make_build({project.clip(clip)}), project).ok());
        ASSERT_EQ(start_trigger(fixture.runtime(), clip, 5, {}), StartResult::sent);
        const std::vector<float> first = fixture.pump(block);
        ASSERT_EQ(first, std::vector<float>(project.samples.begin(), project.samples.begin() + block));
        ASSERT_TRUE(fixture.wait_for(
            [&](const auto& updates) {
                return has(updates, RuntimeUpdate(VoiceStarted{1, clip, 0}));
            }));
        // A voice of a clip without voice params: index 0 is past its inputs.
        EXPECT_EQ(fixture.runtime().lookup_voice(1, 0).kind,
                  corvane::run::VoiceParamType::Kind::out_of_range);

        // The edit ends the clip earlier: another operator, the same state.
        ClipSpec edited = project.clip(clip);
        edited.audio->tail_start = edited.audio->tail_end = run_rate / 2;
        edited.latch = c.latch;
        ASSERT_TRUE(take(fixture.runtime(), *make_build({edited}), project).ok());
        const std::vector<float> second = fixture.pump(block);

        if (!c.latch)
        {
            // The sound goes on where it was, and the voice ends only when told to.
            EXPECT_EQ(second, std::vector<float>(project.samples.begin() + block,
                                                 project.samples.begin() + 2 * block));
            ASSERT_EQ(fixture.runtime().audio_loop().send(
                          corvane::run::VoiceCommand(corvane::run::voice_commands::Stop{1})),
                      SendResult::sent);
            fixture.pump(block);
            ASSERT_TRUE(fixture.wait_for([](const auto& updates)
                                         { return has(updates, RuntimeUpdate(VoiceEnded{1})); }));
            EXPECT_EQ(fixture.updates(),
                      (std::vector<RuntimeUpdate>{VoiceStarted{1, clip, 0}, VoiceEnded{1}}));
        }
        else
        {
            EXPECT_EQ(second, std::vector<float>(block, 0.0f));
            ASSERT_EQ(start_trigger(fixture.runtime(), clip, 6, {}), StartResult::sent);
            fixture.pump(block);
            ASSERT_TRUE(fixture.wait_for([](const auto& updates) { return count_started(updates) == 2; }));
            EXPECT_EQ(fixture.updates(), (std::vector<RuntimeUpdate>{VoiceStarted{1, clip, 0}, VoiceEnded{1},
                                                                     VoiceStarted{2, clip, 0}}));
        }
        // The registry let go of the ended voice before its end was delivered.
        EXPECT_EQ(fixture.runtime().lookup_voice(1, 0).kind, corvane::run::VoiceParamType::Kind::none);
    }
}

TEST(SetBuild, TheBatchInstallsTheStreamsThenTheProgramThenTheValues)
{
    const ClipId clip = named_clip("clip");
    const ClipId values = named_clip("values");
    const std::map<std::uint64_t, float> defaults{{10, 0.0f}, {11, 0.0f}, {12, 0.0f}};
    struct Case
    {
        const char* name;
        bool file_system;
    };
    for (const Case& c : {Case{"with a file system", true}, Case{"without one", false}})
    {
        SCOPED_TRACE(c.name);
        RuntimeFixture fixture(block);
        ASSERT_TRUE(fixture.start());
        Project project;
        auto build = make_build({project.clip(clip), ClipSpec{values, std::nullopt, {10, 11, 12}}}, defaults);
        const std::uint64_t program_id = runtime::next_program_id.load();
        auto prepared = fixture.runtime().prepare_build(
            *build, {{10, AtomValue::f32(1.0f)}, {11, AtomValue::f32(2.0f)}, {12, AtomValue::f32(4.0f)}},
            *project.document, c.file_system ? project.files : nullptr);
        ASSERT_TRUE(prepared.ok());
        std::vector<RunnerCommand>& commands = prepared->batch.commands;

        std::size_t at = 0;
        if (c.file_system)
        {
            EXPECT_TRUE(prepared->failures.empty());
            ASSERT_EQ(commands.size(), 5u);
            EXPECT_EQ(voice_kind(commands[at++]), set_streams_kind);
        }
        else
        {
            // Nothing to load from: the clip's use fails and it plays silence.
            ASSERT_EQ(prepared->failures.size(), 1u);
            EXPECT_EQ(prepared->failures[0].second.value.index(), 2u)
                << debug_text(prepared->failures[0].second);
            ASSERT_EQ(commands.size(), 4u);
        }
        const corvane::run::SwapProgram& swap = swap_of(commands[at++]);
        EXPECT_EQ(swap.previous, std::nullopt);
        EXPECT_EQ(swap.generation, 0u);
        EXPECT_EQ(swap.program_id, program_id);
        EXPECT_EQ(prepared->live->program_id, program_id);
        EXPECT_EQ(runtime::next_program_id.load(), program_id + 1);
        // The audio thread's own program with the defaults in descriptor order.
        EXPECT_NE(swap.program.program, prepared->live->program);
        EXPECT_EQ(swap.program.program->pipelines.size(), prepared->live->program->pipelines.size());
        EXPECT_EQ(swap.program.parameter_values,
                  (std::vector<AtomValue>{AtomValue::f32(0.0f), AtomValue::f32(0.0f), AtomValue::f32(0.0f)}));
        std::map<std::uint64_t, AtomValue> written;
        for (; at < commands.size(); ++at)
        {
            ASSERT_EQ(voice_kind(commands[at]), set_param_kind);
            const auto& set = std::get<corvane::run::voice_commands::SetParam>(
                std::get<corvane::run::VoiceCommand>(commands[at].variant()).variant());
            written.emplace(set.parameter_id, set.value);
        }
        EXPECT_EQ(written,
                  (std::map<std::uint64_t, AtomValue>{
                      {10, AtomValue::f32(1.0f)}, {11, AtomValue::f32(2.0f)}, {12, AtomValue::f32(4.0f)}}));

        ASSERT_TRUE(fixture.runtime().send_build(std::move(*prepared)).ok());
        // The three outputs of the values clip add up on the device: each value arrived after the swap.
        ASSERT_EQ(start_trigger(fixture.runtime(), values, 1, {}), StartResult::sent);
        EXPECT_EQ(fixture.pump(block), std::vector<float>(block, 7.0f));
    }
}

TEST(SetBuild, AModuleThatFailsToCompileUsesNothingUpAndTheLoopPlaysOn)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    Project project;
    const ClipId clip = named_clip("clip");
    runtime::AudioRuntime& runtime = fixture.runtime();
    ASSERT_TRUE(take(runtime, *make_build({project.clip(clip)}), project).ok());
    ASSERT_EQ(start_trigger(runtime, clip, 5, {}), StartResult::sent);
    fixture.pump(block);
    const std::shared_ptr<const corvane::run::LiveBuild> before = runtime.current_build();
    const std::uint64_t program_id = runtime::next_program_id.load();

    auto failed = take(runtime, *make_build({project.clip(clip)}, {}, true), project);
    ASSERT_FALSE(failed.ok());
    const auto* compile = std::get_if<SetBuildError::Compile>(&failed.error().value);
    ASSERT_NE(compile, nullptr);
    EXPECT_TRUE(compile->failures.empty());
    EXPECT_EQ(tarnel::compile::debug_text(*compile->error),
              "Function { id: FunctionId(1), source: EntryBlockHasParams }");
    EXPECT_EQ(runtime.next_generation(), 1u);
    EXPECT_EQ(runtime::next_program_id.load(), program_id);
    EXPECT_EQ(runtime.current_build(), before);
    EXPECT_EQ(runtime.contents().loaded().size(), 1u);
    EXPECT_EQ(fixture.pump(block),
              std::vector<float>(project.samples.begin() + block, project.samples.begin() + 2 * block));

    // The next build that compiles gets the generation the failed one would have had.
    auto next =
        runtime.prepare_build(*make_build({project.clip(clip)}), {}, *project.document, project.files);
    ASSERT_TRUE(next.ok());
    const corvane::run::SwapProgram& swap = swap_of(next->batch.commands[1]);
    EXPECT_EQ(swap.generation, 1u);
    EXPECT_EQ(swap.previous, before->program_id);
    EXPECT_EQ(swap.program_id, program_id);
}

TEST(SetBuild, ABatchTheFullRingRefusesUsesItsGenerationAndProgramId)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    Project project;
    const ClipId clip = named_clip("clip");
    runtime::AudioRuntime& runtime = fixture.runtime();
    ASSERT_TRUE(take(runtime, *make_build({project.clip(clip)}), project).ok());
    const std::shared_ptr<const corvane::run::LiveBuild> held = runtime.current_build();
    const std::uint64_t program_id = runtime::next_program_id.load();

    fixture.fill_ring();
    auto refused = take(runtime, *make_build({project.clip(clip)}), project);
    ASSERT_FALSE(refused.ok());
    const auto* loop = std::get_if<SetBuildError::Loop>(&refused.error().value);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->refusal, SendResult::full);
    EXPECT_EQ(runtime.next_generation(), 2u);
    EXPECT_EQ(runtime::next_program_id.load(), program_id + 1);
    EXPECT_EQ(runtime.current_build(), held);

    // The next build is compared, for kept voices, against the one the loop still holds.
    fixture.pump(block);
    auto next =
        runtime.prepare_build(*make_build({project.clip(clip)}), {}, *project.document, project.files);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(swap_of(next->batch.commands[1]).previous, held->program_id);
    EXPECT_EQ(swap_of(next->batch.commands[1]).generation, 2u);
    ASSERT_TRUE(runtime.send_build(std::move(*next)).ok());
    EXPECT_EQ(runtime.current_build()->program_id, program_id + 1);
}

TEST(SetBuild, ACallWhileStoppedLoadsNothing)
{
    RuntimeFixture fixture(block);
    Project project;
    const std::uint64_t program_id = runtime::next_program_id.load();
    auto refused = take(fixture.runtime(), *make_build({project.clip(named_clip("clip"))}), project);
    ASSERT_FALSE(refused.ok());
    const auto* loop = std::get_if<SetBuildError::Loop>(&refused.error().value);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->refusal, SendResult::not_running);
    EXPECT_EQ(project.files->opens(), 0);
    EXPECT_TRUE(fixture.runtime().contents().loaded().empty());
    EXPECT_EQ(fixture.runtime().contents().file_system(), nullptr);
    EXPECT_EQ(fixture.runtime().next_generation(), 0u);
    EXPECT_EQ(runtime::next_program_id.load(), program_id);
}

TEST(SetBuild, GenerationsCountOnAcrossARestartWhoseFirstBuildKeepsNoVoice)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    Project project;
    const ClipId clip = named_clip("clip");
    runtime::AudioRuntime& runtime = fixture.runtime();
    ASSERT_TRUE(take(runtime, *make_build({project.clip(clip)}), project).ok());
    const std::uint64_t first = runtime.current_build()->program_id;

    auto again =
        runtime.prepare_build(*make_build({project.clip(clip)}), {}, *project.document, project.files);
    ASSERT_TRUE(again.ok());
    const corvane::run::SwapProgram& kept = swap_of(again->batch.commands[1]);
    EXPECT_EQ(kept.previous, first);
    EXPECT_EQ(kept.generation, 1u);
    ASSERT_FALSE(kept.kept.empty());
    EXPECT_EQ(kept.kept[0].keep, 1u);
    ASSERT_TRUE(runtime.send_build(std::move(*again)).ok());

    ASSERT_TRUE(fixture.start());
    auto restarted =
        runtime.prepare_build(*make_build({project.clip(clip)}), {}, *project.document, project.files);
    ASSERT_TRUE(restarted.ok());
    const corvane::run::SwapProgram& swap = swap_of(restarted->batch.commands[1]);
    EXPECT_EQ(swap.previous, std::nullopt);
    EXPECT_TRUE(swap.kept.empty());
    EXPECT_EQ(swap.generation, 2u);
    ASSERT_TRUE(runtime.send_build(std::move(*restarted)).ok());
    ASSERT_EQ(start_trigger(runtime, clip, 5, {}), StartResult::sent);
    EXPECT_EQ(fixture.pump(block),
              std::vector<float>(project.samples.begin(), project.samples.begin() + block));
}

} // namespace
} // namespace audio_runtime::testing
