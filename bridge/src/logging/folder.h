#pragma once
// Where the log files live, and which of its entries are old log files to keep or delete. Set-up thread.

#include "base/src/result.h"
#include "bridge/src/logging/environment.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace bridge::logging
{

// The per-user log folder: $XDG_STATE_HOME when it is set and absolute, else $HOME/.local/state, then the
// application's identifier, then "logs".
base::Result<std::filesystem::path> log_folder(std::string_view identifier,
                                               const LogEnvironment& environment);

// Old log files left after deleting: with the file of this run, ten.
inline constexpr std::size_t kept_old_log_files = 9;

struct OldLogFile
{
    std::filesystem::file_time_type modified;
    std::filesystem::path path;
};

// "vessik-" at the start and ".log" at the end, not overlapping, as UTF-8 text.
bool is_log_file_name(std::string_view name);

// Each regular file (not a link, not a folder) of `folder` named like a log file; entries that cannot be read
// are skipped. An error when the folder cannot be listed.
base::Result<std::vector<OldLogFile>> old_log_files(const std::filesystem::path& folder);

// Deletes one file; tests replace it with removals that fail.
using RemoveFile = std::function<std::error_code(const std::filesystem::path&)>;
std::error_code remove_file(const std::filesystem::path& path);

// Deletes the oldest files (by modification time, then path) until `keep` remain. Returns a warning for each
// file that could not be deleted; the others are still tried.
std::vector<std::string> delete_old_log_files(std::vector<OldLogFile> files, std::size_t keep,
                                              const RemoveFile& remove);

} // namespace bridge::logging
