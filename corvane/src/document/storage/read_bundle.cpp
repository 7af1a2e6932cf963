// The dispatch of a project folder's reading by its format version. The caller's thread; no state.

#include "corvane/src/document/storage/read_bundle.h"

#include "corvane/src/document/storage/current_folder.h"
#include "corvane/src/document/storage/document_json.h"
#include "corvane/src/document/storage/flat_tree_to_folders.h"
#include "corvane/src/document/storage/older_folders.h"
#include "corvane/src/document/storage/records/document.h"

#include <utility>

namespace corvane::document::storage
{

namespace
{

// Takes no folder reader: clips, tree and everything else of version 1 come from the parsed
// "document.json", so no other file is opened.
base::Result<records::StoredDocument, DocumentLoadError>
read_version_1(const base::json::Value& document_json)
{
    auto document = read_document_v1(document_json);
    if (!document)
        return base::fail(std::move(document).error());
    // The folders built are only the check; the flat tree is kept as read for the upgrade.
    auto folders = flat_clip_tree_to_folders(document->clip_tree.nodes, document->clip_tree.top_level);
    // The tree's fault is wrapped as BrokenClipTree here, just as read_folder_files wraps it for
    // the later versions, so callers see one kind of error whatever the version.
    if (!folders)
        return base::fail(DocumentLoadError{DocumentLoadError::BrokenClipTree{std::move(folders).error()}});
    return records::StoredDocument(std::move(*document));
}

// Both functions are template arguments, so each pair is checked when compiled: read_rest must
// accept the header type read_meta yields. The JSON value is taken by value so that this function
// owns it and can release it early.
template <auto read_meta, auto read_rest>
base::Result<records::StoredDocument, DocumentLoadError> read_with_meta(const BundleFileReader& reader,
                                                                        base::json::Value document_json)
{
    // The header must own all it holds, as the value it was read from is cleared in the next step,
    // before read_rest uses the header.
    auto meta = read_meta(document_json);
    // The parsed file is no longer needed once its header is read, whatever follows.
    document_json = base::json::Value();
    if (!meta)
        return base::fail(std::move(meta).error());
    // Reached only with a good header, so a faulty one ends the read before any clip, asset or
    // tree file is opened.
    return read_rest(reader, std::move(*meta));
}

} // namespace

base::Result<records::StoredDocument, DocumentLoadError> read_bundle(const BundleFileReader& reader)
{
    auto document_json = read_document_json(reader);
    if (!document_json)
        return base::fail(std::move(document_json).error());
    // Only the value member is moved out; the version beside it is untouched and still good for
    // the switch below.
    base::json::Value value = std::move(document_json->value);
    switch (document_json->version)
    {
    // Version 1 has no separate header step, so the value is lent and not moved.
    case 1:
        return read_version_1(value);
    case 2:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v2>(reader, std::move(value));
    case 3:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v3>(reader, std::move(value));
    case 4:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v4>(reader, std::move(value));
    case 5:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v5>(reader, std::move(value));
    case 6:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v6>(reader, std::move(value));
    case 7:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v7>(reader, std::move(value));
    case 8:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v8>(reader, std::move(value));
    case 9:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v9>(reader, std::move(value));
    case 10:
        return read_with_meta<&read_document_meta_v2, &read_bundle_v10>(reader, std::move(value));
    // The header reader changes at versions 11 and 13, while the folder reader changes with each
    // version. A mismatched header type fails to compile, but a wrong folder reader with the same
    // header type would not.
    case 11:
        return read_with_meta<&read_document_meta_v11, &read_bundle_v11>(reader, std::move(value));
    case 12:
        return read_with_meta<&read_document_meta_v11, &read_bundle_v12>(reader, std::move(value));
    case 13:
        return read_with_meta<&read_document_meta_v13, &read_bundle_v13>(reader, std::move(value));
    // The current version, 14, has no case of its own: it leaves the switch here and is read below
    // with the header reader of version 13.
    default:
        break;
    }
    // read_document_json accepts nothing above the current version.
    return read_with_meta<&read_document_meta_v13, &read_bundle_v14>(reader, std::move(value));
}

} // namespace corvane::document::storage
