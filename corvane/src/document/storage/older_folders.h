#pragma once
// Reading project folders of versions 2 to 13 below "document.json", each into the stored document of its
// version: the folder routine's files read with that version's clip record, tree and asset registry, then its
// tree check. The caller's thread; no state.

#include "corvane/src/document/storage/bundle_files.h"

#include <string_view>

namespace corvane::document::storage
{

namespace records
{
struct ClipV6;
struct DocumentMetaV2;
struct DocumentMetaV11;
struct DocumentMetaV13;
struct StoredDocument;
} // namespace records

// One clip record of versions 6 and 7 from a clip file's whole text, then only whitespace; the JSON reader's
// error, to which the caller adds the file's name.
base::Result<records::ClipV6> read_clips_v6(std::string_view text);

// Versions 2 to 6 check their flat tree by turning it into folders, which are dropped: the tree is kept as
// read. Versions 7 on check their folder tree. The header handed in is released when the read fails.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v2(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v3(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v4(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v5(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v6(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v7(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v8(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v9(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v10(const BundleFileReader& reader,
                                                                         records::DocumentMetaV2 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v11(const BundleFileReader& reader,
                                                                         records::DocumentMetaV11 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v12(const BundleFileReader& reader,
                                                                         records::DocumentMetaV11 meta);
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v13(const BundleFileReader& reader,
                                                                         records::DocumentMetaV13 meta);

} // namespace corvane::document::storage
