#pragma once
// Saving a current-version project folder: every text rendered first, then every file written whole to a
// synced temporary file beside its target, then each renamed over its target (clip files, "clip_tree.json",
// "assets.json", "clips.json", "document.json" last), then the files of clips the old "clips.json" listed and
// the project no longer holds removed. A failed write (a full disk) leaves the old project whole; a crash
// leaves each file old or new, never torn. The calling thread; no state.

#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/save_files.h"

#include <filesystem>
#include <string_view>

namespace corvane::document::storage
{

// The last of the names tried for a temporary file before giving up.
inline constexpr int max_temp_file_attempts = 100;

// Replaces `target` with `text` (which ends in its line feed): the folder made, a new ".tmp" file of six
// random letters and digits beside the target, the text, the line feed, a sync, the rename, a sync of the
// folder. On a failure after the temporary file was made it is removed and the target keeps its content.
// `target` always has a parent folder.
base::Result<void, DocumentSaveError> write_bundle_file(SaveFiles& files, const std::filesystem::path& target,
                                                        std::string_view text);

// Replaces `target` with exactly `bytes` through the same temporary-file steps; a failure answers the
// failed step's system error, the target keeping its content and no temporary file left.
base::Result<void, IoFailure> replace_file(SaveFiles& files, const std::filesystem::path& target,
                                           std::string_view bytes);

// The whole folder, created when missing; the first failure ends the save, and temporary files made are
// removed. A document the writer refuses (a number not finite, a tree too deep to read back) is refused with
// Serialize before the disk is touched. A "clips" folder that is a symbolic link is refused with CreateDirs,
// invalid_input, "path passes through a linked folder: clips", before anything is written.
base::Result<void, DocumentSaveError> write_bundle(const std::filesystem::path& folder,
                                                   const records::StoredDocumentV14& document,
                                                   const Generator& generator,
                                                   SaveFiles& files = system_save_files());

} // namespace corvane::document::storage
