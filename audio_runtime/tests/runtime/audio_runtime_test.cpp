#include "audio_runtime/src/runtime/audio_runtime.h"

#include "corvane/src/ops/kinds.h"
#include "parvo/src/host/fake_host.h"
#include "parvo/tests/loop/fake_speakers.h"
#include "tarnel/src/run/engine_kinds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace audio_runtime::runtime
{
namespace runtime_audio_runtime_test
{

using namespace std::chrono_literals;
using parvo::loop::SendResult;
namespace host = parvo::host;

class RuntimeFixture
{
public:
    RuntimeFixture() : host_(host::FakeHostScript{{parvo_test::speakers()}, 0, std::nullopt})
    {
        runtime_ = AudioRuntime::create(host_, 2).value();
        runtime_->subscribe(
            [this](std::uint64_t run, const std::vector<RuntimeUpdate>& list)
            {
                std::lock_guard lock(mutex_);
                for (const RuntimeUpdate& update : list)
                    delivered_.emplace_back(run, update);
                changed_.notify_all();
            });
    }

    base::Result<std::uint64_t, parvo::output::AudioLoopError> start(std::uint32_t buffer_frames = 0)
    {
        return runtime_->start(std::nullopt, parvo::output::SampleRateRequest{}, buffer_frames,
                               parvo_test::small_runner());
    }

    host::FakeHost host_;
    std::unique_ptr<AudioRuntime> runtime_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::uint64_t, RuntimeUpdate>> delivered_;
};

TEST(AudioRuntime, StartAndStopKeepTheRunBookkeeping)
{
    RuntimeFixture fixture;
    AudioRuntime& runtime = *fixture.runtime_;
    EXPECT_EQ(runtime.buffer_size(), 512u);
    EXPECT_EQ(runtime.next_run_number(), 0u);
    EXPECT_EQ(runtime.stream_frames_reported(), 0u);

    ASSERT_EQ(fixture.start(256).value(), 0u);
    EXPECT_EQ(runtime.buffer_size(), 480u);
    EXPECT_EQ(runtime.stream_frames_reported(), 1u);
    EXPECT_EQ(runtime.stream_frames(), 480u);
    {
        RuntimeShared& shared = runtime.shared();
        EXPECT_TRUE(shared.registry.runs(0));
        ASSERT_TRUE(shared.service_link.link);
        EXPECT_EQ(shared.service_link.link->first, 0u);
        shared.registry.voices.emplace(3, ClipId{});
    }
    runtime.current_build() = std::make_shared<corvane::run::LiveBuild>();

    ASSERT_EQ(fixture.start(1024).value(), 1u);
    EXPECT_EQ(runtime.buffer_size(), 1024u);
    EXPECT_TRUE(runtime.shared().registry.runs(1));
    EXPECT_TRUE(runtime.shared().registry.voices.empty());
    EXPECT_FALSE(runtime.current_build());
    EXPECT_EQ(runtime.shared().service_link.link->first, 1u);

    runtime.stop();
    EXPECT_EQ(runtime.shared().registry.running, 0u);
    EXPECT_EQ(runtime.next_run_number(), 2u);
}

TEST(AudioRuntime, ParameterWritesTravelAsOneBatch)
{
    RuntimeFixture fixture;
    AudioRuntime& runtime = *fixture.runtime_;
    EXPECT_EQ(runtime.send_parameter_writes({{1, corvane::run::AtomValue::f32(0.5f)}}),
              SendResult::not_running);
    ASSERT_TRUE(fixture.start());
    EXPECT_EQ(runtime.send_parameter_writes({}), SendResult::sent);
    const std::vector<ParameterWrite> three = {{1, corvane::run::AtomValue::f32(0.5f)},
                                               {2, corvane::run::AtomValue::i32(3)},
                                               {3, corvane::run::AtomValue::f32(1.0f)}};
    EXPECT_EQ(runtime.send_parameter_writes(three), SendResult::sent);
    // The batch took one slot of the ring, the empty list none: 511 more fit.
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ(
            runtime.audio_loop().send(corvane::run::VoiceCommand(corvane::run::voice_commands::StopAll{})),
            SendResult::sent);
    EXPECT_EQ(runtime.send_parameter_writes(three), SendResult::full);
    runtime.stop();
    EXPECT_EQ(runtime.send_parameter_writes(three), SendResult::not_running);
}

TEST(AudioRuntime, ALostDeviceStopsTheRunAndTellsTheSubscribers)
{
    RuntimeFixture fixture;
    ASSERT_TRUE(fixture.start());
    const std::vector<std::shared_ptr<host::FakeStreamControl>> streams = fixture.host_.streams();
    ASSERT_EQ(streams.size(), 1u);
    streams[0]->inject_error(host::PlatformError(host::PlatformErrorKind::device_not_available, "unplugged"));
    std::unique_lock lock(fixture.mutex_);
    ASSERT_TRUE(fixture.changed_.wait_for(lock, 20s, [&] { return !fixture.delivered_.empty(); }));
    EXPECT_EQ(fixture.delivered_, (std::vector<std::pair<std::uint64_t, RuntimeUpdate>>{
                                      {0, LoopStopped{{parvo::output::AudioStreamError::DeviceGone{}}}}}));
    lock.unlock();
    EXPECT_FALSE(fixture.runtime_->audio_loop().is_running());
    EXPECT_EQ(fixture.runtime_->shared().registry.running, 0u);
}

// A worker thread the system refuses is the creation's error, with the system's reason; nothing stops.
TEST(AudioRuntime, AWorkerThatCannotStartFailsTheCreation)
{
    host::FakeHost host(host::FakeHostScript{{parvo_test::speakers()}, 0, std::nullopt});
    bool asked = false;
    const corvane::run::ThreadStarter refusing = [&](std::function<void()>) -> base::Result<std::jthread>
    {
        asked = true;
        return base::fail_message("Resource temporarily unavailable");
    };
    base::Result<std::unique_ptr<AudioRuntime>> created = AudioRuntime::create(host, 2, refusing);
    EXPECT_TRUE(asked);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().message,
              "The audio loop's worker thread could not be started: Resource temporarily unavailable");
}

// In a re-executed child, where no earlier test installed them: the runtime installs the engine's kinds as it
// is created, so that its programs can run without the caller doing it first.
TEST(AudioRuntime, CreationInstallsTheEngineKinds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto create = []
    {
        if (tarnel::run::installed_engine_kinds() != nullptr)
            std::_Exit(2);
        host::FakeHost host(host::FakeHostScript{{parvo_test::speakers()}, 0, std::nullopt});
        base::Result<std::unique_ptr<AudioRuntime>> created = AudioRuntime::create(host, 2);
        const tarnel::run::EngineKinds* installed = tarnel::run::installed_engine_kinds();
        std::_Exit(created.ok() && installed != nullptr && *installed == corvane::ops::engine_kinds() ? 0
                                                                                                      : 1);
    };
    EXPECT_EXIT(create(), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace runtime_audio_runtime_test
} // namespace audio_runtime::runtime
