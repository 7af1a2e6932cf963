// The duplicate check of stored folder trees. Recursion follows the folders, which the JSON reader's nesting
// limit bounds. Any thread; no state.

#include "corvane/src/document/storage/folder_tree_check.h"

#include "corvane/src/document/storage/records/tree.h"

namespace corvane::document::storage
{

base::Result<void, tree::ClipTreeCheckError>
check_folder_tree(const std::vector<records::ClipTreeEntryV7>& entries)
{
    // Both sets start empty on each call, so identifiers are compared within one tree only. An
    // empty list inserts nothing and passes.
    std::set<ClipId> clips;
    std::set<FolderId> folders;
    return collect_folder_tree_ids(entries, clips, folders);
}

base::Result<void, tree::ClipTreeCheckError>
collect_folder_tree_ids(const std::vector<records::ClipTreeEntryV7>& entries, std::set<ClipId>& clips,
                        std::set<FolderId>& folders)
{
    for (const records::ClipTreeEntryV7& entry : entries)
    {
        if (const auto* clip = std::get_if<ClipId>(&entry))
        {
            // The second part of insert's result is false when the identifier is already in the
            // set. With clip A at the top and A again inside a folder, the first insert gives
            // true, the second false, and the walk stops there.
            if (!clips.insert(*clip).second)
                return base::fail(tree::ClipTreeCheckError{tree::ClipTreeCheckError::ClipPlacedTwice{*clip}});
            continue;
        }
        const auto& folder = std::get<records::FolderV7>(entry);
        // The identifier goes in before the folder's entries are walked, so a folder nested inside
        // one with the same identifier is caught too.
        if (!folders.insert(folder.id).second)
            return base::fail(
                tree::ClipTreeCheckError{tree::ClipTreeCheckError::FolderPlacedTwice{folder.id}});
        // Passing the same two sets down is what lets a repeat be seen across different branches,
        // not just among siblings.
        auto inside = collect_folder_tree_ids(folder.entries, clips, folders);
        if (!inside)
            return inside;
    }
    return {};
}

base::Result<void, tree::ClipTreeCheckError> check_tree_v7(const records::ClipTreeV7& tree)
{
    return check_folder_tree(tree.entries);
}

} // namespace corvane::document::storage
