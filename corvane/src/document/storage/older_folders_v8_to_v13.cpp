// Reading project folders of versions 8 to 13: the folder tree throughout, the older asset registry in
// version 8 only. The caller's thread; no state.

#include "corvane/src/document/storage/folder_tree_check.h"
#include "corvane/src/document/storage/older_folder_reading.h"
#include "corvane/src/document/storage/older_folders.h"

namespace corvane::document::storage
{

namespace
{

// Document and Clip come first because callers name them, while Assets and Meta are deduced from
// the arguments. Passing read_asset_registry_v1, for example, makes Assets the map that function
// returns, so the registry type can't disagree with its reader.
template <class Document, class Clip, class Assets, class Meta>
base::Result<records::StoredDocument, DocumentLoadError>
read_tree_folder(const BundleFileReader& reader, Meta meta,
                 base::Result<Assets, DocumentLoadError> (*read_assets)(const BundleFileReader&))
{
    // The tree reader and check are fixed for all these versions; only the clip record and the
    // asset reader vary. The pointers follow the member order of FolderFileReaders: assets, tree,
    // clip, check.
    const FolderFileReaders<Clip, records::ClipTreeV7, Assets> readers{
        read_assets, &read_clip_tree_v7, &detail::read_clip_text<Clip>, &check_tree_v7};
    return detail::read_folder_as<Document>(reader, std::move(meta), readers);
}

} // namespace

// Pairs the folder tree with the same asset registry reader that versions 2 to 7 use, so its
// document must hold AssetEntryV1 entries.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v8(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    return read_tree_folder<records::StoredDocumentV8, records::ClipV8>(reader, std::move(meta),
                                                                        &read_asset_registry_v1);
}

// From here on the assets are read by read_asset_registry_v9; the header type is still the one
// introduced with version 2.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v9(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    return read_tree_folder<records::StoredDocumentV9, records::ClipV9>(reader, std::move(meta),
                                                                        &read_asset_registry_v9);
}

// Differs from version 9 only in its document and clip record.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v10(const BundleFileReader& reader,
                                                                         records::DocumentMetaV2 meta)
{
    return read_tree_folder<records::StoredDocumentV10, records::ClipV10>(reader, std::move(meta),
                                                                          &read_asset_registry_v9);
}

// The header type changes here. Meta is deduced from it, so read_tree_folder needs no change, but
// read_bundle must pair this reader with read_document_meta_v11.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v11(const BundleFileReader& reader,
                                                                         records::DocumentMetaV11 meta)
{
    return read_tree_folder<records::StoredDocumentV11, records::ClipV11>(reader, std::move(meta),
                                                                          &read_asset_registry_v9);
}

// Keeps the header of version 11, so both versions go through the same header reader in
// read_bundle.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v12(const BundleFileReader& reader,
                                                                         records::DocumentMetaV11 meta)
{
    return read_tree_folder<records::StoredDocumentV12, records::ClipV12>(reader, std::move(meta),
                                                                          &read_asset_registry_v9);
}

// Takes a third header type. The same header reader also serves the current version, which
// read_bundle sends to read_bundle_v14 instead.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v13(const BundleFileReader& reader,
                                                                         records::DocumentMetaV13 meta)
{
    return read_tree_folder<records::StoredDocumentV13, records::ClipV13>(reader, std::move(meta),
                                                                          &read_asset_registry_v9);
}

} // namespace corvane::document::storage
