#include "bridge/src/startup/run.h"

#include "bridge/src/logging/folder.h"
#include "bridge/src/logging/set_up.h"
#include "bridge/src/platform/app.h"
#include "bridge/src/startup/messages.h"
#include "bridge/src/startup/run_event.h"

#include <cstdio>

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

    // The log folder is the application's, so logging waits for the built application; what was logged
    // before reaches standard error only.
    const logging::LogEnvironment environment = logging::LogEnvironment::from_process();
    logging::LogGuard log_guard =
        logging::set_up_logging(logging::log_folder(identifier, environment), environment);

    app.on_run_event([handle = app.handle()](const platform::RunEvent& event)
                     { on_run_event(handle, event); });
    set_up(app);
    const int code = app.run();
    // After the state thread has ended, so its last lines reach the file.
    log_guard.release();
    return code;
}

int main_entry(ContextBuilder build_context, SetUp set_up, int argc, const char* const* argv)
{
    base::Result<int> code =
        run(std::move(build_context), pending_opens_from_arguments(argc, argv), std::move(set_up));
    if (code)
        return *code;
    std::fprintf(stderr, "%.*s%s\n", static_cast<int>(messages::error_prefix.size()),
                 messages::error_prefix.data(), code.error().message.c_str());
    return 1;
}

} // namespace bridge::startup
