#pragma once
// Placing an imported audio file in the project's assets folder: under its own name, or the first free
// numbered name, or over nothing when a file with the same content is already there. State thread, inside the
// mutation dispatch; copies on that thread.

#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/asset/bundle_path.h"
#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/uuid_id.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace backend::workspace::project::assets
{

// The registry entries of the files copied into the project for this mutation, by the id the mutation names.
using PendingImports = std::unordered_map<corvane::document::AssetId, corvane::document::asset::AssetEntry>;

// The files copied into assets folders during one request, in the order copied; a failed request removes
// them.
using CreatedFiles = std::vector<std::filesystem::path>;

struct ImportedFile
{
    // Relative to the assets folder.
    corvane::document::asset::BundlePath path;
    corvane::document::asset::ContentHash hash;

    friend bool operator==(const ImportedFile&, const ImportedFile&) = default;
};

// Puts `source` into the "assets" folder of `project_folder` (made when missing) and appends what it copied
// to `created`. A file there with the same content is reused: nothing is copied or appended. A failed copy
// removes its target.
base::Result<ImportedFile, corvane::document::storage::IoFailure>
import_audio_file(CreatedFiles& created, const std::filesystem::path& source,
                  const std::filesystem::path& project_folder);

} // namespace backend::workspace::project::assets
