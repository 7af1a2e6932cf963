#pragma once
// The lazy depth-first walk over the clips a tree places: each folder's contents before the folder's next
// sibling, the order of the clip entries of `ClipTree::entries_depth_first`. Borrows the tree, which must
// outlive the walk and stay unchanged while it runs; control thread.

#include "corvane/src/document/tree/clip_tree.h"
#include "corvane/src/document/uuid_id.h"

#include <optional>
#include <vector>

namespace corvane::document::tree
{

class PlacedClips
{
public:
    explicit PlacedClips(const ClipTree& tree);

    // The next placed clip; none at the end. A folder entry without a record is passed over.
    std::optional<ClipId> next();

private:
    // Pushed last first, so that the next entry to visit is on top.
    void push_all(const std::vector<ClipTreeEntry>& entries);

    const ClipTree* tree_;
    std::vector<ClipTreeEntry> stack_;
};

} // namespace corvane::document::tree
