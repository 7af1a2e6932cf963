#pragma once
// Where the per-user files live (settings.json, recents.json, install_id) and the whole-file read their
// loaders share. Any thread; reads the environment and the disk.

#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/save_files.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace backend::app_data
{

// The application's identifier, the folder name under the configuration folder.
std::string_view app_id() noexcept;

// `$XDG_CONFIG_HOME/<app id>` when that variable is set and absolute, else `$HOME/.config/<app id>`
// (an absolute `$HOME` only); none when neither is known.
std::optional<std::filesystem::path> config_folder();

// The same rule over given variable values, for the caller that already holds them.
std::optional<std::filesystem::path> config_folder(const char* xdg_config_home, const char* home);

// The file's whole content; a missing file fails with kind not_found, a folder in its place with the read's
// error.
base::Result<std::string, corvane::document::storage::IoFailure> read_file(const std::filesystem::path& file);

// Replaces a per-user file, which is for its user alone: its folder is made (or corrected to) 0700 before
// the write, so the new file is never reachable by anyone else, and the file is then made 0600.
base::Result<void, corvane::document::storage::IoFailure>
write_private_file(corvane::document::storage::SaveFiles& files, const std::filesystem::path& file,
                   std::string_view bytes);

// A failure the system reported as `code` (an errno value or a std::error_code's value), with its text.
corvane::document::storage::IoFailure io_failure_of(int code);

} // namespace backend::app_data
