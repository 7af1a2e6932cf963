// The depth-first walk over placed clips.

#include "corvane/src/document/tree/placed_clips.h"

namespace corvane::document::tree
{

// Walks the tree with one stack of copied entries: next pops until a clip comes up, replacing each
// folder it pops with that folder's entries, so only entries still to visit are held.
PlacedClips::PlacedClips(const ClipTree& tree) : tree_(&tree)
{
    push_all(tree.top_level());
}

void PlacedClips::push_all(const std::vector<ClipTreeEntry>& entries)
{
    // For [a, b] this pushes b and then a, so a is popped first.
    stack_.insert(stack_.end(), entries.rbegin(), entries.rend());
}

std::optional<ClipId> PlacedClips::next()
{
    while (!stack_.empty())
    {
        const ClipTreeEntry entry = stack_.back();
        stack_.pop_back();
        if (const ClipId* clip = entry.as_clip())
            return *clip;
        auto folder = tree_->folders().find(*entry.as_folder());
        if (folder != tree_->folders().end())
            push_all(folder->second.entries);
    }
    return std::nullopt;
}

} // namespace corvane::document::tree
