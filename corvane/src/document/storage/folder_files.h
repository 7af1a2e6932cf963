#pragma once
// The files below "document.json" that every project folder from version 2 on holds, read by one routine:
// "clips.json", "assets.json", "clip_tree.json", the listed clip files in list order, then the tree check.
// Each version hands in its own clip record, tree and asset readers and tree check. The caller's thread; no
// state.

#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/tree/tree_errors.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::document::storage
{

inline constexpr std::string_view storage_log_target = "corvane::document::storage";
// Logged with the fields "clip" and "file": the next save would drop such a clip without a trace.
inline constexpr std::string_view skipped_missing_clip = "Skipped a listed clip whose file is missing";

// The text of one listed clip file; none when the file is missing (logged), Open for any other failure to
// open it, Deserialize when reading fails part-way.
base::Result<std::optional<std::string>, DocumentLoadError>
read_listed_clip_file(const BundleFileReader& reader, const ClipId& clip);

template <class Clip, class Tree, class Assets> struct FolderFiles
{
    Assets assets;
    std::map<ClipId, Clip> clips;
    Tree tree;
};

template <class Clip, class Tree, class Assets> struct FolderFileReaders
{
    base::Result<Assets, DocumentLoadError> (*assets)(const BundleFileReader&);
    base::Result<Tree, DocumentLoadError> (*tree)(const BundleFileReader&);
    // One clip record from a clip file's whole text, then only whitespace.
    base::Result<Clip> (*clip)(std::string_view text);
    // None reads the files alone.
    base::Result<void, tree::ClipTreeCheckError> (*check)(const Tree&) = nullptr;
};

// The first failure ends the read: no later file is opened. A listed clip read twice keeps its later record.
template <class Clip, class Tree, class Assets>
base::Result<FolderFiles<Clip, Tree, Assets>, DocumentLoadError>
read_folder_files(const BundleFileReader& reader, const FolderFileReaders<Clip, Tree, Assets>& readers)
{
    auto list = read_clip_id_list(reader);
    if (!list)
        return base::fail(std::move(list).error());
    FolderFiles<Clip, Tree, Assets> files;
    auto assets = readers.assets(reader);
    if (!assets)
        return base::fail(std::move(assets).error());
    files.assets = std::move(*assets);
    auto tree = readers.tree(reader);
    if (!tree)
        return base::fail(std::move(tree).error());
    files.tree = std::move(*tree);
    for (const ClipId& id : *list)
    {
        auto text = read_listed_clip_file(reader, id);
        if (!text)
            return base::fail(std::move(text).error());
        if (!*text)
            continue;
        auto clip = readers.clip(**text);
        if (!clip)
            return base::fail(DocumentLoadError{
                DocumentLoadError::Deserialize{clip_file_name(id), std::move(clip).error()}});
        files.clips.insert_or_assign(id, std::move(*clip));
    }
    if (readers.check != nullptr)
        if (auto checked = readers.check(files.tree); !checked)
            return base::fail(
                DocumentLoadError{DocumentLoadError::BrokenClipTree{std::move(checked).error()}});
    return files;
}

} // namespace corvane::document::storage
