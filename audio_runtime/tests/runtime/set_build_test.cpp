// Taking builds end to end on a scripted host: the audio of a clip reaching the device, and voices kept or
// ended by an edit.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/runtime_fixture.h"
#include "audio_runtime/tests/runtime/set_build_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace audio_runtime::testing
{
namespace runtime_set_build_test
{

using parvo::loop::SendResult;
using runtime::StartResult;
using runtime::VoiceEnded;
using runtime::VoiceStarted;

constexpr std::uint32_t run_rate = 48000;
constexpr std::uint32_t block = 256;

using Project = TestProject;

base::Result<runtime::LoadFailures, runtime::SetBuildError>
take(runtime::AudioRuntime& runtime, const TestBuild& build, const Project& project)
{
    return runtime.set_build(build.get(), {}, project.document(), project.files);
}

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
        auto taken = take(fixture.runtime(), make_build({project.clip(clip)}), project);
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
        ASSERT_TRUE(fixture.wait_for_update(VoiceStarted{1, clip, 0}));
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
        ASSERT_TRUE(take(fixture.runtime(), make_build({project.clip(clip)}), project).ok());
        ASSERT_EQ(start_trigger(fixture.runtime(), clip, 5, {}), StartResult::sent);
        const std::vector<float> first = fixture.pump(block);
        ASSERT_EQ(first, std::vector<float>(project.samples.begin(), project.samples.begin() + block));
        ASSERT_TRUE(fixture.wait_for_update(VoiceStarted{1, clip, 0}));
        // A voice of a clip without voice params: index 0 is past its inputs.
        EXPECT_EQ(fixture.runtime().lookup_voice(1, 0).kind,
                  corvane::run::VoiceParamType::Kind::out_of_range);

        // The edit ends the clip earlier: another operator, the same state.
        ClipPlan edited = project.clip(clip);
        edited.audio->tail_start = edited.audio->tail_end = run_rate / 2;
        edited.latch = c.latch;
        ASSERT_TRUE(take(fixture.runtime(), make_build({edited}), project).ok());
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
            ASSERT_TRUE(fixture.wait_for_update(VoiceEnded{1}));
            EXPECT_EQ(fixture.update_texts(),
                      (std::vector<std::string>{"started 1 " + clip.to_string(), "ended 1"}));
        }
        else
        {
            EXPECT_EQ(second, std::vector<float>(block, 0.0f));
            ASSERT_EQ(start_trigger(fixture.runtime(), clip, 6, {}), StartResult::sent);
            fixture.pump(block);
            ASSERT_TRUE(fixture.wait_for_update(VoiceStarted{2, clip, 0}));
            EXPECT_EQ(fixture.update_texts(),
                      (std::vector<std::string>{"started 1 " + clip.to_string(), "ended 1",
                                                "started 2 " + clip.to_string()}));
        }
        // The registry let go of the ended voice before its end was delivered.
        EXPECT_EQ(fixture.runtime().lookup_voice(1, 0).kind, corvane::run::VoiceParamType::Kind::none);
    }
}

} // namespace runtime_set_build_test
} // namespace audio_runtime::testing
