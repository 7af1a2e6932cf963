// The batch that installs a build, on a scripted host: streams, swap and values in order, and the swap's
// generation, previous program, execution plan and kept voices, across a restart too.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/runtime_fixture.h"
#include "audio_runtime/tests/runtime/set_build_support.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/plan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <variant>

namespace audio_runtime::testing
{
namespace runtime_set_build_batch_test
{

using corvane::run::AtomValue;
using corvane::run::RunnerCommand;
using parvo::loop::SendResult;
using runtime::SetBuildError;
using runtime::StartResult;

constexpr std::uint32_t run_rate = 48000;
// The same size as the fixture's device buffer, so one pump of a block is one callback.
constexpr std::uint32_t block = 256;

using Project = TestProject;

// Sends a build with no parameter values, for tests that look at the runtime afterwards and not at
// the batch.
base::Result<runtime::LoadFailures, SetBuildError> take(runtime::AudioRuntime& runtime,
                                                        const TestBuild& build, const Project& project)
{
    return runtime.set_build(build.get(), {}, project.document(), project.files);
}

// Throws when the command is of another kind, so reading a swap at a given index also checks its
// place in the batch.
const corvane::run::SwapProgram& swap_of(const RunnerCommand& command)
{
    return std::get<corvane::run::SwapProgram>(command.variant());
}

std::size_t voice_kind(const RunnerCommand& command)
{
    return std::get<corvane::run::VoiceCommand>(command.variant()).kind();
}

// These must equal what kind() returns for the command that sets a parameter and the one that
// installs the streams; the test unpacks commands of the first kind as SetParam.
constexpr std::size_t set_param_kind = 4;
constexpr std::size_t set_streams_kind = 6;

// Prepares a batch without sending it, walks its commands in order, then sends it and listens to
// the result. Both rows expect one swap and three values; only the row with a file system has a
// streams command in front, hence 5 commands against 4.
TEST(SetBuild, TheBatchInstallsTheStreamsThenTheProgramThenTheValues)
{
    const ClipId clip = named_clip("clip");
    const ClipId values = named_clip("values");
    // The defaults are all zero and the values sent are 1, 2 and 4, so each subset has its own
    // sum: losing the value of parameter 11 would give 5 on the device and not 7.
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
        const TestBuild build =
            make_build({project.clip(clip), ClipPlan{values, std::nullopt, {10, 11, 12}}}, defaults);
        // Read before prepare_build, which takes this id for the new program and moves the counter
        // on by one.
        const std::uint64_t program_id = runtime::next_program_id.load();
        auto prepared = fixture.runtime().prepare_build(
            build.get(), {{10, AtomValue::f32(1.0f)}, {11, AtomValue::f32(2.0f)}, {12, AtomValue::f32(4.0f)}},
            project.document(), c.file_system ? project.files : nullptr);
        ASSERT_TRUE(prepared.ok());
        // A reference into the prepared build, valid only until that is moved into send_build
        // below.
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
        // No build was sent before, so there is no program to replace and the count of generations
        // starts at 0.
        EXPECT_EQ(swap.previous, std::nullopt);
        EXPECT_EQ(swap.generation, 0u);
        EXPECT_EQ(swap.program_id, program_id);
        EXPECT_EQ(prepared->live->program_id, program_id);
        EXPECT_EQ(runtime::next_program_id.load(), program_id + 1);
        // The audio thread's own program with the defaults in descriptor order.
        EXPECT_NE(swap.program.program, prepared->live->program);
        EXPECT_EQ(pipeline_count(*swap.program.program), pipeline_count(*prepared->live->program));
        EXPECT_EQ(swap.program.parameter_values,
                  (std::vector<AtomValue>{AtomValue::f32(0.0f), AtomValue::f32(0.0f), AtomValue::f32(0.0f)}));
        // Its execution plan was prepared for that very program, so that every pipeline finds its steps: the
        // run ignores a plan prepared for any other (the compiler's included) and interprets every stage.
        ASSERT_NE(swap.program.plan, nullptr);
        // Attached to it, as every run of the program takes it.
        EXPECT_EQ(swap.program.attached_plan.get(), swap.program.plan.get());
        const tarnel::program::Program& runner_program = *swap.program.program;
        std::size_t planned_pipelines = 0;
        // Entries of the pipeline list may be empty and are skipped; for the rest the plan must
        // have one step per stage. The count makes sure that the loop has checked at least one
        // pipeline.
        for (std::size_t p = 0; p < runner_program.pipelines.size(); ++p)
            if (const std::optional<tarnel::program::Pipeline>& pipeline = runner_program.pipelines[p])
            {
                EXPECT_EQ(swap.program.plan->steps(runner_program, tarnel::program::PipelineIndex{p}).size(),
                          pipeline->stages.size())
                    << "pipeline " << p;
                ++planned_pipelines;
            }
        EXPECT_NE(planned_pipelines, 0u);
        // Collected in a map, since the order among the values does not matter. As the number of
        // commands is fixed above, a parameter written twice would leave another one missing and
        // fail the comparison.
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
        // One pump applies the whole queue in order: streams, swap, values and then the trigger,
        // so the first block already sounds with 1 + 2 + 4.
        EXPECT_EQ(fixture.pump(block), std::vector<float>(block, 7.0f));
    }
}

// Takes three builds, with a restart before the last. Their generations are 0, 1 and 2, although
// the third has no previous program and no kept voices, because the new run holds no program yet.
TEST(SetBuild, GenerationsCountOnAcrossARestartWhoseFirstBuildKeepsNoVoice)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    Project project;
    const ClipId clip = named_clip("clip");
    runtime::AudioRuntime& runtime = fixture.runtime();
    ASSERT_TRUE(take(runtime, make_build({project.clip(clip)}), project).ok());
    const std::uint64_t first = runtime.current_build()->program_id;

    auto again =
        runtime.prepare_build(make_build({project.clip(clip)}).get(), {}, project.document(), project.files);
    ASSERT_TRUE(again.ok());
    // The streams command is at index 0, as the project has a file system, and no values follow,
    // so the swap is at index 1. The reference dies with the move into send_build, so its checks
    // come first.
    const corvane::run::SwapProgram& kept = swap_of(again->batch.commands[1]);
    EXPECT_EQ(kept.previous, first);
    EXPECT_EQ(kept.generation, 1u);
    ASSERT_FALSE(kept.kept.empty());
    EXPECT_EQ(kept.kept[0].keep, 1u);
    ASSERT_TRUE(runtime.send_build(std::move(*again)).ok());

    // Starting again replaces the run; from here on the fixture pumps the newest stream.
    ASSERT_TRUE(fixture.start());
    auto restarted =
        runtime.prepare_build(make_build({project.clip(clip)}).get(), {}, project.document(), project.files);
    ASSERT_TRUE(restarted.ok());
    const corvane::run::SwapProgram& swap = swap_of(restarted->batch.commands[1]);
    EXPECT_EQ(swap.previous, std::nullopt);
    EXPECT_TRUE(swap.kept.empty());
    EXPECT_EQ(swap.generation, 2u);
    ASSERT_TRUE(runtime.send_build(std::move(*restarted)).ok());
    // The clip is heard from its first sample, which shows that the streams and the program both
    // reached the new run.
    ASSERT_EQ(start_trigger(runtime, clip, 5, {}), StartResult::sent);
    EXPECT_EQ(fixture.pump(block),
              std::vector<float>(project.samples.begin(), project.samples.begin() + block));
}

} // namespace runtime_set_build_batch_test
} // namespace audio_runtime::testing
