// Lookups, walks and edits of the clip tree.

#include "corvane/src/document/tree/clip_tree.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/hash.h"

#include "base/src/stop.h"

#include <algorithm>

namespace corvane::document::tree
{

namespace
{

// Keeps the outline in two structures that must agree: the lists (the top level and one in each
// folder record) hold the order, and the parent index says which list an entry stands in. Lookups
// ask the index first and then scan the one list it names. Edits settle their refusals before
// touching anything, then change list and index together. A position is good only until the next
// change to its list.
constexpr std::string_view no_entry = "no entry found for key";
constexpr std::string_view parent_exists = "an entry's parent exists";

} // namespace

std::size_t ClipTreeEntry::hash() const noexcept
{
    std::size_t id = as_clip() ? std::hash<ClipId>{}(*as_clip()) : std::hash<FolderId>{}(*as_folder());
    // The variant index is mixed in because a clip and a folder with the same UUID are different
    // entries and would otherwise feed the hash the same input.
    return hash_combine(value_.index(), id);
}

void write_debug(DebugWriter& writer, const ClipTreeEntry& entry)
{
    if (const ClipId* clip = entry.as_clip())
        writer.tuple("Clip").field(*clip).finish();
    else
        writer.tuple("Folder").field(*entry.as_folder()).finish();
}

// The pointer reaches into the tree itself. Adding other folder records leaves it valid, since
// unordered_map does not move its elements, but erasing this folder's record ends it.
std::vector<ClipTreeEntry>* ClipTree::list_of(std::optional<FolderId> parent)
{
    if (!parent)
        return &top_level_;
    auto found = folders_.find(*parent);
    return found == folders_.end() ? nullptr : &found->second.entries;
}

const std::vector<ClipTreeEntry>* ClipTree::list_of(std::optional<FolderId> parent) const
{
    // The cast is sound because the other overload only looks up and changes nothing, and the
    // result is const again.
    return const_cast<ClipTree*>(this)->list_of(parent);
}

// An empty result means the entry stands at the top level, not that it is unknown; an unknown
// entry fails the check.
std::optional<FolderId> ClipTree::parent_of(const ClipTreeEntry& entry) const
{
    auto found = parent_index_.find(entry);
    base::check(found != parent_index_.end(), no_entry);
    return found->second;
}

// While the invariants hold, only the first exit can return none. The later two cover an index
// that names a folder without a record, or a list that lacks the entry.
std::optional<TreePlace> ClipTree::locate(const ClipTreeEntry& entry) const
{
    auto found = parent_index_.find(entry);
    if (found == parent_index_.end())
        return std::nullopt;
    const std::vector<ClipTreeEntry>* list = list_of(found->second);
    if (list == nullptr)
        return std::nullopt;
    auto at = std::find(list->begin(), list->end(), entry);
    if (at == list->end())
        return std::nullopt;
    return TreePlace{found->second, static_cast<std::size_t>(at - list->begin())};
}

std::optional<std::span<const ClipTreeEntry>> ClipTree::children(std::optional<FolderId> parent) const
{
    const std::vector<ClipTreeEntry>* list = list_of(parent);
    if (list == nullptr)
        return std::nullopt;
    return std::span<const ClipTreeEntry>(*list);
}

std::vector<ClipTreeEntry> ClipTree::entries_depth_first() const
{
    std::vector<ClipTreeEntry> out;
    out.reserve(parent_index_.size());
    // Lists still to walk, each with the position reached in it.
    std::vector<std::pair<const std::vector<ClipTreeEntry>*, std::size_t>> stack = {{&top_level_, 0}};
    while (!stack.empty())
    {
        // Both names refer into the top of the stack, so neither may be used after the push below,
        // which can reallocate it. The position advances before that push, so the walk resumes at
        // the next sibling. With folder F holding a, then b at the top level, the output is F, a,
        // b.
        auto& [list, at] = stack.back();
        if (at == list->size())
        {
            stack.pop_back();
            continue;
        }
        const ClipTreeEntry& entry = (*list)[at++];
        out.push_back(entry);
        if (const FolderId* folder = entry.as_folder())
            if (auto found = folders_.find(*folder); found != folders_.end())
                stack.push_back({&found->second.entries, 0});
    }
    return out;
}

// Recurses once per folder level. Removing entries in the resulting order works one at a time,
// since remove_folder accepts a folder only once it is empty.
void ClipTree::subtree_children_first(const ClipTreeEntry& entry, std::vector<ClipTreeEntry>& out) const
{
    if (const FolderId* folder = entry.as_folder())
    {
        auto found = folders_.find(*folder);
        base::check(found != folders_.end(), no_entry);
        for (const ClipTreeEntry& child : found->second.entries)
            subtree_children_first(child, out);
    }
    out.push_back(entry);
}

bool ClipTree::is_inside_any(const ClipTreeEntry& entry, const std::unordered_set<ClipTreeEntry>& set) const
{
    // Starts at the parent, so the entry's own membership does not count. The entry must be
    // placed, or parent_of stops.
    for (std::optional<FolderId> parent = parent_of(entry); parent;
         parent = parent_of(ClipTreeEntry::folder(*parent)))
        if (set.contains(ClipTreeEntry::folder(*parent)))
            return true;
    return false;
}

bool ClipTree::parent_is_within(std::optional<FolderId> parent, FolderId folder) const
{
    // Tests the given parent before climbing, so a folder counts as within itself, which is what
    // move_entry needs to refuse that case.
    for (; parent; parent = parent_of(ClipTreeEntry::folder(*parent)))
        if (*parent == folder)
            return true;
    return false;
}

base::Result<TreePlace, TreeInsertError> ClipTree::insert_at(const ClipTreeEntry& entry,
                                                             const TreeLocation& location)
{
    std::vector<ClipTreeEntry>* list = list_of(location.parent);
    if (list == nullptr)
        return base::fail(TreeInsertError::parent_not_found);
    std::size_t index = location.index.value_or(list->size());
    // An index equal to the size is allowed and appends: a list of three takes 0 to 3 and refuses
    // 4.
    if (index > list->size())
        return base::fail(TreeInsertError::index_out_or_bounds);
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), entry);
    // An entry already placed would end up in two lists with the index naming only the later one,
    // so callers must rule that out first.
    parent_index_[entry] = location.parent;
    return TreePlace{location.parent, index};
}

