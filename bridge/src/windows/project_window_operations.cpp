// Project window operations on the main thread.

#include "bridge/src/windows/project_window_operations.h"

#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "base/src/stop.h"
#include "bridge/src/windows/project_window_messages.h"

namespace bridge::windows
{

namespace project_window_operations
{

namespace messages = project_window_messages;

// The window returned is not kept. Retitle, raise and destroy find it again through its label, so
// the label set here is the key they depend on.
void create(platform::App& app, const CreateProjectWindow& operation)
{
    platform::WindowBuilder builder;
    builder.label = operation.label;
    builder.app_path = operation.address;
    builder.title = operation.title;
    builder.init_script = messages::init_script;
    const base::Result<platform::Window> window = app.create_window(builder);
    // The post that queued this answered only for the queueing, so no caller is left to take a
    // build error; the program stops with the platform's message instead.
    if (!window.ok())
        base::fatal_stop(std::string(messages::window_not_built) + window.error().message);
}

void destroy(platform::App& app, const DestroyRemovedProjectWindow& operation)
{
    // Looked up when the operation runs, not when it was posted, since the window can go while the
    // operation waits in the queue.
    std::optional<platform::Window> window = app.window(operation.label);
    if (!window)
    {
        base::log::info(messages::log_target, std::string(messages::window_already_gone_before) +
                                                  operation.label +
                                                  std::string(messages::window_already_gone_after));
        return;
    }
    base::log::info(messages::log_target, std::string(messages::destroying_window) + operation.label);
    window->destroy();
}

} // namespace project_window_operations

base::Result<void> AppWindowOperations::post(WindowOperation operation) const
{
    // The closure takes the application pointer and the operation, nothing of this object, so it
    // does not depend on the poster living on. The result tells only whether the loop took the
    // operation, not how it went.
    return handle_.post([app = app_, operation = std::move(operation)]
                        { run_window_operation(*app, operation); });
}

void run_window_operation(platform::App& app, const WindowOperation& operation)
{
    // Each alternative of the variant needs a handler here; a new kind of operation without one
    // does not compile.
    std::visit(base::Overloaded{[&](const CreateProjectWindow& create)
                                { project_window_operations::create(app, create); },
                                [&](const RetitleProjectWindow& retitle)
                                {
                                    // An absent window is passed over without a log line, unlike
                                    // in destroy.
                                    if (std::optional<platform::Window> window = app.window(retitle.label))
                                        window->set_title(retitle.title);
                                },
                                [&](const RaiseProjectWindow& raise)
                                {
                                    if (std::optional<platform::Window> window = app.window(raise.label))
                                    {
                                        window->unminimise();
                                        window->present();
                                    }
                                },
                                [&](const DestroyRemovedProjectWindow& destroy)
                                { project_window_operations::destroy(app, destroy); }},
               operation.value);
}

} // namespace bridge::windows
