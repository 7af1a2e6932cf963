// The clip tree turned into its view.

#include "backend/src/mapping/tree_views.h"

namespace backend::mapping
{

protocol::answer::ClipTreeView map_clip_tree(const corvane::document::tree::ClipTree& tree)
{
    protocol::answer::ClipTreeView view;
    // The model keeps a folder's name and entries in one record, so every folder it holds has its list.
    view.folders.entries.reserve(tree.folders().size());
    for (const auto& [id, folder] : tree.folders())
        view.folders.entries.emplace_back(id, protocol::answer::FolderView{folder.name, folder.entries});
    view.top_level = tree.top_level();
    return view;
}

} // namespace backend::mapping
