// The back end's command entry: the stores are read only for the call, and a refusal is logged as a warning
// with its text and answered with it.

#include "backend/src/vessik/vessik.h"

#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vessik_vessik_command_test
{

namespace commands = backend::protocol::request::audio_engine_command;
namespace request = backend::protocol::request;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;

TEST(VessikCommand, ARefusalIsLoggedAndAnsweredWithItsText)
{
    const backend_test::ScopedConfigFolder config;
    auto [sender, receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
    const std::unique_ptr<backend::vessik::Vessik> owned =
        backend::vessik::Vessik::create(backend_test::test_start_arguments(), std::move(sender));
    backend::vessik::Vessik& vessik = *owned;
    struct Case
    {
        std::string name;
        request::AudioEngineCommand command;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no engine plays", commands::KillVoice{7}, "The audio engine is not active"},
        {"a name too long for an id",
         commands::PreviewInputValue{corvane::document::ClipId{},
                                     request::input_path::CoreInput{std::string(60, 'x')},
                                     request::preview_phase::Cancel{}},
         "mutation names an id longer than the document can hold"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ScopedSink scoped(sink);
        base::Result<backend::command::CommandOutcome> answer = vessik.command(c.command);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().message, c.text);
        EXPECT_EQ(sink.records(),
                  (std::vector<LoggedRecord>{
                      {base::log::Level::warn, "vessik", "Refused command", {{"error", c.text}}}}));
        // The reads ended with the call: a write of the workspace, which a held read would stop, goes ahead
        // (and is refused, for a project nobody opened).
        EXPECT_FALSE(backend::workspace::mutate_workspace_store(
                         vessik.workspace,
                         {backend::workspace::WorkspaceRequest::FocusProject{backend::protocol::ProjectId{}}},
                         {})
                         .ok());
    }
}

} // namespace vessik_vessik_command_test
