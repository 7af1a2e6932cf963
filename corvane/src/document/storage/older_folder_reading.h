#pragma once
// The steps the older folder readers share: one version's folder files read into its stored document.
// Included only by their sources. The caller's thread; no state.

#include "base/src/json/io.h"
#include "corvane/src/document/storage/folder_files.h"
#include "corvane/src/document/storage/records/document.h"

#include <string_view>
#include <utility>

namespace corvane::document::storage::detail
{

template <class Clip> base::Result<Clip> read_clip_text(std::string_view text)
{
    return base::json::read_text<Clip>(text);
}

template <class Document, class Meta, class Clip, class Tree, class Assets>
base::Result<records::StoredDocument, DocumentLoadError>
read_folder_as(const BundleFileReader& reader, Meta meta,
               const FolderFileReaders<Clip, Tree, Assets>& readers)
{
    auto files = read_folder_files(reader, readers);
    if (!files)
        return base::fail(std::move(files).error());
    Document document;
    document.meta = std::move(meta);
    document.clips = std::move(files->clips);
    document.clip_tree = std::move(files->tree);
    document.assets = std::move(files->assets);
    return records::StoredDocument(std::move(document));
}

} // namespace corvane::document::storage::detail
