// Builds a runtime does not take, on a scripted host: one that does not compile, one the full ring refuses,
// one offered while the loop is stopped; what each uses up and what each leaves.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/runtime_fixture.h"
#include "audio_runtime/tests/runtime/set_build_support.h"

#include <gtest/gtest.h>

#include <map>
#include <variant>

namespace audio_runtime::testing
{
namespace runtime_set_build_refusal_test
{

using corvane::run::RunnerCommand;
using parvo::loop::SendResult;
using runtime::SetBuildError;
using runtime::StartResult;

constexpr std::uint32_t block = 256;

using Project = TestProject;

// Goes through set_build, which prepares and sends in one call, so the tests see a refusal just as
// a caller of the runtime would.
base::Result<runtime::LoadFailures, SetBuildError> take(runtime::AudioRuntime& runtime,
                                                        const TestBuild& build, const Project& project)
{
    return runtime.set_build(build.get(), {}, project.document(), project.files);
}

const corvane::run::SwapProgram& swap_of(const RunnerCommand& command)
{
    return std::get<corvane::run::SwapProgram>(command.variant());
}

// Compilation fails before anything is used up: the generation, the program id, the current build
// and the loaded contents must all be as they were. The first build took generation 0, so the next
// one stays 1.
TEST(SetBuild, AModuleThatFailsToCompileUsesNothingUpAndTheLoopPlaysOn)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    Project project;
    const ClipId clip = named_clip("clip");
    runtime::AudioRuntime& runtime = fixture.runtime();
    ASSERT_TRUE(take(runtime, make_build({project.clip(clip)}), project).ok());
    ASSERT_EQ(start_trigger(runtime, clip, 5, {}), StartResult::sent);
    // Plays samples 0 to 255, so that the later pump can show the voice going on from where it
    // was.
    fixture.pump(block);
    const std::shared_ptr<const corvane::run::LiveBuild> before = runtime.current_build();
    const std::uint64_t program_id = runtime::next_program_id.load();

    // The last argument asks for a module that does not compile; the clip is the same as before.
    auto failed = take(runtime, make_build({project.clip(clip)}, {}, true), project);
    ASSERT_FALSE(failed.ok());
    const auto* compile = std::get_if<SetBuildError::Compile>(&failed.error().value);
    ASSERT_NE(compile, nullptr);
    EXPECT_TRUE(compile->failures.empty());
    EXPECT_EQ(compile_error_text(*compile->error),
              "Function { id: FunctionId(1), source: EntryBlockHasParams }");
    EXPECT_EQ(runtime.next_generation(), 1u);
    EXPECT_EQ(runtime::next_program_id.load(), program_id);
    // Compares the pointers, so the very same object must still be current and not merely an equal
    // build.
    EXPECT_EQ(runtime.current_build(), before);
    EXPECT_EQ(runtime.contents().loaded().size(), 1u);
    // Samples 256 to 511 follow the first block directly: the failed build neither stopped nor
    // restarted the voice.
    EXPECT_EQ(fixture.pump(block),
              std::vector<float>(project.samples.begin() + block, project.samples.begin() + 2 * block));

    // The next build that compiles gets the generation the failed one would have had.
    auto next =
        runtime.prepare_build(make_build({project.clip(clip)}).get(), {}, project.document(), project.files);
    ASSERT_TRUE(next.ok());
    const corvane::run::SwapProgram& swap = swap_of(next->batch.commands[1]);
    EXPECT_EQ(swap.generation, 1u);
    EXPECT_EQ(swap.previous, before->program_id);
    EXPECT_EQ(swap.program_id, program_id);
}

// Unlike a failed compilation, a refused batch was already prepared, so its numbers are spent.
// Generations 0 and 1 are gone and the next is 2, and the program id counter has moved on by one,
// while the current build stays the one the loop holds.
TEST(SetBuild, ABatchTheFullRingRefusesUsesItsGenerationAndProgramId)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    Project project;
    const ClipId clip = named_clip("clip");
    runtime::AudioRuntime& runtime = fixture.runtime();
    ASSERT_TRUE(take(runtime, make_build({project.clip(clip)}), project).ok());
    const std::shared_ptr<const corvane::run::LiveBuild> held = runtime.current_build();
    const std::uint64_t program_id = runtime::next_program_id.load();

    // Nothing is pumped between this and the next call, so the ring is still full when the batch
    // arrives.
    fixture.fill_ring();
    auto refused = take(runtime, make_build({project.clip(clip)}), project);
    ASSERT_FALSE(refused.ok());
    const auto* loop = std::get_if<SetBuildError::Loop>(&refused.error().value);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->refusal, SendResult::full);
    EXPECT_EQ(runtime.next_generation(), 2u);
    EXPECT_EQ(runtime::next_program_id.load(), program_id + 1);
    EXPECT_EQ(runtime.current_build(), held);

    // The next build is compared, for kept voices, against the one the loop still holds.
    fixture.pump(block);
    // The pump before this emptied the ring, which send_build below needs; prepare_build itself
    // sends nothing.
    auto next =
        runtime.prepare_build(make_build({project.clip(clip)}).get(), {}, project.document(), project.files);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(swap_of(next->batch.commands[1]).previous, held->program_id);
    EXPECT_EQ(swap_of(next->batch.commands[1]).generation, 2u);
    ASSERT_TRUE(runtime.send_build(std::move(*next)).ok());
    // The refused build took program_id, so the one that is accepted has the number after it.
    EXPECT_EQ(runtime.current_build()->program_id, program_id + 1);
}

// The fixture is deliberately never started. The refusal has to come before any file is opened, so
// neither the contents, their file system, the generation nor the program id may change.
TEST(SetBuild, ACallWhileStoppedLoadsNothing)
{
    RuntimeFixture fixture(block);
    Project project;
    const std::uint64_t program_id = runtime::next_program_id.load();
    auto refused = take(fixture.runtime(), make_build({project.clip(named_clip("clip"))}), project);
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

} // namespace runtime_set_build_refusal_test
} // namespace audio_runtime::testing
