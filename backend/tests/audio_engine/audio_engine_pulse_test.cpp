// The audio engine on the real ALSA host, playing into the PulseAudio server that the test command starts
// (scripts/sound_server): a project whose folder holds one sine file activates, a trigger of its clip is
// heard in the server's null sink, and releasing the project stops the stream before the clip ends.

#include "backend/src/audio_engine/audio_engine.h"

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/set_build_support.h"
#include "corvane/src/ops/kinds.h"
#include "corvane/tests/run/wav_bytes.h"
#include "parvo/src/host/alsa_host.h"
#include "parvo/tests/host/pulse_recording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace audio_engine_audio_engine_pulse_test
{

using audio_runtime::testing::make_build;
using audio_runtime::testing::named_clip;
using audio_runtime::testing::TestBuild;
using audio_runtime::testing::TestProject;
using backend::audio_engine::ActivateOutcome;
using backend::audio_engine::AudioEngine;
using backend::protocol::ProjectId;
using backend::workspace::project::Project;
using backend::workspace::project::ProjectLocation;
using parvo_test::file_size;
using parvo_test::wait_for;

constexpr std::uint32_t rate = 48000;

TEST(AudioEnginePulse, ASineClipIsHeardAndReleaseStopsTheStream)
{
    std::string why_not;
    const char* sink = parvo_test::pulse_sink(why_not);
    if (sink == nullptr)
        GTEST_SKIP() << why_not;

    // Four seconds of sine, written where the project's registry says the asset lies.
    const TestProject source(rate, 4 * rate);
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("vessik_engine_pulse_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "assets");
    {
        const std::vector<std::byte> bytes = corvane_test::wav_file({source.samples}, rate);
        std::ofstream out(folder / "assets" / "1.wav", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    const corvane::document::ClipId clip = named_clip("tone");
    const TestBuild build = make_build({source.clip(clip)});
    Project project;
    project.location = ProjectLocation{ProjectLocation::Saved{folder}};
    project.document = source.document();
    project.build.build = build.get();

    const std::string path =
        ::testing::TempDir() + "vessik_engine_pulse_" + std::to_string(getpid()) + ".f32";
    parvo_test::Recorder recorder(sink, path, rate);
    ASSERT_TRUE(recorder.started()) << "parec could not be started";
    ASSERT_TRUE(wait_for([&] { return file_size(path) > 0; })) << "parec recorded nothing";

    corvane::ops::install_engine_kinds();
    parvo::host::AlsaHost host;
    backend::settings::Settings settings;
    // Buffers of 4096 frames: a sound server that runs late under a loaded machine still finds frames queued.
    settings.buffer_size = 4096;
    AudioEngine engine =
        AudioEngine::create(audio_runtime::runtime::AudioRuntime::create(host, 2).value(), settings);
    const ProjectId id{base::Uuid({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7})};

    ASSERT_EQ(engine.activate(id, project, std::nullopt), ActivateOutcome::started)
        << engine.device_error.value_or(backend::protocol::answer::OutputDeviceError{}).message;
    EXPECT_TRUE(engine.load_failures.empty());
    EXPECT_EQ(audio_runtime::runtime::start_trigger(*engine.runtime, clip,
                                                    backend::audio_engine::random_voice_id(), {}),
              audio_runtime::runtime::StartResult::sent);

    // A second of the recording, then the release; another second after it.
    const std::uintmax_t second = rate * 2 * sizeof(float);
    const std::uintmax_t at_start = file_size(path);
    ASSERT_TRUE(wait_for([&] { return file_size(path) >= at_start + second; }));
    EXPECT_TRUE(engine.release(id));
    EXPECT_FALSE(engine.runtime->audio_loop().is_running());
    const std::uintmax_t at_release = file_size(path);
    ASSERT_TRUE(wait_for([&] { return file_size(path) >= at_release + second; }));
    recorder.stop();
    engine.runtime.reset();

    std::vector<float> left;
    const std::vector<float> samples = parvo_test::read_floats(path);
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
        left.push_back(samples[i]);
    std::remove(path.c_str());
    std::filesystem::remove_all(folder);
    const auto [begin, end] = parvo_test::longest_sounding(left, rate);
    const double seconds = static_cast<double>(end - begin) / rate;
    // Heard, and cut off by the release well before the clip's four seconds.
    EXPECT_GT(seconds, 0.25) << "the longest stretch of sine without a gap is " << seconds << " s";
    EXPECT_LT(seconds, 3.0) << "the longest stretch of sine without a gap is " << seconds << " s";
}

} // namespace audio_engine_audio_engine_pulse_test
