// The per-file readers of the flat clip tree and the older asset registry. The caller's thread; no state.

#include "corvane/src/document/storage/bundle_record_file.h"
#include "corvane/src/document/storage/records/assets_v1.h"
#include "corvane/src/document/storage/records/flat_tree.h"

namespace corvane::document::storage
{

base::Result<records::ClipTreeV2, DocumentLoadError> read_clip_tree_v2(const BundleFileReader& reader)
{
    return read_record_file<records::ClipTreeV2>(reader, "clip_tree.json");
}

base::Result<std::map<wobrix::core::AssetId, records::AssetEntryV1>, DocumentLoadError>
read_asset_registry_v1(const BundleFileReader& reader)
{
    return read_record_file<std::map<wobrix::core::AssetId, records::AssetEntryV1>>(reader, "assets.json");
}

} // namespace corvane::document::storage