base::Result<TreePlace, TreeInsertError> ClipTree::insert_clip(ClipId clip, const TreeLocation& location)
{
    ClipTreeEntry entry = ClipTreeEntry::clip(clip);
    if (parent_index_.contains(entry))
        return base::fail(TreeInsertError::clip_already_placed);
    return insert_at(entry, location);
}

base::Result<TreePlace, TreeInsertError> ClipTree::insert_folder(std::string name, FolderId folder,
                                                                 const TreeLocation& location)
{
    if (folders_.contains(folder))
        return base::fail(TreeInsertError::folder_id_taken);
    // The new folder has no record yet, so a location inside it is refused as a missing parent.
    base::Result<TreePlace, TreeInsertError> place = insert_at(ClipTreeEntry::folder(folder), location);
    if (!place)
        return place;
    // The record is added only after the entry has been placed, so a refused location leaves no
    // folder record without a place.
    folders_.emplace(folder, TreeFolder{std::move(name), {}});
    return place;
}

// The place must be current, as locate gives it just before the call, because its index is used
// without being compared with the entry.
void ClipTree::unlink(const ClipTreeEntry& entry, const TreePlace& place)
{
    std::vector<ClipTreeEntry>* list = list_of(place.parent);
    base::check(list != nullptr, parent_exists);
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(place.index));
    parent_index_.erase(entry);
}

base::Result<TreePlace, TreeMoveError> ClipTree::move_entry(const ClipTreeEntry& entry,
                                                            std::optional<FolderId> parent,
                                                            std::optional<std::size_t> index)
{
    std::optional<TreePlace> from = locate(entry);
    if (!from)
        return base::fail(TreeMoveError::entry_not_found);
    // Must come before the nesting test below, which climbs through parent_of and would stop on a
    // parent that is not in the index.
    if (parent && !folders_.contains(*parent))
        return base::fail(TreeMoveError::parent_not_found);
    if (const FolderId* folder = entry.as_folder(); folder && parent_is_within(parent, *folder))
        return base::fail(TreeMoveError::folder_into_itself);

    // Unlinking first settles what the index means within one list: moving a to 1 in [a, b, c]
    // leaves [b, c] and gives [b, a, c], while 2 is no longer below the size and appends.
    unlink(entry, *from);
    std::vector<ClipTreeEntry>* list = list_of(parent);
    base::check(list != nullptr, "checked the new parent exists");
    // The index counts in the list without the entry, so a move never fails on it.
    std::size_t at = index && *index < list->size() ? *index : list->size();
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), entry);
    parent_index_[entry] = parent;
    return TreePlace{parent, at};
}

bool ClipTree::remove_entry(ClipId clip)
{
    ClipTreeEntry entry = ClipTreeEntry::clip(clip);
    std::optional<TreePlace> place = locate(entry);
    if (!place)
        return false;
    unlink(entry, *place);
    return true;
}

base::Result<RemovedFolder, TreeRemoveFolderError> ClipTree::remove_folder(FolderId folder)
{
    auto found = folders_.find(folder);
    if (found == folders_.end())
        return base::fail(TreeRemoveFolderError::folder_not_found);
    if (!found->second.entries.empty())
        return base::fail(TreeRemoveFolderError::folder_not_empty);
    ClipTreeEntry entry = ClipTreeEntry::folder(folder);
    std::optional<TreePlace> place = locate(entry);
    base::check(place.has_value(), "a folder is placed");
    unlink(entry, *place);
    auto record = folders_.find(folder);
    base::check(record != folders_.end(), "checked the folder exists");
    // The name is moved out before the record is erased. The place was read before unlinking, so
    // it names the position the folder had among its siblings.
    RemovedFolder removed{std::move(record->second.name), *place};
    folders_.erase(record);
    return removed;
}

std::optional<std::string> ClipTree::rename_folder(FolderId folder, std::string name)
{
    auto found = folders_.find(folder);
    if (found == folders_.end())
        return std::nullopt;
    // After the swap the parameter holds the former name, which is returned.
    std::swap(found->second.name, name);
    return name;
}

} // namespace corvane::document::tree
