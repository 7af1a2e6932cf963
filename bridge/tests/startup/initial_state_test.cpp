// The first job on a real back end: the settings dialog, the four listeners, the folders asked for at start
// and the new project that opens when none of them did.

#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/src/overloaded.h"
#include "bridge/src/startup/initial_state.h"
#include "bridge/src/startup/messages.h"
#include "parvo/src/host/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace startup_initial_state_test
{

namespace fs = std::filesystem;
namespace ws = backend::workspace;
using backend::vessik::Vessik;
using backend_test::RunningVessik;
using backend_test::TempDir;
using bridge::startup::load_initial_state;
using bridge::startup::MessageDialogs;
using bridge::startup::StoreListeners;

// Dialogs and what the listeners heard, in one order.
class Heard final : public MessageDialogs
{
public:
    void show_message(std::string title, std::string text) const override
    {
        add("dialog " + title + ": " + text);
    }
    void add(std::string line) const
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::string> lines_;
};

std::string change_name(const ws::WorkspaceChange& change)
{
    return std::visit(
        base::Overloaded{
            [](const ws::WorkspaceChange::ProjectInserted&) { return "project added"; },
            [](const ws::WorkspaceChange::ProjectRemoved&) { return "project removed"; },
            [](const ws::WorkspaceChange::Project&) { return "project changed"; },
            [](const ws::WorkspaceChange::FocusChanged&) { return "focus changed"; },
            [](const ws::WorkspaceChange::ProjectReopened&) { return "project reopened"; },
        },
        change.value);
}

StoreListeners listeners_into(std::shared_ptr<const Heard> heard)
{
    return StoreListeners{
        [heard](const ws::Workspace&, const std::optional<ws::WorkspaceChanges>& changes)
        {
            if (!changes)
                heard->add("workspace unchanged");
            else
                for (const ws::WorkspaceChange& change : *changes)
                    heard->add(std::string("workspace ") + change_name(change));
        },
        [heard](const backend::audio_engine::AudioEngine&, const auto&) { heard->add("audio engine"); },
        [heard](const backend::recents::Recents&, bool) { heard->add("recents"); },
        [heard](const backend::settings::Settings&, bool) { heard->add("settings"); },
    };
}

// Each store told of a write that changes nothing, which still reaches every subscriber.
void touch_every_store(Vessik& vessik)
{
    (void)vessik.workspace.mutate([](ws::Workspace&) -> base::Result<std::optional<ws::WorkspaceChanges>>
                                  { return std::nullopt; });
    (void)vessik.audio_engine.mutate(
        [](backend::audio_engine::AudioEngine&)
            -> base::Result<std::optional<backend::audio_engine::AudioEngineChanges>>
        { return std::nullopt; });
    (void)vessik.recents.mutate([](backend::recents::Recents&) -> base::Result<bool> { return false; });
    (void)vessik.settings.mutate([](backend::settings::Settings&) -> base::Result<bool> { return false; });
}

struct Opened
{
    std::size_t projects = 0;
    std::vector<fs::path> folders;
};

Opened opened(Vessik& vessik)
{
    Opened result;
    const auto workspace = ws::read_workspace_store(vessik.workspace);
    result.projects = workspace->projects().size();
    for (const auto& [id, project] : workspace->projects())
        if (const fs::path* folder = project.location.folder())
            result.folders.push_back(*folder);
    return result;
}

backend::state_thread::StartArguments fake_host_arguments()
{
    backend::state_thread::StartArguments arguments;
    arguments.audio_host = std::make_shared<parvo::host::FakeHost>(parvo::host::FakeHostScript{});
    return arguments;
}

class InitialState : public ::testing::Test
{
protected:
    // The back end reads and writes the user's configuration as it is built; never the real user's here.
    struct ConfigHome
    {
        ConfigHome() { ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1); }
        TempDir folder;
    };

    ConfigHome config_;
    TempDir projects_;
    std::shared_ptr<const Heard> heard_ = std::make_shared<Heard>();
    RunningVessik running_{fake_host_arguments()};
};

TEST_F(InitialState, WithNothingPendingOpensOneNewProjectThatTheListenersSee)
{
    running_.run([&](Vessik& vessik) { load_initial_state(vessik, *heard_, listeners_into(heard_), {}); });
    const Opened result = running_.run(opened);
    EXPECT_EQ(result.projects, 1u);
    EXPECT_TRUE(result.folders.empty());
    // The back end's own workspace subscriber, before the shell's, activates the new project in the engine.
    EXPECT_EQ(heard_->lines(), (std::vector<std::string>{"audio engine", "workspace project added"}));
}

TEST_F(InitialState, AFolderThatFailsToOpenShowsItsDialogAndTheNextOneStillOpens)
{
    const fs::path missing = projects_.path() / "Missing";
    const fs::path song = projects_.path() / "Song";
    workspace_support::write_project(song, workspace_support::small_document("Song"));
    // The text the workspace gives the same refusal.
    const std::string refusal = running_.run(
        [&](Vessik&)
        {
            ws::Workspace scratch;
            auto outcome = scratch.apply(
                {ws::WorkspaceRequest::OpenProject{missing, backend::protocol::ProjectId::new_v4()}},
                backend::settings::Settings{});
            return outcome.ok() ? std::string("opened") : outcome.error().message();
        });

    running_.run(
        [&](Vessik& vessik) {
            load_initial_state(vessik, *heard_, listeners_into(heard_), {missing, song});
        });
    const Opened result = running_.run(opened);
    EXPECT_EQ(result.projects, 1u);
    EXPECT_EQ(result.folders, std::vector<fs::path>{song});
    const std::vector<std::string> lines = heard_->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "dialog Could not open project: " + refusal);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "workspace project added"), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("dialog "); }),
              1);
}

TEST_F(InitialState, UnreadSettingsAreToldBeforeAnythingElseAndEveryStoreIsFollowed)
{
    const backend::settings::SettingsError error{
        backend::settings::SettingsError::Read{"/home/ada/.config/vessik/settings.json", {}}};
    running_.run(
        [&](Vessik& vessik)
        {
            vessik.settings_load_error = error;
            load_initial_state(vessik, *heard_, listeners_into(heard_), {});
            touch_every_store(vessik);
        });
    EXPECT_EQ(heard_->lines(),
              (std::vector<std::string>{
                  "dialog Could not load settings: " + error.message() +
                      "\n\nVessik is using the default settings for this session and won't change the file. "
                      "Fix or remove it, then restart Vessik.",
                  "audio engine", "workspace project added", "workspace unchanged", "audio engine", "recents",
                  "settings"}));
}

} // namespace startup_initial_state_test
