// Levels measured by a playing program reach a window's channel: the demo project opened in a running back
// end whose audio host is the fake one, its sine clip triggered and played block by block, the program's
// level probes collected from the runtime, drained into snapshots and sent by the shell's sender over a
// managed channel registry, one snapshot per acknowledgement.

#include "backend/src/mutation/mutation_dispatch.h"
#include "backend/src/process_conflation/pacing.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/workspace/workspace_store.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "base/src/json/value.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/src/process_updates/send_process_updates.h"
#include "bridge/tests/support/recording_channel.h"
#include "bridge/tools/demo_project.h"
#include "parvo/src/host/fake_host.h"
#include "parvo/tests/loop/fake_speakers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace process_updates_played_levels_test
{

namespace cd = corvane::document;
namespace pc = backend::process_conflation;
namespace json = base::json;
using backend::vessik::Vessik;
using bridge::commands::ProcessChannels;

const backend::protocol::ProjectId project_id =
    backend::protocol::ProjectId{base::Uuid({6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6})};
constexpr std::uint32_t block_frames = 256;

// Waits until `done` holds; the bound only keeps a broken build from hanging the run.
template <class Done> bool eventually(Done done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The back end's host: the one device, "speakers", is the default; its stream plays only when pumped.
std::shared_ptr<parvo::host::FakeHost> speakers_host()
{
    auto host = std::make_shared<parvo::host::FakeHost>(
        parvo::host::FakeHostScript{{parvo_test::speakers()}, 0, std::nullopt});
    (*host->script().devices[0].ranges)[0].buffer = parvo::host::BufferRange{64, 2048};
    return host;
}

backend::state_thread::StartArguments arguments_on(std::shared_ptr<parvo::host::FakeHost> host)
{
    backend::state_thread::StartArguments arguments = backend_test::test_start_arguments();
    arguments.audio_host = std::move(host);
    return arguments;
}

// The clip that plays and the mixer channel it outputs on.
struct Played
{
    cd::ClipId clip;
    cd::ChannelId output;
};

// The values of every channel_rms reading of the played clip's output in one update.
std::vector<std::vector<double>> levels_of(const json::Value& update, const Played& played)
{
    std::vector<std::vector<double>> levels;
    for (const json::Value& entry : update.member("readings").as_array())
    {
        const json::Value& reading = entry.member("reading");
        if (entry.member("clip") != json::Value(played.clip.to_string()) ||
            reading.member("type") != json::Value(std::string("channel_rms")) ||
            reading.member("channel") != json::Value(played.output.to_string()))
            continue;
        std::vector<double>& values = levels.emplace_back();
        for (const json::Value& value : reading.member("values").as_array())
            values.push_back(value.kind() == json::Value::Kind::floating ? value.as_float() : 0.0);
    }
    return levels;
}

class PlayedLevels : public testing::Test
{
protected:
    PlayedLevels()
    {
        EXPECT_TRUE(bridge::tools::write_demo_project(folder).ok());
        EXPECT_TRUE(app->states.manage(ProcessChannels{}).ok());
        app->states.state<ProcessChannels>()->insert(project_id, "window", channel);
        sine = vessik.run(
            [this](Vessik& v) -> std::optional<Played>
            {
                v.process.sender =
                    bridge::process_updates::make_process_sender(bridge::platform::AppHandle(app));
                // A clock that stands still: no acknowledgement is ever overdue, however slow the test runs.
                v.process.clock = [] { return pc::WallInstant(std::chrono::hours(1)); };
                // The first project opened plays at once.
                auto opened = backend::mutation::apply_workspace_mutation(
                    v.workspace, *v.settings.read(),
                    backend::workspace::WorkspaceRequest{
                        backend::workspace::WorkspaceRequest::OpenProject{folder, project_id}});
                if (!opened.ok() || !v.audio_engine.read()->state.is_active_on(project_id))
                    return std::nullopt;
                for (const auto& [id, clip] :
                     backend::workspace::read_workspace_store(v.workspace)->find(project_id)->document.clips)
                    if (clip.name == "Sine" && !clip.mixer.outputs.empty())
                        return Played{id, clip.mixer.outputs.front()};
                return std::nullopt;
            });
    }

    bool trigger_sine()
    {
        return vessik.run(
            [this](Vessik& v)
            {
                auto outcome = v.command(backend::protocol::request::AudioEngineCommand{
                    backend::protocol::request::audio_engine_command::TriggerClip{sine->clip, {}}});
                return outcome.ok() && outcome->sent;
            });
    }
    // Plays one block on the audio thread's callback.
    bool play_block()
    {
        const std::vector<std::shared_ptr<parvo::host::FakeStreamControl>> streams = host->streams();
        return !streams.empty() && streams.back()->pump(block_frames);
    }
    // Whether the back end holds readings that no snapshot has taken yet, behind the one awaited.
    bool held_back_behind(std::uint32_t awaited)
    {
        return vessik.run(
            [awaited](Vessik& v) {
                return v.process.awaiting && v.process.awaiting->sequence == awaited &&
                       !v.process.readings.empty();
            });
    }
    void acknowledge(std::uint32_t sequence)
    {
        vessik.run([sequence](Vessik& v)
                   { pc::acknowledge_process_job(v.process, v.audio_engine.read()->state, sequence); });
    }
    json::Value update(std::size_t index) const
    {
        base::Result<json::Value> parsed = json::parse_value(channel->messages().at(index));
        EXPECT_TRUE(parsed.ok());
        return parsed.ok() ? std::move(*parsed) : json::Value();
    }

    backend_test::RecordingSink quiet;
    backend_test::ScopedSink installed{quiet};
    backend_test::TempDir root;
    const std::filesystem::path folder = root.path() / "demo-project";
    const std::shared_ptr<bridge::platform::AppShared> app = std::make_shared<bridge::platform::AppShared>();
    const std::shared_ptr<bridge_test::RecordingChannel> channel =
        std::make_shared<bridge_test::RecordingChannel>();
    const std::shared_ptr<parvo::host::FakeHost> host = speakers_host();
    backend_test::RunningVessik vessik{arguments_on(host)};
    std::optional<Played> sine;
};

TEST_F(PlayedLevels, ReachTheChannelAsSnapshotsOneAcknowledgementAtATime)
{
    ASSERT_TRUE(sine.has_value())
        << "the demo project did not open and play, or has no clip \"Sine\" with an output";
    ASSERT_TRUE(trigger_sine());
    ASSERT_TRUE(play_block());
    ASSERT_TRUE(eventually([&] { return !channel->messages().empty(); }));

    const json::Value first = update(0);
    EXPECT_EQ(first.member("sequence"), json::Value(std::uint64_t{1}));
    const std::vector<std::vector<double>> first_levels = levels_of(first, *sine);
    ASSERT_FALSE(first_levels.empty()) << channel->messages().at(0);
    for (const std::vector<double>& values : first_levels)
    {
        ASSERT_FALSE(values.empty());
        // A sine sounds in every channel of the clip's output.
        for (double value : values)
            EXPECT_GT(value, 0.0) << channel->messages().at(0);
    }

    // Snapshot 1 is not acknowledged: what the next blocks measure waits in the back end.
    ASSERT_TRUE(play_block());
    ASSERT_TRUE(eventually([&] { return held_back_behind(1); }));
    EXPECT_EQ(channel->messages().size(), 1u);

    // An acknowledgement of another snapshot releases nothing; that of 1 releases the waiting levels at once.
    acknowledge(2);
    EXPECT_EQ(channel->messages().size(), 1u);
    acknowledge(1);
    ASSERT_EQ(channel->messages().size(), 2u);
    const json::Value second = update(1);
    EXPECT_EQ(second.member("sequence"), json::Value(std::uint64_t{2}));
    EXPECT_FALSE(levels_of(second, *sine).empty()) << channel->messages().at(1);
}

} // namespace process_updates_played_levels_test
