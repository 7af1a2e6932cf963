#include "bridge/src/engine_events/audio_engine_changed.h"

#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "backend/tests/support/log_sinks.h"
#include "bridge/tests/support/recording_emitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace engine_events_audio_engine_changed_test
{

namespace answer = backend::protocol::answer;
using backend::audio_engine::AudioEngine;
using backend::audio_engine::AudioEngineChange;
using backend::audio_engine::AudioEngineChanges;
using backend::protocol::ProjectId;
using bridge::engine_events::emit_audio_engine_change;
using bridge_test::EmittedEvent;
using bridge_test::RecordingEmitter;
using corvane::run::AssetLoadFailure;
using corvane::run::LoadFailureCause;
using corvane::run::LoadFailureKind;
using protocol_answer_fixture::golden;
using protocol_answer_fixture::id_of;
using Change = AudioEngineChange;

const ProjectId project = id_of<ProjectId>(0x99);
const std::string project_text = "99000000-0000-0000-0000-000000000099";
const corvane::document::ClipId clip = id_of<corvane::document::ClipId>(0xc1);
const corvane::document::ClipId other_clip = id_of<corvane::document::ClipId>(0xc2);
const corvane::document::AssetId asset = id_of<corvane::document::AssetId>(0xa5);

EmittedEvent to_every_window(std::string payload)
{
    return EmittedEvent{std::nullopt, "audio_engine_changed", std::move(payload)};
}

TEST(AudioEngineChanged, WritesEveryKindOfChangeWithItsKeysInOrder)
{
    struct Case
    {
        const char* name;
        Change change;
        std::string golden;
    };
    const Case cases[] = {
        {"activated", Change{Change::ActiveProjectChanged{project, 48000, std::nullopt}},
         R"({"type":"active_project_changed","project":"$project","sample_rate":48000,"error":null})"},
        {"released", Change{Change::ActiveProjectChanged{std::nullopt, std::nullopt, std::nullopt}},
         R"({"type":"active_project_changed","project":null,"sample_rate":null,"error":null})"},
        {"failed with no device chosen",
         Change{Change::ActiveProjectChanged{std::nullopt, std::nullopt,
                                             answer::OutputDeviceError{"No output device", std::nullopt}}},
         R"({"type":"active_project_changed","project":null,"sample_rate":null,)"
         R"("error":{"message":"No output device","remedy":null}})"},
        {"failed on a chosen device",
         Change{Change::ActiveProjectChanged{
             std::nullopt, std::nullopt,
             answer::OutputDeviceError{"\"USB\" is gone",
                                       answer::OutputDeviceRemedy::use_system_default_device}}},
         R"({"type":"active_project_changed","project":null,"sample_rate":null,)"
         R"("error":{"message":"\"USB\" is gone","remedy":"use_system_default_device"}})"},
        {"failed on the buffer size",
         Change{Change::ActiveProjectChanged{
             std::nullopt, std::nullopt,
             answer::OutputDeviceError{"too small", answer::OutputDeviceRemedy::use_device_buffer_size}}},
         R"({"type":"active_project_changed","project":null,"sample_rate":null,)"
         R"("error":{"message":"too small","remedy":"use_device_buffer_size"}})"},
        {"rate pending", Change{Change::PendingSampleRateChanged{96000}},
         R"({"type":"pending_sample_rate_changed","sample_rate":96000})"},
        {"rate taken", Change{Change::PendingSampleRateChanged{std::nullopt}},
         R"({"type":"pending_sample_rate_changed","sample_rate":null})"},
        {"voice started", Change{Change::VoiceStarted{4294967295u, clip, false}},
         R"({"type":"voice_started","id":4294967295,"clip":"$clip","preview":false})"},
        {"preview started", Change{Change::VoiceStarted{0, clip, true}},
         R"({"type":"voice_started","id":0,"clip":"$clip","preview":true})"},
        {"voice ended", Change{Change::VoiceEnded{7}}, R"({"type":"voice_ended","id":7})"},
        {"no load failures", Change{Change::LoadFailuresChanged{project, {}}},
         R"({"type":"load_failures_changed","project":"$project","failures":[]})"},
        // A kind without a reason shows none even when the engine kept one; a kind with one shows it.
        {"load failures",
         Change{Change::LoadFailuresChanged{
             project,
             {AssetLoadFailure{LoadFailureCause{LoadFailureKind::unreadable, "Permission denied"},
                               "assets/kick.wav",
                               {clip, other_clip},
                               asset},
              AssetLoadFailure{
                  LoadFailureCause{LoadFailureKind::changed, "stale"}, "assets/snare.wav", {}, asset}}}},
         R"({"type":"load_failures_changed","project":"$project","failures":[)"
         R"({"asset":"$asset","path":"assets/kick.wav","cause":{"type":"unreadable","reason":"Permission denied"},)"
         R"("clips":["$clip","$other_clip"]},)"
         R"({"asset":"$asset","path":"assets/snare.wav","cause":{"type":"changed"},"clips":[]}]})"},
    };
    AudioEngineChanges all;
    std::vector<EmittedEvent> expected;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = golden(c.golden);
        for (auto at = text.find("$project"); at != std::string::npos; at = text.find("$project"))
            text.replace(at, 8, project_text);
        RecordingEmitter emitter;
        emit_audio_engine_change(emitter, AudioEngine{}, AudioEngineChanges{c.change});
        EXPECT_EQ(emitter.events(), std::vector<EmittedEvent>{to_every_window(text)});
        all.push_back(c.change);
        expected.push_back(to_every_window(text));
    }
    // A list goes out one event per change, in its order.
    RecordingEmitter emitter;
    emit_audio_engine_change(emitter, AudioEngine{}, all);
    EXPECT_EQ(emitter.events(), expected);
}

