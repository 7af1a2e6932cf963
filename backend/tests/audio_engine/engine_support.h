#pragma once
// What the audio engine's tests share: two project ids, projects over the runtime tests' documents and
// builds, the engine on a scripted host whose stream the test pumps by hand, and the engine's log lines. Test
// thread.

#include "audio_runtime/tests/runtime/set_build_support.h"
#include "backend/src/audio_engine/audio_engine.h"
#include "backend/tests/support/log_sinks.h"
#include "corvane/src/document/document.h"
#include "corvane/src/ops/kinds.h"
#include "parvo/tests/loop/fake_speakers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace audio_engine_support
{

using backend::protocol::ProjectId;
using backend::workspace::project::Project;
using backend::workspace::project::ProjectLocation;

inline const ProjectId project_id = ProjectId{base::Uuid({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})};
inline const std::string project_text = "01010101-0101-0101-0101-010101010101";
inline const ProjectId other_project =
    ProjectId{base::Uuid({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})};

// The engine's log lines of one level, messages only.
inline std::vector<std::string> lines(const backend_test::RecordingSink& sink, base::log::Level level)
{
    std::vector<std::string> out;
    for (const backend_test::LoggedRecord& record : sink.records())
        if (record.level == level && record.target == "vessik::audio_engine")
            out.push_back(record.message);
    return out;
}

inline std::size_t count(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// A project over the test project's document whose build is `build`, at `generation`.
inline Project project_with(const audio_runtime::testing::TestProject& source,
                            const audio_runtime::testing::TestBuild* build, std::uint64_t generation = 0,
                            ProjectLocation location = ProjectLocation{ProjectLocation::Unsaved{}})
{
    Project project;
    project.location = std::move(location);
    project.document = source.document();
    if (build != nullptr)
        project.build.build = build->get();
    project.build.generation = generation;
    return project;
}

class Engine
{
public:
    // "speakers" (44.1 to 48 kHz, buffers of 64 to 2048 frames in every range) is the default and the only
    // device.
    explicit Engine(std::optional<backend::settings::OutputDevice> device = std::nullopt,
                    std::uint32_t buffer_size = 0)
        : host_(parvo::host::FakeHostScript{{parvo_test::speakers()}, 0, std::nullopt})
    {
        (*host_.script().devices[0].ranges)[0].buffer = parvo::host::BufferRange{64, 2048};
        corvane::ops::install_engine_kinds();
        backend::settings::Settings settings;
        settings.output_device = std::move(device);
        settings.buffer_size = buffer_size;
        engine_ = backend::audio_engine::AudioEngine::create(
            audio_runtime::runtime::AudioRuntime::create(host_, 2).value(), settings);
    }
    ~Engine()
    {
        // The runtime's end joins the worker before the host goes.
        engine_.runtime.reset();
    }

    backend::audio_engine::AudioEngine& operator*() { return engine_; }
    backend::audio_engine::AudioEngine* operator->() { return &engine_; }
    parvo::host::FakeHost& host() { return host_; }
    // The engine for a store; the store must end before this fixture, whose host its runtime uses.
    backend::audio_engine::AudioEngine take() { return std::move(engine_); }

    // Lets the audio thread take what waits in the command ring.
    void pump()
    {
        ASSERT_FALSE(host_.streams().empty());
        ASSERT_TRUE(host_.streams().back()->pump(256));
    }
    // Fills the command ring until it refuses; the number of commands it took.
    std::size_t fill_ring()
    {
        std::size_t taken = 0;
        while (engine_.runtime->audio_loop().send(corvane::run::VoiceCommand(
                   corvane::run::voice_commands::StopAll{})) == parvo::loop::SendResult::sent)
            ++taken;
        return taken;
    }

private:
    parvo::host::FakeHost host_;
    backend::audio_engine::AudioEngine engine_;
};

} // namespace audio_engine_support
