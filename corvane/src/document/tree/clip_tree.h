#pragma once
// The document's outline of its clips: ordered lists of clips and folders, folders nested to any depth, with
// a parent index beside the lists so that finding where an entry stands takes one lookup and one scan of one
// list. Owned by the document; control thread only.

#include "base/src/result.h"
#include "corvane/src/document/tree/clip_tree_entry.h"
#include "corvane/src/document/tree/tree_errors.h"

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane::document::tree
{

struct TreeFolder
{
    std::string name;
    std::vector<ClipTreeEntry> entries;

    friend bool operator==(const TreeFolder&, const TreeFolder&) = default;
};

// What removing a folder gives back, so that an undo can put it there again.
struct RemovedFolder
{
    std::string name;
    TreePlace place;

    friend bool operator==(const RemovedFolder&, const RemovedFolder&) = default;
};

// Invariants kept by every edit: an entry is in the parent index exactly when it stands in exactly one list,
// whose owner the index names; a clip stands at most once; every folder record stands exactly once and every
// folder entry has a record; no folder stands inside itself. Refused edits change nothing.
class ClipTree
{
public:
    // Lookups.
    std::optional<TreePlace> locate(const ClipTreeEntry& entry) const;
    // The top-level list (no parent) or a folder's entries; none for a folder without a record.
    std::optional<std::span<const ClipTreeEntry>> children(std::optional<FolderId> parent) const;
    // Every entry, each folder followed by its own entries before its next sibling.
    std::vector<ClipTreeEntry> entries_depth_first() const;
    // Appends the entry's subtree to `out`, a folder's contents before the folder itself.
    void subtree_children_first(const ClipTreeEntry& entry, std::vector<ClipTreeEntry>& out) const;
    // Whether a folder above the entry (not the entry itself) is in `set`.
    bool is_inside_any(const ClipTreeEntry& entry, const std::unordered_set<ClipTreeEntry>& set) const;
    // Whether `parent` is `folder` or lies inside it; false for the top level.
    bool parent_is_within(std::optional<FolderId> parent, FolderId folder) const;

    const std::vector<ClipTreeEntry>& top_level() const noexcept { return top_level_; }
    const std::unordered_map<FolderId, TreeFolder>& folders() const noexcept { return folders_; }
    bool is_placed(ClipId clip) const { return parent_index_.contains(ClipTreeEntry::clip(clip)); }

    // Edits.
    base::Result<TreePlace, TreeInsertError> insert_clip(ClipId clip, const TreeLocation& location);
    // The name is dropped on refusal.
    base::Result<TreePlace, TreeInsertError> insert_folder(std::string name, FolderId folder,
                                                           const TreeLocation& location);
    // The step both inserts share: checks the parent and the index only.
    base::Result<TreePlace, TreeInsertError> insert_at(const ClipTreeEntry& entry,
                                                       const TreeLocation& location);
    // An index past the end of the new list (after the entry left its old one) appends.
    base::Result<TreePlace, TreeMoveError>
    move_entry(const ClipTreeEntry& entry, std::optional<FolderId> parent, std::optional<std::size_t> index);
    // Whether the clip was placed (and is now removed).
    bool remove_entry(ClipId clip);
    // Only an empty folder is removed.
    base::Result<RemovedFolder, TreeRemoveFolderError> remove_folder(FolderId folder);
    // The former name; none (and the new name dropped) when the folder does not exist.
    std::optional<std::string> rename_folder(FolderId folder, std::string name);

    friend bool operator==(const ClipTree&, const ClipTree&) = default;

private:
    friend struct ClipTreeTestAccess; // tests break invariants through it to reach the stops

    // The list of a parent (none: the top level); null for a folder without a record.
    std::vector<ClipTreeEntry>* list_of(std::optional<FolderId> parent);
    const std::vector<ClipTreeEntry>* list_of(std::optional<FolderId> parent) const;
    // The parent index's entry; its absence is a broken invariant.
    std::optional<FolderId> parent_of(const ClipTreeEntry& entry) const;
    // Takes the entry out of its list at `place` and out of the parent index.
    void unlink(const ClipTreeEntry& entry, const TreePlace& place);

    std::vector<ClipTreeEntry> top_level_;
    std::unordered_map<FolderId, TreeFolder> folders_;
    std::unordered_map<ClipTreeEntry, std::optional<FolderId>> parent_index_;
};

} // namespace corvane::document::tree
