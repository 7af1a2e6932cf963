// Reading a current-version project folder. The caller's thread; no state.

#include "corvane/src/document/storage/current_folder.h"

#include "base/src/json/io.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/folder_tree_check.h"

namespace corvane::document::storage
{

namespace
{

using CurrentFiles =
    FolderFiles<records::ClipV14, records::ClipTreeV7, std::map<AssetId, records::AssetEntryV9>>;

// Reads a project folder of the current version into stored records. `read_clips_v14` and
// `read_bundle_v14` both go through `read_current_files`, which names the reader for each kind of
// file and passes them to `read_folder_files`; they differ in whether the tree check goes along.
// `read_listed_clip_file` handles one listed clip, whose file may be missing without an error.
base::Result<records::ClipV14> read_clip_v14(std::string_view text)
{
    return base::json::read_text<records::ClipV14>(text);
}

base::Result<CurrentFiles, DocumentLoadError> read_current_files(const BundleFileReader& reader, bool check)
{
    // Without `check` the last reader is null, and the tree comes back as it was read.
    FolderFileReaders<records::ClipV14, records::ClipTreeV7, std::map<AssetId, records::AssetEntryV9>>
        readers{&read_asset_registry_v9, &read_clip_tree_v7, &read_clip_v14,
                check ? &check_tree_v7 : nullptr};
    return read_folder_files(reader, readers);
}

} // namespace

base::Result<std::optional<std::string>, DocumentLoadError>
read_listed_clip_file(const BundleFileReader& reader, const ClipId& clip)
{
    const std::string name = clip_file_name(clip);
    auto text = read_bundle_file(reader, name);
    if (text)
        return std::optional<std::string>(std::move(*text));
    // Only a failed open of kind not_found is forgiven. A read that breaks off part-way is not an
    // `Open`, and a refused name is an io error of kind invalid_input, so both are still returned.
    // The null test must come first, as the other two look through `open`.
    const auto* open = std::get_if<DocumentLoadError::Open>(&text.error().value);
    if (open == nullptr || open->error.kind != wobrix::io::format::DecoderErrorKind::io ||
        open->error.io_kind != wobrix::io::format::IoErrorKind::not_found)
        return base::fail(std::move(text).error());
    base::log::warn(storage_log_target, skipped_missing_clip, {{"clip", clip.to_string()}, {"file", name}});
    // No value means the clip was skipped; a file that exists but is empty gives an empty string
    // instead. The warning above is the only record of the skip.
    return std::optional<std::string>();
}

base::Result<CurrentFiles, DocumentLoadError> read_clips_v14(const BundleFileReader& reader)
{
    return read_current_files(reader, false);
}

base::Result<records::StoredDocument, DocumentLoadError> read_bundle_v14(const BundleFileReader& reader,
                                                                         records::DocumentMetaV13 meta)
{
    auto files = read_current_files(reader, true);
    if (!files)
        return base::fail(std::move(files).error());
    // The header comes from the caller; clips, tree and assets are moved out of `files`, which is
    // not used afterwards.
    records::StoredDocumentV14 document;
    document.meta = std::move(meta);
    document.clips = std::move(files->clips);
    document.clip_tree = std::move(files->tree);
    document.assets = std::move(files->assets);
    return records::StoredDocument(std::move(document));
}

} // namespace corvane::document::storage
