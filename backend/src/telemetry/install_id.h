#pragma once
// The installation's identifier, kept in the file install_id of the configuration folder: read when it is
// there, made and written once when it is not. The launch report's thread; reads and writes the disk.

#include "backend/src/telemetry/telemetry_error.h"

#include "base/src/result.h"
#include "base/src/uuid.h"
#include "corvane/src/document/storage/save_files.h"

#include <filesystem>

namespace backend::telemetry
{

// `<config folder>/install_id`.
std::filesystem::path install_id_path(const std::filesystem::path& config_folder);

// The identifier the file holds: UTF-8 text that, trimmed of white space, is a UUID in any of the usual text
// forms. A missing file is created (folders made, then replaced whole) with a new random identifier as 36
// lower-case characters. A file that is there but unreadable or holds no UUID is never touched.
base::Result<base::Uuid, InstallIdError> get_install_id(
    const std::filesystem::path& file,
    corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

} // namespace backend::telemetry
