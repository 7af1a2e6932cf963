// Reading project folders of versions 2 to 7: flat trees up to version 6, the folder tree from 7, the older
// asset registry throughout. The caller's thread; no state.

#include "corvane/src/document/storage/flat_tree_to_folders.h"
#include "corvane/src/document/storage/folder_tree_check.h"
#include "corvane/src/document/storage/older_folder_reading.h"
#include "corvane/src/document/storage/older_folders.h"

namespace corvane::document::storage
{

namespace
{

using AssetsV1 = std::map<AssetId, records::AssetEntryV1>;

// The folders built are dropped: the upgrade to version 7 turns the flat tree into folders again.
base::Result<void, tree::ClipTreeCheckError> check_flat_tree(const records::ClipTreeV2& tree)
{
    // Building the folders also runs check_folder_tree at its end, so one call finds missing,
    // repeated and unreached rows, folders nested too deep, and clips placed twice.
    auto folders = flat_clip_tree_to_folders(tree.nodes, tree.roots);
    if (!folders)
        return base::fail(std::move(folders).error());
    return {};
}

// Document and Clip appear in no parameter, so each caller has to name them. They must belong to
// the same version, as the clips read are moved into the document's own map.
template <class Document, class Clip>
base::Result<records::StoredDocument, DocumentLoadError> read_flat_folder(const BundleFileReader& reader,
                                                                          records::DocumentMetaV2 meta)
{
    // The pointers are matched by position to assets, tree, clip and check. read_folder_files
    // calls the first two once each, the clip reader once for each listed file it finds, and the
    // check last, so a malformed clip file is reported ahead of a broken tree.
    const FolderFileReaders<Clip, records::ClipTreeV2, AssetsV1> readers{
        &read_asset_registry_v1, &read_clip_tree_v2, &detail::read_clip_text<Clip>, &check_flat_tree};
    return detail::read_folder_as<Document>(reader, std::move(meta), readers);
}

} // namespace

// Does the same read as detail::read_clip_text, but under a name declared in the header, so other
// sources can call it.
base::Result<records::ClipV6> read_clips_v6(std::string_view text)
{
    return base::json::read_text<records::ClipV6>(text);
}

// Versions 2 to 5 differ only in the stored document and clip record they name; header, flat tree,
// asset registry and check are shared.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v2(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    return read_flat_folder<records::StoredDocumentV2, records::ClipV2>(reader, std::move(meta));
}

base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v3(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    return read_flat_folder<records::StoredDocumentV3, records::ClipV3>(reader, std::move(meta));
}

base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v4(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    return read_flat_folder<records::StoredDocumentV4, records::ClipV4>(reader, std::move(meta));
}

base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v5(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    return read_flat_folder<records::StoredDocumentV5, records::ClipV5>(reader, std::move(meta));
}

// Spelled out instead of going through read_flat_folder because it hands in read_clips_v6 as the
// clip reader. The tree is still the flat one, so the check stays check_flat_tree.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v6(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    const FolderFileReaders<records::ClipV6, records::ClipTreeV2, AssetsV1> readers{
        &read_asset_registry_v1, &read_clip_tree_v2, &read_clips_v6, &check_flat_tree};
    return detail::read_folder_as<records::StoredDocumentV6>(reader, std::move(meta), readers);
}

// The clip record is still that of version 6; what changes is the tree. Its reader and its check
// must change together, since both pointers carry the tree type in their signature.
base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v7(const BundleFileReader& reader,
                                                                        records::DocumentMetaV2 meta)
{
    const FolderFileReaders<records::ClipV6, records::ClipTreeV7, AssetsV1> readers{
        &read_asset_registry_v1, &read_clip_tree_v7, &read_clips_v6, &check_tree_v7};
    return detail::read_folder_as<records::StoredDocumentV7>(reader, std::move(meta), readers);
}

} // namespace corvane::document::storage
