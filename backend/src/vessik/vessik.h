#pragma once
// The back-end object: everything the back end keeps, built on the state thread and never leaving it; every
// job receives it exclusively. The objects it shares with other threads each carry their own lock.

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
#include "backend/src/state_thread/start.h"
#include "backend/src/workspace/workspace_store.h"
#include "parvo/src/host/host.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace backend::vessik
{

class Vessik
{
public:
    // State thread. Builds the back end; `job_sender` is the channel the threads it starts send jobs on.
    static Vessik create(state_thread::StartArguments arguments, state_thread::JobSender job_sender);

    Vessik(Vessik&&) noexcept = default;
    Vessik& operator=(Vessik&&) = delete;

    // State thread. Runs one of the front end's audio-engine commands with the Workspace and AudioEngine
    // stores read for the whole call; a refusal is logged and answered with its text.
    base::Result<command::CommandOutcome> command(protocol::request::AudioEngineCommand command);

    // State thread. Answers or refuses one query, reading each store only for the arm that needs it; a
    // refusal is logged. An audio peaks query reads its file after the Workspace read has ended.
    protocol::answer::QueryResult query(protocol::request::Query query);

    // State thread. Applies one of the front end's mutations to its store, the outcome or the refusal's text.
    base::Result<mutation::MutationOutcome, std::string> mutate(protocol::request::Mutation mutation);

    // Members are released in reverse order of declaration, so the last declared goes first.

    // Lists the output devices; also held by the threads that watch and play them.
    std::shared_ptr<parvo::host::Host> audio_host;
    state_thread::JobSender job_sender;
    std::optional<std::filesystem::path> example_projects_folder;
    // Why settings.json could not be read at start; while set, the settings are not written back.
    std::optional<settings::SettingsError> settings_load_error;
    settings::SettingsStore settings;
    recents::RecentsStore recents;
    // The open projects.
    workspace::WorkspaceStore workspace;
    // The projects whose asset files a check thread is examining; shared with those threads.
    asset_file_checks::SharedRunningChecks running_asset_file_checks =
        std::make_shared<asset_file_checks::RunningChecks>();
    // Inactive, without a runtime until the back end's construction makes one.
    audio_engine::AudioEngineStore audio_engine;
    // Shared with the shell's query workers through the handle.
    std::shared_ptr<peaks::PeakCacheRegistry> peak_cache;
    // The playing run's process reports since the last snapshot, and the pacing of snapshots to the window.
    process_conflation::ProcessConflation process;
    // Objects that must live as long as the back end, such as the subscriptions of the shell's store
    // listeners; released first, so those listeners are unsubscribed before anything else goes.
    std::vector<std::shared_ptr<void>> kept_objects;

private:
    Vessik(std::shared_ptr<parvo::host::Host> host, state_thread::JobSender sender,
           std::optional<std::filesystem::path> examples, std::shared_ptr<peaks::PeakCacheRegistry> peaks)
        : audio_host(std::move(host)), job_sender(std::move(sender)),
          example_projects_folder(std::move(examples)),
          settings(settings::SettingsStore::create(settings::settings_store_name, settings::Settings{})),
          recents(recents::RecentsStore::create(recents::recents_store_name, recents::Recents{})),
          workspace(workspace::make_workspace_store()),
          audio_engine(audio_engine::make_audio_engine_store(audio_engine::AudioEngine{})),
          peak_cache(std::move(peaks))
    {
    }
};

} // namespace backend::vessik
