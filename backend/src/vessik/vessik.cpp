// Building the back end, its mutations and its audio-engine commands.

#include "backend/src/vessik/vessik.h"

#include "backend/src/app_data/app_data.h"
#include "backend/src/command/messages.h"
#include "backend/src/vessik/device_watcher.h"
#include "backend/src/vessik/messages.h"
#include "backend/src/vessik/workspace_subscriber.h"
#include "base/src/log.h"
#include "base/src/stop.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace backend::vessik
{

// What the construction makes before the back end is put in its place, in the order it makes them.
struct Vessik::Parts
{
    // The constructor takes the audio host, the examples folder and the process-update sender out
    // of these, each by its own move.
    state_thread::StartArguments arguments;
    JobSender job_sender;
    workspace::WorkspaceStore workspace;
    // Empty when the settings file loaded. It is filled while the settings store is being made and
    // moved in here only after the persistence flag has been derived from it.
    std::optional<settings::SettingsError> settings_load_error;
    settings::SettingsStore settings;
    // Made in create on the local store and then moved along with it. The workspace subscription
    // has no place in this struct because it captures the back end's address and so can only be
    // made in the constructor.
    brenloc::store::Subscription settings_subscription;
    std::shared_ptr<RuntimeUpdateBuffer> runtime_updates;
    audio_engine::AudioEngineStore audio_engine;
    std::shared_ptr<peaks::PeakCacheRegistry> peak_cache;
    recents::RecentsStore recents;
    brenloc::store::Subscription recents_subscription;
    asset_file_checks::SharedRunningChecks running_asset_file_checks;
};

namespace
{

// Joined to the configuration folder once for loading and once for persisting; both must use this
// name, so that what is written is what the next start reads.
constexpr const char* settings_file_name = "settings.json";
constexpr const char* recents_file_name = "recents.json";

// The settings file's value, or the defaults with the reason it could not be read, logged alone.
settings::Settings load_start_settings(const std::filesystem::path& file,
                                       std::optional<settings::SettingsError>& load_error)
{
    // `load_error` is touched only on failure, so the caller's empty optional staying empty means
    // that the file loaded.
    base::Result<settings::Settings, settings::SettingsError> loaded = settings::load_settings(file);
    if (loaded.ok())
        return std::move(*loaded);
    // Logged before the next line moves the error away; in the other order the message would be
    // read from a moved-from object.
    base::log::warn(messages::log_target, loaded.error().message());
    load_error = std::move(loaded).error();
    return settings::Settings{};
}

} // namespace

std::uint64_t load_thread_count(unsigned processors) noexcept
{
    // The inner max comes before the subtraction because the type is unsigned: 0 - 1 would wrap to
    // a huge count. So 0 and 1 both become 0 after the subtraction and are raised to 1, 2 gives 1,
    // and 8 gives 7.
    return std::max<std::uint64_t>(std::max(processors, 1u) - 1, 1);
}

std::unique_ptr<Vessik> Vessik::create(state_thread::StartArguments arguments, JobSender job_sender)
{
    // hardware_concurrency may return 0 when the count is unknown; load_thread_count turns that
    // into one thread.
    return create(std::move(arguments), std::move(job_sender), std::thread::hardware_concurrency());
}

// Builds every part as a local, then moves them all into the object in one step. No failure
// reaches the caller as a null pointer: a missing folder, a null host or a failed runtime stops
// here, and unreadable settings fall back to defaults.
std::unique_ptr<Vessik> Vessik::create(state_thread::StartArguments arguments, JobSender job_sender,
                                       unsigned processors)
{
    const std::optional<std::filesystem::path> folder = app_data::config_folder();
    if (!folder)
        base::fatal_stop(messages::no_config_folder);
    // Must come before the runtime is created, which dereferences the host.
    base::check(arguments.audio_host != nullptr, messages::no_audio_host);

    // Starts the loop's worker; no device opens until a project plays.
    base::Result<std::unique_ptr<audio_runtime::runtime::AudioRuntime>> runtime =
        audio_runtime::runtime::AudioRuntime::create(*arguments.audio_host, load_thread_count(processors));
    if (!runtime.ok())
        base::fatal_stopf(messages::runtime_failed, runtime.error().message.c_str());

    base::log::info(messages::log_target, messages::constructing);
    workspace::WorkspaceStore workspace = workspace::make_workspace_store();

    // Declared ahead of the store because load_start_settings writes it while the store's initial
    // value is being computed. The persistence flag below is right only once that statement has
    // finished.
    std::optional<settings::SettingsError> settings_load_error;
    settings::SettingsStore settings = settings::SettingsStore::create(
        settings::settings_store_name,
        load_start_settings(*folder / settings_file_name, settings_load_error));
    // A file that could not be read is never written over during the run.
    brenloc::store::Subscription settings_subscription = settings::persist_settings_on_change(
        settings, *folder / settings_file_name, !settings_load_error.has_value());

    // The runtime's reports reach the back end only as drain jobs.
    auto runtime_updates = std::make_shared<RuntimeUpdateBuffer>();
    (void)(*runtime)->subscribe(runtime_update_collector(runtime_updates, job_sender));

    (void)spawn_device_watcher(job_sender, arguments.audio_host);

    // Takes the runtime over, so anything that needs `*runtime`, such as the subscription above,
    // has to be done before this line. The temporary settings guard lasts to the end of the
    // statement, long enough for the engine to read its starting values.
    audio_engine::AudioEngineStore audio_engine = audio_engine::make_audio_engine_store(
        audio_engine::AudioEngine::create(std::move(*runtime), *settings.read()));

    auto peak_cache = std::make_shared<peaks::PeakCacheRegistry>();

    // Only the `recents` member is moved into the store; `damaged` stays readable and is passed on
    // to the persistence set up after it.
    recents::LoadedRecents loaded_recents = recents::load_recents(*folder / recents_file_name);
    recents::RecentsStore recents =
        recents::RecentsStore::create(recents::recents_store_name, std::move(loaded_recents.recents));
    brenloc::store::Subscription recents_subscription =
        recents::persist_recents_on_change(recents, *folder / recents_file_name, loaded_recents.damaged);

    auto running_asset_file_checks = std::make_shared<asset_file_checks::RunningChecks>();

    // Placed before the workspace subscriber is made, which refers to the engine and recents stores.
    return std::unique_ptr<Vessik>(new Vessik(
        Parts{std::move(arguments), std::move(job_sender), std::move(workspace),
              std::move(settings_load_error), std::move(settings), std::move(settings_subscription),
              std::move(runtime_updates), std::move(audio_engine), std::move(peak_cache), std::move(recents),
              std::move(recents_subscription), std::move(running_asset_file_checks)}));
}

// Members are initialised in the order the class declares them, whatever the order written here.
// `workspace_subscription` is declared after every member that follow_workspace uses, so moving it
// up in the class would subscribe with members that do not exist yet.
Vessik::Vessik(Parts parts)
    : audio_host(std::move(parts.arguments.audio_host)),
      running_asset_file_checks(std::move(parts.running_asset_file_checks)),
      job_sender(std::move(parts.job_sender)),
      example_projects_folder(std::move(parts.arguments.example_projects_folder)),
      recents(std::move(parts.recents)), peak_cache(std::move(parts.peak_cache)),
      runtime_updates(std::move(parts.runtime_updates)), audio_engine(std::move(parts.audio_engine)),
      settings_load_error(std::move(parts.settings_load_error)), settings(std::move(parts.settings)),
      workspace(std::move(parts.workspace)), settings_subscription(std::move(parts.settings_subscription)),
      recents_subscription(std::move(parts.recents_subscription)), workspace_subscription(follow_workspace())
{
    // `process` is default-constructed and gets its sender here. None of the initialisers above
    // moves this part of the arguments, so it is still intact.
    process.sender = std::move(parts.arguments.process_update_sender);
}

// Captures `this` and reads the stores through it at each notification, while the check starter is
// built once from copies of the sender and the shared set of running checks. The lambda is mutable
// because the followers take the starter by non-const reference.
brenloc::store::Subscription Vessik::follow_workspace()
{
    // The back end never moves, and this subscription goes before the stores and the cache it refers to.
    return workspace.subscribe(
        [this, start_check = asset_file_check_starter(job_sender, running_asset_file_checks)](
            const workspace::Workspace& value,
            const std::optional<workspace::WorkspaceChanges>& changes) mutable
        {
            // The followers are a temporary bundle of references, valid for this one call, and
            // must not be kept by what it calls.
            on_workspace_changed(WorkspaceFollowers{audio_engine, recents, *peak_cache, start_check}, value,
                                 changes);
        });
}

// Takes no guard here, and returns a refusal without a log line of its own, unlike command and
// query. The peak cache is not passed: changes to the workspace reach it through the workspace
// subscription.
base::Result<mutation::MutationOutcome, std::string> Vessik::mutate(protocol::request::Mutation mutation)
{
    return mutation::dispatch_mutation({workspace, settings, recents, audio_engine}, std::move(mutation));
}

base::Result<command::CommandOutcome> Vessik::command(protocol::request::AudioEngineCommand command)
{
    // The Workspace guard is taken before the engine's and, being a local declared earlier,
    // released after it. Both last until the function returns, so the command sees one unchanging
    // pair of values.
    const brenloc::store::ReadGuard<workspace::Workspace> workspace_read =
        workspace::read_workspace_store(workspace);
    const brenloc::store::ReadGuard<audio_engine::AudioEngine> engine_read = audio_engine.read();
    base::Result<command::CommandOutcome> outcome =
        command::dispatch_command(*workspace_read, *engine_read, std::move(command));
    // The error is only read for the log line, so the caller still receives it whole.
    if (!outcome.ok())
        base::log::warn(command::messages::log_target, command::messages::refused,
                        {{"error", outcome.error().message}});
    return outcome;
}

} // namespace backend::vessik
