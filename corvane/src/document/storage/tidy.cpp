// Tidying read names and texts, and placing and collecting the stored folder tree. Control thread.

#include "corvane/src/document/storage/tidy.h"

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/tree.h"
#include "corvane/src/document/tree/clip_tree.h"
#include "corvane/src/document/whitespace.h"

#include <utility>

namespace corvane::document::storage
{

namespace
{
// The old value is quoted before it goes into the event, so the whitespace that was cut off can
// still be seen in the log.
void log_tidied(std::string_view message, std::string_view field, std::string_view was)
{
    std::string quoted;
    append_quoted(quoted, was);
    base::log::info(tidy_log_target, message, {{"field", field}, {"was", quoted}});
}
} // namespace

// An absent name stays absent without a log entry. " Drums " becomes "Drums", while "   " becomes
// no name at all; both changes are logged with the name as it was read.
std::optional<std::string> tidy_read_name(std::string_view field, std::optional<std::string> name)
{
    if (!name)
        return std::nullopt;
    // Almost every read name is kept as it is, so the trim is looked at before any text is made.
    const std::string_view trimmed = trimmed_whitespace(*name);
    // Equal sizes mean nothing was trimmed. The second test matters for a name read as "": its
    // sizes are 0 and 0, yet it must go on to be logged and turned into an absent name.
    if (trimmed.size() == name->size() && !trimmed.empty())
        return name;
    log_tidied(tidied_read_name, field, *name);
    if (trimmed.empty())
        return std::nullopt;
    // `trimmed` is a view into `name`, which ends with this call, so the result has to be a copy.
    return std::string(trimmed);
}

// Unlike a name, a text of "" passes the size test and returns unlogged, and "   " becomes "" with
// a log entry.
std::string tidy_read_text(std::string_view field, std::string text)
{
    const std::string_view trimmed = trimmed_whitespace(text);
    if (trimmed.size() == text.size())
        return text;
    log_tidied(tidied_read_text, field, text);
    return std::string(trimmed);
}

void build_clip_tree_from_stored(tree::ClipTree& tree, std::vector<records::ClipTreeEntryV7> entries,
                                 std::optional<FolderId> parent)
{
    // Recursion is bounded by the reader's nesting limit or by the flat-tree conversion's depth.
    for (records::ClipTreeEntryV7& entry : entries)
    {
        // With no index given, each insert goes behind the entries placed before it, which is what
        // keeps the stored order.
        const tree::TreeLocation at_end{parent, std::nullopt};
        if (const ClipId* clip = std::get_if<ClipId>(&entry))
        {
            base::check(tree.insert_clip(*clip, at_end).ok(), "a checked tree places each clip once");
            continue;
        }
        records::FolderV7& folder = std::get<records::FolderV7>(entry);
        std::string name = tidy_read_text("folder name", std::move(folder.name));
        // The folder has to be in the tree before the recursion below, because its entries name
        // `folder.id` as their parent. Moving the name out beforehand leaves the id and entries
        // intact.
        base::check(tree.insert_folder(std::move(name), folder.id, at_end).ok(),
                    "a checked tree places each folder once");
        build_clip_tree_from_stored(tree, std::move(folder.entries), folder.id);
    }
}

std::vector<records::ClipTreeEntryV7> folder_to_stored_entries(const tree::ClipTree& tree,
                                                               std::optional<FolderId> parent)
{
    // With no `parent` this is the top level; a folder id the tree does not hold stops the program
    // at the check.
    auto list = tree.children(parent);
    base::check(list.has_value(), "the tree lists only folders it holds");
    std::vector<records::ClipTreeEntryV7> stored;
    stored.reserve(list->size());
    for (const tree::ClipTreeEntry& entry : *list)
    {
        if (const ClipId* clip = entry.as_clip())
        {
            stored.emplace_back(*clip);
            continue;
        }
        const FolderId id = *entry.as_folder();
        auto folder = tree.folders().find(id);
        base::check(folder != tree.folders().end(), "the tree lists only folders it holds");
        // The recursion collects the folder's whole subtree before the folder itself is appended,
        // so entries nest as deep as the live folders do.
        stored.emplace_back(records::FolderV7{id, folder->second.name, folder_to_stored_entries(tree, id)});
    }
    return stored;
}

} // namespace corvane::document::storage
