#include "bridge/src/startup/run.h"

#include "bridge/src/commands/blocking_pool.h"
#include "bridge/src/error_log/error_log.h"
#include "bridge/src/logging/folder.h"
#include "bridge/src/logging/set_up.h"
#include "bridge/src/platform/app.h"
#include "bridge/src/startup/messages.h"
#include "bridge/src/startup/run_event.h"

#include <csignal>
#include <cstdio>
#include <optional>

namespace bridge::startup
{

base::Result<int> run(ContextBuilder build_context, PendingOpens pending, SetUp set_up)
{
    context::AppContext context = create_context_on_thread(std::move(build_context));
    const std::string identifier = context.identifier;
    base::Result<std::unique_ptr<platform::App>> built = platform::App::create(std::move(context));
    if (!built)
        return base::fail(std::move(built).error());
    platform::App& app = **built;
    base::check(app.manage(std::move(pending)).ok(), messages::registered_once);

    // Query answers are awaited on these workers, never on the main thread.
    base::check(app.manage(commands::BlockingPool()).ok(), messages::registered_once);

    // The log folder is the application's, so logging waits for the built application; what was logged
    // before reaches standard error only. The error log takes every error line from then on.
    const logging::LogEnvironment environment = logging::LogEnvironment::from_process();
    error_log::ErrorLog errors;
    logging::LoggingOptions options;
    options.on_error = errors.hook();
    logging::LogGuard log_guard = logging::set_up_logging(logging::log_folder(identifier, environment),
                                                          environment, std::move(options));
    std::optional<error_log::ErrorLog::Announcements> announcements;
    {
        base::Result<error_log::ErrorLog::Announcements> managed =
            error_log::manage_error_log(app, std::move(errors));
        base::check(managed.ok(), messages::registered_once);
        announcements.emplace(std::move(managed).value());
    }

    app.on_run_event([handle = app.handle()](const platform::RunEvent& event)
                     { on_run_event(handle, event); });
    set_up(app);
    const int code = app.run();
    // They hold the application's loop, which has ended.
    announcements.reset();
    // After the state thread has ended, so its last lines reach the file.
    log_guard.release();
    return code;
}

int main_entry(ContextBuilder build_context, SetUp set_up, int argc, const char* const* argv)
{
    // A closed standard output (`vessik | head`) must not end the program: its writes fail with EPIPE
    // instead, which the log sink takes as the end of standard output.
    std::signal(SIGPIPE, SIG_IGN);
    base::Result<int> code =
        run(std::move(build_context), pending_opens_from_arguments(argc, argv), std::move(set_up));
    if (code)
        return *code;
    std::fprintf(stderr, "%.*s%s\n", static_cast<int>(messages::error_prefix.size()),
                 messages::error_prefix.data(), code.error().message.c_str());
    return 1;
}

} // namespace bridge::startup
