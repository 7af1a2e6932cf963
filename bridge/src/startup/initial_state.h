#pragma once
// The first job on the state thread: tells the user when the settings could not be read, subscribes the
// shell's four store listeners, opens the folders asked for at start and, when none of them opened, a new
// project, so that a window always opens.

#include "backend/src/vessik/job.h"
#include "backend/src/vessik/vessik.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bridge::startup
{

// Shows a message dialog on the main loop without waiting for it. Any thread.
class MessageDialogs
{
public:
    virtual ~MessageDialogs() = default;
    virtual void show_message(std::string title, std::string text) const = 0;
};

// The shell's store listeners, subscribed in this order.
struct StoreListeners
{
    backend::workspace::WorkspaceStore::Subscriber workspace;
    backend::audio_engine::AudioEngineStore::Subscriber audio_engine;
    backend::recents::RecentsStore::Subscriber recents;
    backend::settings::SettingsStore::Subscriber settings;
};

// State thread, as a job. The subscriptions join the back end's kept objects, so they end with the thread.
void load_initial_state(backend::vessik::Vessik& vessik, const MessageDialogs& dialogs,
                        StoreListeners listeners, std::vector<std::filesystem::path> pending);

backend::vessik::Job load_initial_state_job(std::shared_ptr<const MessageDialogs> dialogs,
                                            StoreListeners listeners,
                                            std::vector<std::filesystem::path> pending);

} // namespace bridge::startup
