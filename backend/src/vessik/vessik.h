#pragma once
// The back-end object: everything the back end keeps, built on the state thread and never leaving it; every
// job receives it exclusively. The objects it shares with other threads each carry their own lock. It fills
// the state thread's BackEnd, through which the state thread and its query jobs reach it.

#include "backend/src/asset_file_checks/running_checks.h"
#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/src/command/command_dispatch.h"
#include "backend/src/mutation/mutation_dispatch.h"
#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/process_conflation/process_conflation.h"
#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/protocol/request/audio_engine_command.h"
#include "backend/src/protocol/request/query.h"
#include "backend/src/recents/recents.h"
#include "backend/src/settings/settings.h"
#include "backend/src/settings/settings_error.h"
#include "backend/src/state_thread/back_end.h"
#include "backend/src/state_thread/start.h"
#include "backend/src/vessik/job.h"
#include "backend/src/vessik/process_updates.h"
#include "backend/src/workspace/workspace_store.h"
#include "brenloc/src/store/subscription.h"
#include "parvo/src/host/host.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace backend::vessik
{

// The processors a machine reports, 0 counted as 1, less one for the state thread, but at least 1: the
// threads one load of a build's audio may use.
std::uint64_t load_thread_count(unsigned processors) noexcept;

class Vessik final : public state_thread::BackEnd
{
public:
    // State thread. Builds the back end in its fixed order: the configuration folder (none stops the
    // program), the audio runtime with load_thread_count(hardware threads), the settings (a file that cannot
    // be read is logged, left as it is and replaced by the defaults for the run), the runtime's update
    // collector, the output-device watcher, the engine, the recent projects and the back end's own
    // subscribers. `job_sender` is the channel the threads it starts send jobs on. The back end never moves:
    // its own workspace subscriber refers to its other stores.
    static std::unique_ptr<Vessik> create(state_thread::StartArguments arguments, JobSender job_sender);
    // The same, for a machine that reports `processors`.
    static std::unique_ptr<Vessik> create(state_thread::StartArguments arguments, JobSender job_sender,
                                          unsigned processors);

    Vessik(const Vessik&) = delete;
    Vessik& operator=(const Vessik&) = delete;

    // State thread. Runs one of the front end's audio-engine commands with the Workspace and AudioEngine
    // stores read for the whole call; a refusal is logged and answered with its text.
    base::Result<command::CommandOutcome> command(protocol::request::AudioEngineCommand command);

    // State thread. Answers or refuses one query, reading each store only for the arm that needs it; a
    // refusal is logged. An audio peaks query reads its file after the Workspace read has ended.
    protocol::answer::QueryResult query(protocol::request::Query query) override;

    // State thread. The asset's readable file path, or the refusal, with the Workspace store read only for
    // it.
    state_thread::AssetPath readable_asset_file_path(protocol::ProjectId project,
                                                     corvane::document::AssetId asset) override;

    // State thread. The registry shared with the shell's query workers.
    std::shared_ptr<peaks::PeakCacheRegistry> peak_cache_registry() const override { return peak_cache; }

    // State thread. Applies one of the front end's mutations to its store, the outcome or the refusal's text.
    base::Result<mutation::MutationOutcome, std::string> mutate(protocol::request::Mutation mutation);

    // Members are released in reverse order of declaration, so the last declared goes first: the kept
    // objects, the back end's own subscriptions, the stores, the shared references, and the audio host last.

    // Lists the output devices; the runtime inside the engine store plays through it, so it goes last. The
    // output-device watcher shares it.
    std::shared_ptr<parvo::host::Host> audio_host;
    // The playing run's process reports since the last snapshot, the pacing of snapshots to the window and
    // the shell's sender of them.
    process_conflation::ProcessConflation process;
    // The asset-file checker: the channel its threads send jobs on, and the projects whose asset files a
    // check thread is examining, shared with those threads.
    asset_file_checks::SharedRunningChecks running_asset_file_checks;
    JobSender job_sender;
    std::optional<std::filesystem::path> example_projects_folder;
    recents::RecentsStore recents;
    // Shared with the shell's query workers through the handle.
    std::shared_ptr<peaks::PeakCacheRegistry> peak_cache;
    // The runtime's reports waiting for their drain job; the runtime's update collector holds it too.
    std::shared_ptr<RuntimeUpdateBuffer> runtime_updates;
    // Owns the audio runtime; inactive until an engine request activates a project.
    audio_engine::AudioEngineStore audio_engine;
    // Why settings.json could not be read at start; while set, the settings are not written back.
    std::optional<settings::SettingsError> settings_load_error;
    settings::SettingsStore settings;
    // The open projects.
    workspace::WorkspaceStore workspace;
    // The back end's own subscribers, id 0 of their stores, so that they hear of a change before the shell's
    // listeners: the files are written and the workspace followed before any window is told.
    brenloc::store::Subscription settings_subscription;
    brenloc::store::Subscription recents_subscription;
    brenloc::store::Subscription workspace_subscription;
    // Objects that must live as long as the back end, such as the subscriptions of the shell's store
    // listeners; released first, so those listeners are unsubscribed before anything else goes.
    std::vector<std::shared_ptr<void>> kept_objects;

private:
    struct Parts;
    explicit Vessik(Parts parts);

    // Subscribes on_workspace_changed to the workspace store, following this back end's engine, recent
    // projects, peak cache and asset-file checks.
    brenloc::store::Subscription follow_workspace();
};

} // namespace backend::vessik
