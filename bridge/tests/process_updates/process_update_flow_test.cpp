// The road of level reports from the runtime's collector to a window's channel, through a running back end:
// its real engine playing on the fake host, the collector and drain job, the snapshot pacing and the shell's
// sender over a managed channel registry.

#include "backend/src/process_conflation/pacing.h"
#include "backend/src/vessik/process_updates.h"
#include "backend/src/vessik/vessik.h"
#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/src/process_updates/send_process_updates.h"
#include "bridge/tests/support/recording_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace process_updates_process_update_flow_test
{

namespace ae = backend::audio_engine;
namespace cd = corvane::document;
namespace pc = backend::process_conflation;
namespace rt = audio_runtime::runtime;
using audio_engine_support::project_id;
using backend::vessik::Vessik;
using bridge::commands::ProcessChannels;
using Messages = std::vector<std::string>;

const cd::ClipId silent = audio_runtime::testing::named_clip("silent");
const cd::ChannelId channel_id =
    cd::ChannelId{base::Uuid({0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x33})};

// What a window receives for one snapshot holding one level of voice 5 on the channel.
std::string level_update(std::uint32_t sequence, const std::string& level)
{
    return R"({"sequence":)" + std::to_string(sequence) + R"(,"events":[],"readings":[{"voice":5,"clip":")" +
           silent.to_string() + R"(","path":[],"reading":{"type":"channel_rms","channel":")" +
           channel_id.to_string() + R"(","values":[)" + level + "]}}]}";
}

class ProcessUpdateFlow : public testing::Test
{
protected:
    ProcessUpdateFlow()
    {
        EXPECT_EQ(
            engine->activate(project_id, audio_engine_support::project_with(source, &build), std::nullopt),
            ae::ActivateOutcome::started);
        if (const ae::EngineState::Active* active = engine->state.active())
            run = active->run_id;
        EXPECT_TRUE(app->states.manage(ProcessChannels{}).ok());
        channels = app->states.state<ProcessChannels>();
        channels->insert(project_id, "window", channel);
        vessik.run(
            [this, taken = engine.take()](Vessik& v) mutable
            {
                (void)v.audio_engine.mutate(
                    [&](ae::AudioEngine& kept)
                    {
                        kept = std::move(taken);
                        return ae::AudioEngineOutcome(std::optional<ae::AudioEngineChanges>());
                    });
                v.process.sender =
                    bridge::process_updates::make_process_sender(bridge::platform::AppHandle(app));
                // A clock that stands still: no acknowledgement is ever overdue, however slow the test runs.
                v.process.clock = [] { return pc::WallInstant(std::chrono::hours(1)); };
            });
    }

    // The runtime reports one level of voice 5; returns once the drain job it queued has run.
    void report_level(float value)
    {
        rt::Reading reading;
        reading.kind = 2; // channel_rms
        reading.values.floats = {value};
        reading.probe = corvane::build::ProbeRecord{9, silent, 0, channel_id, std::nullopt, {}};
        reading.clip = silent;
        reading.frames = 64;
        reading.voice = 5;
        collector(run, {reading});
        vessik.run([](Vessik&) {});
    }
    void acknowledge(std::uint32_t sequence)
    {
        vessik.run([sequence](Vessik& v)
                   { pc::acknowledge_process_job(v.process, v.audio_engine.read()->state, sequence); });
    }

    backend_test::RecordingSink quiet;
    backend_test::ScopedSink installed{quiet};
    const audio_runtime::testing::TestProject source;
    const audio_runtime::testing::TestBuild build =
        audio_runtime::testing::make_build({audio_runtime::testing::ClipPlan{silent}});
    // Declared before the back end, which plays on its host.
    audio_engine_support::Engine engine;
    ae::LoopRunId run = 0;
    const std::shared_ptr<bridge::platform::AppShared> app = std::make_shared<bridge::platform::AppShared>();
    ProcessChannels* channels = nullptr;
    const std::shared_ptr<bridge_test::RecordingChannel> channel =
        std::make_shared<bridge_test::RecordingChannel>();
    backend_test::RunningVessik vessik;
    rt::UpdateSubscriber collector = backend::vessik::runtime_update_collector(
        std::make_shared<backend::vessik::RuntimeUpdateBuffer>(), vessik.job_sender());
};

TEST_F(ProcessUpdateFlow, SnapshotsReachTheChannelOneAcknowledgementAtATime)
{
    report_level(0.5f);
    EXPECT_EQ(channel->messages(), Messages{level_update(1, "0.5")});

    // Snapshot 1 is not acknowledged: the next level waits.
    report_level(0.25f);
    EXPECT_EQ(channel->messages(), Messages{level_update(1, "0.5")});
    // An acknowledgement of another snapshot releases nothing; that of 1 releases the waiting one at once.
    acknowledge(2);
    EXPECT_EQ(channel->messages().size(), 1u);
    acknowledge(1);
    EXPECT_EQ(channel->messages(), (Messages{level_update(1, "0.5"), level_update(2, "0.25")}));
}

TEST_F(ProcessUpdateFlow, WithoutASubscribedChannelNothingIsDeliveredAndTheNextDrainTriesAgain)
{
    channels->remove(project_id);
    report_level(0.5f);
    EXPECT_TRUE(channel->messages().empty());

    // Nothing awaits an acknowledgement, so the next drain sends to the window that subscribed meanwhile.
    channels->insert(project_id, "window", channel);
    report_level(0.25f);
    EXPECT_EQ(channel->messages(), Messages{level_update(2, "0.25")});
}

} // namespace process_updates_process_update_flow_test
