// The platform's audio probe and the asset file errors as system errors.

#include "backend/src/workspace/project/assets/asset_probe.h"

namespace backend::workspace::project::assets
{

base::Result<corvane::document::asset::AudioAssetMeta, corvane::document::asset_scans::AudioReadError>
probe_with_platform_decoder(const std::string& path)
{
    return corvane::document::asset_scans::probe_audio_asset(path);
}

corvane::document::storage::IoFailure asset_io_failure(const corvane::document::asset::IoError& error)
{
    return corvane::document::storage::IoFailure::io(error.kind, error.message);
}

} // namespace backend::workspace::project::assets
