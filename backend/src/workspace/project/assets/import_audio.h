#pragma once
// Placing an imported audio file in the project's assets folder: under its own name, or the first free
// numbered name, or over nothing when a file with the same content is already there. State thread, inside the
// mutation dispatch; copies on that thread.

#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/asset/bundle_path.h"
#include "corvane/src/document/asset/content_hash.h"
#include "corvane/src/document/asset/io_error.h"
#include "corvane/src/document/asset_scans/audio_probe.h"
#include "corvane/src/document/storage/errors.h"

#include <filesystem>
#include <string>
#include <vector>

namespace backend::workspace::project::assets
{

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

// The hasher's and the probe's errors as storage's, without an error number.
corvane::document::storage::IoFailure io_failure_from(const corvane::document::asset::IoError& error);

// Reads an audio file's facts for its registry entry; tests script their answers.
using AudioProbe = base::Result<corvane::document::asset::AudioAssetMeta,
                                corvane::document::asset_scans::AudioReadError> (*)(const std::string& path);

// The document model's probe over the platform's decoder.
base::Result<corvane::document::asset::AudioAssetMeta, corvane::document::asset_scans::AudioReadError>
probe_with_platform_decoder(const std::string& path);

} // namespace backend::workspace::project::assets
