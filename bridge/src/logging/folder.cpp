// The log folder and the retention of old log files, run once at set-up before logging records anything.

#include "bridge/src/logging/folder.h"

#include "base/src/json/utf8.h"
#include "bridge/src/logging/messages.h"

#include <algorithm>
#include <tuple>

namespace bridge::logging
{
namespace
{

// Picks the per-user log directory from the environment and prunes what earlier runs left in it.
// old_log_files lists the candidates by name and file type; delete_old_log_files takes that list
// by value, sorts it and removes the surplus through the callback it is given. They share no
// state, so the list is a snapshot that may be out of date when the deleting starts. These two
// constants must match the name that log_file_name builds, or old files are no longer found.
constexpr std::string_view log_file_prefix = "vessik-";
constexpr std::string_view log_file_suffix = ".log";

bool names_absolute_folder(const std::optional<std::string>& value)
{
    // An empty or relative value counts as unset, so the result never depends on the working
    // directory.
    return value && !value->empty() && std::filesystem::path(*value).is_absolute();
}

} // namespace

base::Result<std::filesystem::path> log_folder(std::string_view identifier, const LogEnvironment& environment)
{
    std::filesystem::path state;
    if (names_absolute_folder(environment.state_home))
        state = *environment.state_home;
    else if (names_absolute_folder(environment.home))
        state = std::filesystem::path(*environment.home) / ".local" / "state";
    else
        return base::fail_message(std::string(messages::no_state_folder));
    return state / identifier / "logs";
}

bool is_log_file_name(std::string_view name)
{
    // The shortest name accepted has 7 + 4 = 11 characters, "vessik-.log"; what stands between
    // prefix and suffix need not be a date.
    return name.size() >= log_file_prefix.size() + log_file_suffix.size() &&
           name.starts_with(log_file_prefix) && name.ends_with(log_file_suffix) &&
           base::json::is_valid_utf8(name);
}

base::Result<std::vector<OldLogFile>> old_log_files(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return base::fail_message(error.message());
    std::vector<OldLogFile> files;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error))
    {
        if (error)
            break; // the listing broke off: what was read so far is all there is to judge
        const std::filesystem::directory_entry& entry = *entries;
        if (!is_log_file_name(entry.path().filename().native()))
            continue;
        // Kept apart from the loop's own error, so that one unreadable entry is skipped without
        // ending the listing.
        std::error_code entry_error;
        // A link named like a log file is not one, wherever it points.
        if (!std::filesystem::is_regular_file(entry.symlink_status(entry_error)) || entry_error)
            continue;
        std::filesystem::file_time_type modified = entry.last_write_time(entry_error);
        if (entry_error)
            continue;
        files.push_back({modified, entry.path()});
    }
    return files;
}

std::error_code remove_file(const std::filesystem::path& path)
{
    std::error_code error;
    // A file that is already gone sets no error, so it gives no warning.
    std::filesystem::remove(path, error);
    return error;
}

std::vector<std::string> delete_old_log_files(std::vector<OldLogFile> files, std::size_t keep,
                                              const RemoveFile& remove)
{
    std::vector<std::string> warnings;
    // Also keeps the unsigned subtraction in the loop below from wrapping round.
    if (files.size() <= keep)
        return warnings;
    std::sort(files.begin(), files.end(),
              [](const OldLogFile& a, const OldLogFile& b)
              { return std::tie(a.modified, a.path) < std::tie(b.modified, b.path); });
    // With 12 files and a keep of 9, i runs from 0 to 2 and the three oldest go.
    for (std::size_t i = 0; i < files.size() - keep; ++i)
        if (std::error_code error = remove(files[i].path))
            warnings.push_back(std::string(messages::failed_to_delete) + files[i].path.string() + ": " +
                               error.message());
    return warnings;
}

} // namespace bridge::logging
