#pragma once
// How deep folders may nest in a project: as deep as the text of "clip_tree.json" can nest under the JSON
// reader's limit, so that every tree a project holds also saves and opens again. Constants only.

#include "base/src/json/reader.h"

namespace corvane::document::storage
{

// In "clip_tree.json" the top object and its "entries" take two levels, and each folder level three more (its
// entry object, its record and its "entries"); a clip inside the deepest folder adds its entry object. A
// top-level folder is at level 1.
inline constexpr int max_folder_nesting = (base::json::nesting_limit - 1 - 3) / 3;
static_assert(3 * max_folder_nesting + 3 <= base::json::nesting_limit - 1);
static_assert(3 * (max_folder_nesting + 1) + 2 > base::json::nesting_limit - 1);

} // namespace corvane::document::storage
