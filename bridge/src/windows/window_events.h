#pragma once
// What the windows' lives mean to the back end: a destroyed window drops the process-update channels it
// subscribed; a destroyed project window also drops its project's channel and closes the project (without
// saving: a page with unsaved edits prompts before its window goes); a project window gaining the focus
// brings its project forward and re-checks its files. Every other event is ignored. Main thread; jobs are
// only queued, never waited for.

#include "backend/src/protocol/project_id.h"
#include "backend/src/vessik/job.h"
#include "bridge/src/platform/app.h"

#include <functional>
#include <optional>
#include <string_view>

namespace bridge::windows
{

namespace text
{
inline constexpr std::string_view no_process_channels =
    "bridge::windows: the process channels are not set up";
inline constexpr std::string_view no_vessik_handle = "bridge::windows: the back end's handle is not set up";
} // namespace text

// The project a window shows: its label read as a UUID in any standard text form; none for other windows.
std::optional<backend::protocol::ProjectId> project_of_window(std::string_view label);

// The jobs the events send, made for the project.
struct WindowJobs
{
    std::function<backend::vessik::Job(backend::protocol::ProjectId)> close_project;
    std::function<backend::vessik::Job(backend::protocol::ProjectId)> focus_recheck;
};

// The store events' close and focus jobs.
WindowJobs project_window_jobs();

// Looks up the managed ProcessChannels and VessikHandle, whose absence stops the program. A job the state
// thread no longer takes is released silently.
void on_window_event(const platform::AppHandle& app, std::string_view label,
                     const platform::WindowEvent& event, const WindowJobs& jobs = project_window_jobs());

void register_window_events(platform::App& app);

} // namespace bridge::windows