TEST(AudioEngineChanged, EmitsNothingForNoChangeOrAnEmptyList)
{
    RecordingEmitter emitter;
    emit_audio_engine_change(emitter, AudioEngine{}, std::nullopt);
    emit_audio_engine_change(emitter, AudioEngine{}, AudioEngineChanges{});
    EXPECT_TRUE(emitter.events().empty());
}

// A refusal is logged once and the rest dropped: as a warning, or at debug level when the loop has ended,
// as it has when projects close on the way out.
TEST(AudioEngineChanged, ARefusedEmissionIsLoggedOnceAndTheRestDropped)
{
    const std::pair<std::string, base::log::Level> cases[] = {
        {"the application's event loop has ended", base::log::Level::debug},
        {"the window is gone", base::log::Level::warn},
    };
    for (const auto& [refusal, level] : cases)
    {
        SCOPED_TRACE(refusal);
        backend_test::RecordingSink sink(base::log::Level::debug);
        backend_test::ScopedSink installed(sink);
        RecordingEmitter emitter;
        emitter.refuse(refusal);
        emit_audio_engine_change(emitter, AudioEngine{},
                                 AudioEngineChanges{Change{Change::VoiceEnded{1}},
                                                    Change{Change::VoiceEnded{2}},
                                                    Change{Change::PendingSampleRateChanged{44100}}});
        EXPECT_TRUE(emitter.events().empty());
        EXPECT_EQ(sink.records(),
                  (std::vector<backend_test::LoggedRecord>{{level,
                                                            "bridge::engine_events",
                                                            "Failed to emit an audio engine change",
                                                            {{"error", refusal}}}}));
    }
}

TEST(AudioEngineChanged, SwitchingTheActiveProjectEndsTheKnownVoicesFirstThenTellsTheProjectAndItsFailures)
{
    using audio_engine_support::other_project;
    using audio_engine_support::project_id;
    using backend::audio_engine::AudioEngineRequest;
    using Request = AudioEngineRequest;
    const corvane::document::ClipId silent = audio_runtime::testing::named_clip("silent");
    backend_test::RecordingSink quiet;
    backend_test::ScopedSink installed(quiet);
    audio_engine_support::Engine engine;
    const audio_runtime::testing::TestProject source;
    const audio_runtime::testing::TestBuild build = audio_runtime::testing::make_build({{silent}});
    backend::audio_engine::OpenProjects projects;
    projects.emplace(project_id, audio_engine_support::project_with(source, &build));
    projects.emplace(other_project, audio_engine_support::project_with(source, &build));
    {
        backend::audio_engine::AudioEngineStore store =
            backend::audio_engine::make_audio_engine_store(engine.take());
        RecordingEmitter emitter;
        const auto listening =
            store.subscribe([&](const AudioEngine& value, const std::optional<AudioEngineChanges>& changes)
                            { emit_audio_engine_change(emitter, value, changes); });
        const auto apply = [&](const Request& request)
        { ASSERT_TRUE(backend::audio_engine::mutate_audio_engine_store(store, request, projects).ok()); };

        apply(Request{Request::ActivateProject{project_id}});
        const backend::audio_engine::LoopRunId run = store.read()->state.active()->run_id;
        for (std::uint32_t voice : {9u, 4u, 7u})
            apply(Request{Request::VoiceStarted{run, silent, voice, false}});
        const std::size_t before_switch = emitter.events().size();
        apply(Request{Request::ActivateProject{other_project}});
        // Activating the active project again changes nothing and tells nobody.
        apply(Request{Request::ActivateProject{other_project}});

        const std::vector<EmittedEvent> events = emitter.events();
        ASSERT_EQ(before_switch, 5u);
        const std::string other = other_project.uuid.to_string();
        EXPECT_EQ(std::vector<EmittedEvent>(events.begin() + static_cast<std::ptrdiff_t>(before_switch),
                                            events.end()),
                  (std::vector<EmittedEvent>{
                      to_every_window(R"({"type":"voice_ended","id":4})"),
                      to_every_window(R"({"type":"voice_ended","id":7})"),
                      to_every_window(R"({"type":"voice_ended","id":9})"),
                      to_every_window(R"({"type":"active_project_changed","project":")" + other +
                                      R"(","sample_rate":48000,"error":null})"),
                      to_every_window(R"({"type":"load_failures_changed","project":")" + other +
                                      R"(","failures":[]})"),
                  }));
    }
}

} // namespace engine_events_audio_engine_changed_test
