#pragma once
// The check of a stored folder tree: no clip and no folder placed twice. Any thread; no state.

#include "base/src/result.h"
#include "corvane/src/document/tree/tree_errors.h"
#include "corvane/src/document/uuid_id.h"

#include <set>
#include <vector>

namespace corvane::document::storage
{

namespace records
{
struct ClipTreeEntryV7;
struct ClipTreeV7;
} // namespace records

// The first identifier met a second time, depth first (a folder before its entries, its entries before its
// next sibling). Clips and folders are counted apart, so a clip and a folder may share an identifier.
base::Result<void, tree::ClipTreeCheckError>
check_folder_tree(const std::vector<records::ClipTreeEntryV7>& entries);
// The walk of check_folder_tree over one list, adding to the sets it is given.
base::Result<void, tree::ClipTreeCheckError>
collect_folder_tree_ids(const std::vector<records::ClipTreeEntryV7>& entries, std::set<ClipId>& clips,
                        std::set<FolderId>& folders);
// check_folder_tree over a stored tree's entries, in the form the folder readers take.
base::Result<void, tree::ClipTreeCheckError> check_tree_v7(const records::ClipTreeV7& tree);

} // namespace corvane::document::storage
