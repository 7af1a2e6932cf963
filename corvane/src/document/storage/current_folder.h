#pragma once
// Reading a current-version project folder below "document.json". The caller's thread; no state.

#include "corvane/src/document/storage/folder_files.h"
#include "corvane/src/document/storage/records/document.h"

namespace corvane::document::storage
{

// Assets, clips and tree of a current-version folder, the tree not yet checked.
base::Result<FolderFiles<records::ClipV14, records::ClipTreeV7, std::map<AssetId, records::AssetEntryV9>>,
             DocumentLoadError>
read_clips_v14(const BundleFileReader& reader);

// The whole stored document of a current-version folder, given its header; the tree checked last.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v14(const BundleFileReader& reader,
                                                                         records::DocumentMetaV13 meta);

} // namespace corvane::document::storage
