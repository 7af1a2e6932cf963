#pragma once
// Copying a folder tree, as saving a project to a new folder takes its assets folder along. The calling
// thread; reads and writes the disk.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"

#include <filesystem>

namespace backend::workspace::project::assets
{

// Copies every file and folder under `source` into `destination`, which is made with its missing parents. A
// symbolic link is neither followed nor copied, so a link out of the folder or a link loop costs nothing. A
// file already at a target is replaced. The first failure ends the copy and is answered; what was copied
// before it stays.
base::Result<void, corvane::document::storage::IoFailure>
copy_folder_recursively(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace backend::workspace::project::assets
