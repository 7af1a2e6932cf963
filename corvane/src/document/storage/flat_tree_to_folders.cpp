// Flat clip trees to folders. Any thread; no state.

#include "corvane/src/document/storage/flat_tree_to_folders.h"

#include "corvane/src/document/storage/folder_nesting.h"
#include "corvane/src/document/storage/folder_tree_check.h"

#include <set>

namespace corvane::document::storage
{

namespace
{

using tree::ClipTreeCheckError;

// A folder being converted: its rows still to visit and the entries made so far.
struct Frame
{
    const std::vector<base::Uuid>* rows;
    std::size_t next = 0;
    records::FolderV7 folder;
};

} // namespace

base::Result<std::vector<records::ClipTreeEntryV7>, ClipTreeCheckError>
flat_clip_tree_to_folders(const records::TreeNodesV1& nodes, const std::vector<base::Uuid>& top_level)
{
    std::set<base::Uuid> reached;
    // The first frame stands for the top list; the frames after it for the folders being converted, so a
    // folder's frame index is its level.
    std::vector<Frame> stack;
    stack.push_back(Frame{&top_level, 0, {}});
    for (;;)
    {
        Frame& frame = stack.back();
        if (frame.next == frame.rows->size())
        {
            if (stack.size() == 1)
                break;
            records::FolderV7 done = std::move(frame.folder);
            stack.pop_back();
            stack.back().folder.entries.push_back(std::move(done));
            continue;
        }
        const base::Uuid& row = (*frame.rows)[frame.next++];
        auto node = nodes.find(row);
        if (node == nodes.end())
            return base::fail(ClipTreeCheckError{ClipTreeCheckError::MissingRow{row}});
        const auto* clip = std::get_if<ClipId>(&node->second.kind);
        if (!reached.insert(row).second)
        {
            if (clip != nullptr)
                return base::fail(ClipTreeCheckError{ClipTreeCheckError::ClipPlacedTwice{*clip}});
            return base::fail(ClipTreeCheckError{ClipTreeCheckError::FolderPlacedTwice{FolderId{row}}});
        }
        if (clip != nullptr)
        {
            frame.folder.entries.push_back(*clip);
            continue;
        }
        if (stack.size() > static_cast<std::size_t>(max_folder_nesting))
            return base::fail(ClipTreeCheckError{ClipTreeCheckError::FolderNestedTooDeep{FolderId{row}}});
        const auto& folder = std::get<records::FolderNodeV1>(node->second.kind);
        // `frame` may move with the stack from here on.
        stack.push_back(Frame{&folder.children, 0, records::FolderV7{FolderId{row}, folder.name, {}}});
    }
    for (const auto& [row, node] : nodes)
        if (!reached.contains(row))
            return base::fail(ClipTreeCheckError{ClipTreeCheckError::UnreachableRow{row}});
    std::vector<records::ClipTreeEntryV7> entries = std::move(stack.front().folder.entries);
    auto checked = check_folder_tree(entries);
    if (!checked)
        return base::fail(std::move(checked).error());
    return entries;
}

} // namespace corvane::document::storage
