#pragma once
// Texts of the project windows and their document events: what the windows show and what is logged, exactly
// as printed. Any thread; constants only.

#include <string_view>

namespace bridge::windows::project_window_messages
{

inline constexpr std::string_view log_target = "bridge::windows";

// After the project's display name while it has unsaved changes: a blank, an em dash, a blank, "Edited".
inline constexpr std::string_view edited_suffix = " \u2014 Edited";
// A project window's page, followed by the project id.
inline constexpr std::string_view project_path = "/project/";
// Keeps the web view's own context menu from opening over the page's.
inline constexpr std::string_view init_script =
    "window.addEventListener('contextmenu', (e) => e.preventDefault());";

// Followed by the failure's text.
inline constexpr std::string_view main_thread_unreachable = "Could not reach the main thread: ";
// The label between the two.
inline constexpr std::string_view window_already_gone_before = "The window of removed project ";
inline constexpr std::string_view window_already_gone_after = " was already gone";
// Followed by the label.
inline constexpr std::string_view destroying_window = "Destroying the window of removed project ";
// Fields "project" and "error".
inline constexpr std::string_view update_not_mapped = "can't send the document's update to the window";
// Followed by the label; a create is only posted for a project just added, whose label is free.
inline constexpr std::string_view window_not_built = "bridge::windows: the window of a new project: ";
// Followed by the project id.
inline constexpr std::string_view added_project_missing =
    "bridge::windows: an added project is not in the workspace: ";

} // namespace bridge::windows::project_window_messages
