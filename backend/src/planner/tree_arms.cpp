// The planning arms of grouped deletions and moves in the clip tree.

#include "backend/src/planner/tree_arms.h"

#include "corvane/src/document/tree/clip_tree.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace backend::planner
{

namespace
{

namespace edits = workspace::project::document;
using cd::tree::ClipTree;
using cd::tree::ClipTreeEntry;
using cd::tree::TreeMoveError;
using edits::DocumentEdit;
using EntrySet = std::unordered_set<ClipTreeEntry>;

// The requested entries in the tree's depth-first order, those inside a requested folder left out (they go
// with it); none when a requested entry is not in the tree.
std::optional<std::vector<ClipTreeEntry>> outermost_in_tree_order(const ClipTree& tree,
                                                                  const EntrySet& requested)
{
    std::size_t found = 0;
    std::vector<ClipTreeEntry> outermost;
    for (const ClipTreeEntry& entry : tree.entries_depth_first())
    {
        if (!requested.contains(entry))
            continue;
        ++found;
        if (!tree.is_inside_any(entry, requested))
            outermost.push_back(entry);
    }
    if (found != requested.size())
        return std::nullopt;
    return outermost;
}

DocumentEdit removal_of(const ClipTreeEntry& entry)
{
    if (const cd::ClipId* clip = entry.as_clip())
        return DocumentEdit{DocumentEdit::RemoveClip{*clip}};
    return DocumentEdit{DocumentEdit::RemoveFolder{*entry.as_folder()}};
}

MutationError tree_move_refusal(TreeMoveError error)
{
    return MutationError{MutationError::TreeMove{error}};
}

// The last entry before `position` of `list` that stays where it is; none when every entry before it moves.
std::optional<ClipTreeEntry> move_anchor(std::span<const ClipTreeEntry> list, std::size_t position,
                                         const EntrySet& moving)
{
    for (std::size_t at = position; at > 0; --at)
        if (!moving.contains(list[at - 1]))
            return list[at - 1];
    return std::nullopt;
}

// The moves of `moved` in order into `list` (a copy of the new parent's entries), each just after the one
// before it and the first just after the anchor: the position each gets is the one it takes when the moves
// before it have been applied.
std::vector<DocumentEdit> simulated_moves(std::vector<ClipTreeEntry> list,
                                          const std::vector<ClipTreeEntry>& moved,
                                          const std::optional<ClipTreeEntry>& anchor,
                                          const std::optional<cd::FolderId>& parent)
{
    std::vector<DocumentEdit> moves;
    std::optional<ClipTreeEntry> previous = anchor;
    for (const ClipTreeEntry& entry : moved)
    {
        if (auto held = std::find(list.begin(), list.end(), entry); held != list.end())
            list.erase(held);
        auto at = list.begin();
        if (previous)
            at = std::next(std::find(list.begin(), list.end(), *previous));
        // Inserting first: it may move the list, and a begin() taken before it would then be stale.
        const auto inserted = list.insert(at, entry);
        const auto position = static_cast<std::size_t>(std::distance(list.begin(), inserted));
        moves.push_back(DocumentEdit{DocumentEdit::MoveEntry{entry, parent, position}});
        previous = entry;
    }
    return moves;
}

} // namespace

base::Result<PlannedEdit, MutationError> plan(const pm::DocumentRemoveEntries& mutation,
                                              const PlanInputs& inputs)
{
    const ClipTree& tree = inputs.document.clip_tree;
    const EntrySet requested(mutation.entries.begin(), mutation.entries.end());
    std::optional<std::vector<ClipTreeEntry>> outermost = outermost_in_tree_order(tree, requested);
    if (!outermost)
        return base::fail(MutationError{MutationError::UnknownTreeEntry{}});

    std::vector<ClipTreeEntry> removed;
    for (const ClipTreeEntry& entry : *outermost)
        tree.subtree_children_first(entry, removed);
    std::vector<DocumentEdit> removals;
    removals.reserve(removed.size());
    for (const ClipTreeEntry& entry : removed)
        removals.push_back(removal_of(entry));
    return PlannedEdit{PlannedEdit::Group{"Delete Items", std::move(removals)}};
}

base::Result<PlannedEdit, MutationError> plan(const pm::DocumentMoveEntries& mutation,
                                              const PlanInputs& inputs)
{
    const ClipTree& tree = inputs.document.clip_tree;
    const EntrySet requested(mutation.entries.begin(), mutation.entries.end());
    std::optional<std::vector<ClipTreeEntry>> moved = outermost_in_tree_order(tree, requested);
    if (!moved)
        return base::fail(tree_move_refusal(TreeMoveError::entry_not_found));
    const std::optional<std::span<const ClipTreeEntry>> siblings = tree.children(mutation.new_parent);
    if (!siblings)
        return base::fail(tree_move_refusal(TreeMoveError::parent_not_found));
    for (const ClipTreeEntry& entry : *moved)
        if (const cd::FolderId* folder = entry.as_folder();
            folder && tree.parent_is_within(mutation.new_parent, *folder))
            return base::fail(tree_move_refusal(TreeMoveError::folder_into_itself));

    const std::size_t position =
        std::min<std::size_t>(mutation.index.value_or(siblings->size()), siblings->size());
    // Entries inside a moved folder are requested but not moved; none of them stands in the new parent's
    // list, which would lie inside a moved folder.
    const std::optional<ClipTreeEntry> anchor = move_anchor(*siblings, position, requested);
    return PlannedEdit{
        PlannedEdit::Group{"Move Items", simulated_moves({siblings->begin(), siblings->end()}, *moved, anchor,
                                                         mutation.new_parent)}};
}

} // namespace backend::planner
