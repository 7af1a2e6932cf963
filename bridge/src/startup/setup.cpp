/*
 * Finds the resources folder, starts the state thread with the example projects inside it, and
 * registers what the rest of the shell looks up through the application. The spawned thread goes
 * into its slot, its handle's sender queues the first job, and only then is the handle itself
 * registered. A missing resources folder costs a warning and the example projects, while a failed
 * registration or absent pending opens goes to base::check.
 */
#include "bridge/src/startup/setup.h"

#include "backend/src/telemetry/launch_report.h"
#include "base/src/log.h"
#include "base/src/stop.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/src/context/app_context.h"
#include "bridge/src/process_updates/send_process_updates.h"
#include "bridge/src/startup/messages.h"
#include "bridge/src/startup/pending_opens.h"
#include "bridge/src/startup/state_thread_slot.h"
#include "parvo/src/host/alsa_host.h"

#include <system_error>
#include <unistd.h>

namespace bridge::startup
{
namespace setup
{

bool is_folder(const std::filesystem::path& path)
{
    // With an error_code, a missing or unreadable path gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace setup

base::Result<std::filesystem::path> resource_folder(std::string_view identifier)
{
    std::error_code error;
    // The link names the running executable, so the result does not depend on the working
    // directory. If it cannot be read, only the shared folder is tried.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
    {
        // A program at /opt/demo/vessik looks for /opt/demo/resources.
        std::filesystem::path beside = program.parent_path() / "resources";
        if (setup::is_folder(beside))
            return beside;
    }
    std::filesystem::path shared = std::filesystem::path("/usr/share") / identifier;
    if (setup::is_folder(shared))
        return shared;
    return base::fail_message(std::string(messages::no_resources_found) + shared.string());
}

backend::vessik::SpawnedStateThread start_state_thread(const platform::AppHandle& app,
                                                       std::optional<std::filesystem::path> example_projects)
{
    backend::state_thread::StartArguments arguments;
    arguments.example_projects_folder = std::move(example_projects);
    arguments.process_update_sender = process_updates::make_process_sender(app);
    arguments.audio_host = std::make_shared<parvo::host::AlsaHost>();
    return backend::vessik::spawn_state_thread(std::move(arguments));
}

void setup_app(platform::App& app, StoreListeners listeners, std::shared_ptr<const MessageDialogs> dialogs)
{
    // Stays empty when no resources folder is found, and the state thread then starts without an
    // example folder.
    std::optional<std::filesystem::path> example_projects;
    base::Result<std::filesystem::path> resources = resource_folder(context::application_identifier());
    if (resources)
        example_projects = *resources / "example-projects";
    else
        base::log::warn(messages::target, messages::no_resources, {{"error", resources.error().message}});

    backend::vessik::SpawnedStateThread spawned = start_state_thread(app.handle(), example_projects);
    // Only the thread is moved out of `spawned` here; its handle is still needed below.
    base::check(app.manage(StateThreadSlot(std::move(spawned.thread))).ok(), messages::registered_once);
    backend::telemetry::spawn_launch_telemetry();

    auto* pending = app.state<PendingOpens>();
    base::check(pending != nullptr, messages::pending_opens_registered);
    // A state thread that no longer takes jobs hands the job back; it is released here unrun.
    (void)spawned.handle.job_sender.send(
        load_initial_state_job(std::move(dialogs), std::move(listeners), pending->take()));

    // Moved last, because the send above goes through this handle's job sender.
    base::check(app.manage(std::move(spawned.handle)).ok(), messages::registered_once);
    base::check(app.manage(commands::ProcessChannels()).ok(), messages::registered_once);
}

} // namespace bridge::startup
