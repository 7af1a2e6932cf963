#pragma once
// Reading what an asset file holds: its audio facts through the platform's decoder, and the hasher's and the
// stat's errors as the system error a refusal carries. The import step and the reload's plan share them.
// State thread; reads the file.

#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/asset/io_error.h"
#include "corvane/src/document/asset_scans/audio_probe.h"
#include "corvane/src/document/storage/errors.h"

#include <functional>
#include <string>

namespace backend::workspace::project::assets
{

// Reads the audio facts of an asset file; tests script their own.
using AudioProbe =
    std::function<base::Result<corvane::document::asset::AudioAssetMeta,
                               corvane::document::asset_scans::AudioReadError>(const std::string& path)>;

// The probe through the platform's decoder.
base::Result<corvane::document::asset::AudioAssetMeta, corvane::document::asset_scans::AudioReadError>
probe_with_platform_decoder(const std::string& path);

// The hasher's and the stat's error as the system error a refusal carries; they keep no error number.
corvane::document::storage::IoFailure asset_io_failure(const corvane::document::asset::IoError& error);

} // namespace backend::workspace::project::assets
