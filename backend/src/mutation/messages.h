#pragma once
// The mutation dispatch's log lines, exactly as printed; "{}" marks where each value goes.

#include <string_view>

namespace backend::mutation::messages
{

inline constexpr std::string_view log_target = "vessik";
inline constexpr std::string_view workspace_target = "vessik::workspace";
inline constexpr std::string_view assets_target = "vessik::workspace::project::assets";

// "{}": the workspace error's text.
inline constexpr std::string_view workspace_failed = "Failed to apply workspace mutation: {}";
// Field "error" with the message text, each.
inline constexpr std::string_view project_failed = "Failed to apply project mutation";
inline constexpr std::string_view retry_failed = "Failed to retry loading a reloaded, unchanged asset";
inline constexpr std::string_view output_device_failed = "Failed to switch the output device";
inline constexpr std::string_view buffer_size_failed = "Failed to change the buffer size";
// The file's path, then the system's error text.
inline constexpr std::string_view remove_failed = "Couldn't remove {} after a failed import: {}";

// The phrases of the mutations a transaction cannot hold.
inline constexpr std::string_view history_or_save = "undo, redo, and save-as";
inline constexpr std::string_view asset_reloads = "asset reloads";
inline constexpr std::string_view view_state_changes = "view-state changes";

} // namespace backend::mutation::messages
