#pragma once
// The flat clip trees of versions 1 to 6 checked and turned into nested folders: the rows followed from the
// top, each reached once and no deeper than a project can hold, every row reached, then the folder tree
// check. Any thread; no state.

#include "base/src/result.h"
#include "corvane/src/document/storage/records/flat_tree.h"
#include "corvane/src/document/storage/records/tree.h"
#include "corvane/src/document/tree/tree_errors.h"

#include <vector>

namespace corvane::document::storage
{

// The entries in the order of the top list and of each folder's children; a folder's id is its row id and
// its name is copied as stored. The first fault in this order: a missing row, a row reached twice or a
// folder too deep, depth first; then the smallest unreached row; then check_folder_tree. The arguments are
// only read. The walk keeps its own stack, as rows may link deeper than any call stack.
base::Result<std::vector<records::ClipTreeEntryV7>, tree::ClipTreeCheckError>
flat_clip_tree_to_folders(const records::TreeNodesV1& nodes, const std::vector<base::Uuid>& top_level);

} // namespace corvane::document::storage
