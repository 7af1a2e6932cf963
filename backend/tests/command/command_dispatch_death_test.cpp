// The command dispatch's broken invariant: an engine that believes it plays without a runtime to send to.

#include "backend/src/command/command_dispatch.h"

#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <utility>

namespace command_command_dispatch_death_test
{

TEST(CommandDispatchDeathTest, StopsWithExactMessage)
{
    backend::audio_engine::AudioEngine engine;
    engine.state = backend::audio_engine::EngineState{
        backend::audio_engine::EngineState::Active{backend::protocol::ProjectId{}, 1}};
    const backend::workspace::Workspace workspace;
    EXPECT_DEATH(static_cast<void>(backend::command::dispatch_command(
                     workspace, engine, backend::protocol::request::audio_engine_command::KillAllVoices{})),
                 vessik_testing::stop_pattern("backend::command: an active audio engine has no runtime"));
}

} // namespace command_command_dispatch_death_test
