// A build taken by a runtime on the real ALSA host: the PulseAudio server that the test command starts for
// the tests (scripts/sound_server), reached through ALSA's "pulse" device, with its null sink's monitor
// recorded by parec while a clip plays and an edit swaps the program under it.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/set_build_support.h"

#include "corvane/src/ops/kinds.h"
#include "parvo/src/host/alsa_host.h"
#include "parvo/tests/host/pulse_recording.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace audio_runtime::testing
{
namespace runtime_set_build_pulse_test
{

using namespace std::chrono_literals;
using parvo_test::file_size;
using parvo_test::longest_sounding;
using parvo_test::Recorder;
using parvo_test::wait_for;

constexpr std::uint32_t rate = 48000;
constexpr double pitch = 440.0;

// Only ALSA's "pulse" device, also as the default.
class PulseHost final : public parvo::host::Host
{
public:
    parvo::host::HostResult<std::vector<std::unique_ptr<parvo::host::Device>>> output_devices() override
    {
        std::vector<std::unique_ptr<parvo::host::Device>> devices;
        devices.push_back(parvo::host::AlsaHost::device("pulse"));
        return devices;
    }
    std::unique_ptr<parvo::host::Device> default_output_device() override
    {
        return parvo::host::AlsaHost::device("pulse");
    }
};

// The left channel of the recording.
std::vector<float> read_left(const std::string& path)
{
    const std::vector<float> samples = parvo_test::read_floats(path);
    std::vector<float> left;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
        left.push_back(samples[i]);
    return left;
}

TEST(SetBuildPulse, AnEditSwapsTheProgramUnderAPlayingClipWithoutAGap)
{
    std::string why_not;
    const char* sink = parvo_test::pulse_sink(why_not);
    if (sink == nullptr)
        GTEST_SKIP() << why_not;
    const std::string path =
        ::testing::TempDir() + "audio_runtime_pulse_" + std::to_string(getpid()) + ".f32";
    Recorder recorder(sink, path, rate);
    ASSERT_TRUE(recorder.started()) << "parec could not be started";
    ASSERT_TRUE(wait_for([&] { return file_size(path) > 0; })) << "parec recorded nothing";

    corvane::ops::install_engine_kinds();
    PulseHost host;
    std::unique_ptr<runtime::AudioRuntime> runtime = runtime::AudioRuntime::create(host, 2).value();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<runtime::RuntimeUpdate> delivered;
    runtime->subscribe(
        [&](std::uint64_t, const std::vector<runtime::RuntimeUpdate>& list)
        {
            std::lock_guard lock(mutex);
            delivered.insert(delivered.end(), list.begin(), list.end());
            changed.notify_all();
        });
    const auto delivered_has = [&](const runtime::RuntimeUpdate& wanted)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(
            lock, 30s,
            [&] { return std::find(delivered.begin(), delivered.end(), wanted) != delivered.end(); });
    };

    corvane::run::RunnerConfig config;
    config.arena_bytes = 1 << 20;
    config.voice_slots = 4;
    config.stream_lanes = 2;
    // Buffers of 4096 frames: a sound server that runs late under a loaded machine still finds frames queued.
    auto started = runtime->start(
        std::nullopt, parvo::output::SampleRateRequest{parvo::output::SampleRateRequest::Preferred{rate}},
        4096, config);
    ASSERT_TRUE(started.ok()) << started.error().text();

    // Two seconds of sine; the edit ends the clip after one and a half.
    const TestProject project(rate, 2 * rate);
    const ClipId clip = named_clip("clip");
    ClipPlan plan = project.clip(clip);
    ASSERT_TRUE(runtime->set_build(make_build({plan}).get(), {}, project.document(), project.files).ok());
    ASSERT_EQ(runtime::start_trigger(*runtime, clip, 1, {}), runtime::StartResult::sent);
    ASSERT_TRUE(delivered_has(runtime::VoiceStarted{1, clip, 0}));

    // Half a second into the recording, the edit.
    const std::uintmax_t half_second = rate / 2 * 2 * sizeof(float);
    const std::uintmax_t at_start = file_size(path);
    ASSERT_TRUE(wait_for([&] { return file_size(path) >= at_start + half_second; }));
    plan.audio->tail_start = plan.audio->tail_end = rate * 3 / 2;
    ASSERT_TRUE(runtime->set_build(make_build({plan}).get(), {}, project.document(), project.files).ok());
    ASSERT_TRUE(delivered_has(runtime::VoiceEnded{1}));
    const std::uintmax_t at_end = file_size(path);
    ASSERT_TRUE(wait_for([&] { return file_size(path) >= at_end + half_second; }));
    runtime->stop();
    recorder.stop();

    std::vector<float> left = read_left(path);
    std::remove(path.c_str());
    auto [begin, end] = longest_sounding(left, rate);
    const double seconds = static_cast<double>(end - begin) / rate;
    // The edit came half a second in: the sound went on through the swap, without a gap, to the end the
    // edit gave the clip (one and a half seconds of its two, less the quiet samples at the ends).
    EXPECT_NEAR(seconds, 1.5, 0.01) << "the longest stretch of sine without a gap is " << seconds << " s";

    std::size_t rising = 0;
    const std::size_t trim = rate / 100;
    for (std::size_t i = begin + trim + 1; i + trim < end; ++i)
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
            ++rising;
    const double measured = static_cast<double>(end - begin - 2 * trim) / rate;
    EXPECT_NEAR(static_cast<double>(rising) / measured, pitch, 2.0 / measured);
}

} // namespace runtime_set_build_pulse_test
} // namespace audio_runtime::testing
