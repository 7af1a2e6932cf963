/*
 * Turns window events into the release of process channels and into jobs for the state thread.
 * register_window_events hooks the application's events to on_window_event, which reads a project
 * from the window's label with project_of_window, asks the WindowJobs for a job made for that
 * project and queues it through send. The managed process channels and back-end handle must be in
 * the application before these events arrive.
 */
#include "bridge/src/windows/window_events.h"

#include "backend/src/vessik/handle.h"
#include "base/src/json/uuid_text.h"
#include "base/src/stop.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/src/store_events/window_jobs.h"

namespace bridge::windows
{
namespace window_events
{

backend::vessik::VessikHandle& vessik_handle(const platform::AppHandle& app)
{
    auto* handle = app.state<backend::vessik::VessikHandle>();
    base::check(handle != nullptr, text::no_vessik_handle);
    return *handle;
}

void send(const platform::AppHandle& app, backend::vessik::Job job)
{
    // Handed back once the state thread has stopped: the program is ending, and the job goes with it.
    static_cast<void>(vessik_handle(app).job_sender.send(std::move(job)));
}

} // namespace window_events

std::optional<backend::protocol::ProjectId> project_of_window(std::string_view label)
{
    // A label such as "settings" is no UUID, so that window has no project.
    auto uuid = base::json::parse_uuid(label);
    if (!uuid)
        return std::nullopt;
    return backend::protocol::ProjectId{*uuid};
}

WindowJobs project_window_jobs()
{
    // The order must follow WindowJobs' fields, close then focus: both have the same type, so a
    // swap would still compile.
    return {[](backend::protocol::ProjectId project)
            { return store_events::close_window_project_job(std::move(project)); },
            [](backend::protocol::ProjectId project)
            { return store_events::focus_recheck_job(std::move(project)); }};
}

void on_window_event(const platform::AppHandle& app, std::string_view label,
                     const platform::WindowEvent& event, const WindowJobs& jobs)
{
    using Kind = platform::WindowEvent::Kind;
    const bool gained_focus = event.kind == Kind::focus_changed && event.focused;
    if (gained_focus)
    {
        if (const auto project = project_of_window(label))
            window_events::send(app, jobs.focus_recheck(*project));
        return;
    }
    if (event.kind != Kind::destroyed)
        return;

    // Every channel the window subscribed goes with it: each holds the application, which holds the channels.
    auto* channels = app.state<commands::ProcessChannels>();
    base::check(channels != nullptr, text::no_process_channels);
    channels->remove_window(label);
    // Removal by label comes first, as windows without a project can hold channels too.
    const auto project = project_of_window(label);
    if (!project)
        return;
    // Removal by project also catches a channel for it that was subscribed from a window with
    // another label.
    channels->remove(*project);
    window_events::send(app, jobs.close_project(*project));
}

void register_window_events(platform::App& app)
{
    app.on_window_event(
        [handle = app.handle()](const platform::Window& window, const platform::WindowEvent& event)
        { on_window_event(handle, window.label(), event); });
}

} // namespace bridge::windows
