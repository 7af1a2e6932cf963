#pragma once
// The show_log_folder command's two steps: where the log files live, and showing that folder in the
// system's file browser. Main thread.

#include "base/src/result.h"

#include <filesystem>
#include <functional>

namespace bridge::error_log
{

using ResolveLogFolder = std::function<base::Result<std::filesystem::path>()>;
using OpenFolder = std::function<base::Result<void>(const std::filesystem::path& folder)>;

// The folder's file:// URI handed to the default application for it. The error is the system's text.
base::Result<void> open_folder(const std::filesystem::path& folder);

// Resolves the folder, then opens it; either step's failure text is the answer. The folder is not created
// here: logging made it at start.
inline base::Result<void> show_log_folder(const ResolveLogFolder& resolve, const OpenFolder& open)
{
    auto folder = resolve();
    if (!folder)
        return base::fail(std::move(folder).error());
    return open(*folder);
}

} // namespace bridge::error_log
