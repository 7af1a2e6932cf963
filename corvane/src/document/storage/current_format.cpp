// The texts of a current-version project folder, written through the stored records' codecs. Any thread; no
// state.

#include "corvane/src/document/storage/current_format.h"

#include "base/src/json/writer.h"
#include "corvane/src/document/storage/folder_nesting.h"
#include "corvane/src/document/storage/records/document_v14.h"
#include "corvane/src/document/tree/tree_errors.h"

namespace corvane::document::storage
{

namespace
{

// Produces the texts of a project folder from stored records: the header, the clip list, one text
// per clip, the tree and the asset registry. Each is built with a writer from here, which indents
// and refuses non-finite numbers; the outcome, text or error, is what `finish` returns.
// `folder_texts` runs them all and stops at the first failure, so a caller gets the full set or an
// error.
base::json::Writer file_writer()
{
    return base::json::Writer(base::json::Writer::Layout::pretty, base::json::Writer::NonFinite::refuse);
}

template <class T> base::Result<std::string> record_text(const T& value)
{
    auto writer = file_writer();
    base::json::Codec<T>::write(writer, value);
    return std::move(writer).finish();
}

// The first folder, depth first, that lies deeper than a project can hold. The walk keeps its own stack, as
// a tree built in memory may nest deeper than the call stack could follow.
const records::FolderV7* first_folder_too_deep(const std::vector<records::ClipTreeEntryV7>& top)
{
    struct Level
    {
        const std::vector<records::ClipTreeEntryV7>* entries;
        std::size_t next;
    };
    // For a folder A at the top that holds a folder B, A is met with one list on the stack and B
    // with two. A folder is thus returned once its level is `max_folder_nesting` + 1, before its
    // own entries are visited.
    std::vector<Level> stack{{&top, 0}};
    while (!stack.empty())
    {
        Level& level = stack.back();
        if (level.next == level.entries->size())
        {
            // `level` refers to the element removed here, so the loop must start over and take the
            // parent list from the new top.
            stack.pop_back();
            continue;
        }
        // `next` advances here because the push below may move the stack's storage, after which
        // `level` must not be used. It also makes the walk resume at the following entry once this
        // folder's list is done.
        const auto* folder = std::get_if<records::FolderV7>(&(*level.entries)[level.next++]);
        if (folder == nullptr)
            continue;
        // The stack holds the lists around this folder: their count is its level.
        if (stack.size() > static_cast<std::size_t>(max_folder_nesting))
            return folder;
        stack.push_back({&folder->entries, 0});
    }
    return nullptr;
}

} // namespace

base::Result<std::string> document_json_text(const records::DocumentMetaV13& meta, const Generator& generator)
{
    auto writer = file_writer();
    writer.begin_object();
    // Two keys are called "version": this one is the format as a number, the one inside
    // "generator" is the string the generator supplies.
    writer.key("version");
    writer.unsigned_integer(current_format_version);
    writer.key("generator");
    writer.begin_object();
    writer.key("name");
    writer.string(generator.name);
    writer.key("version");
    writer.string(generator.version);
    writer.end_object();
    writer.key("document");
    base::json::Codec<records::DocumentMetaV13>::write(writer, meta);
    writer.end_object();
    return std::move(writer).finish();
}

base::Result<std::string> clips_json_text(const std::map<ClipId, records::ClipV14>& clips)
{
    auto writer = file_writer();
    writer.begin_array();
    // The map iterates in ascending order of its keys, so the list is sorted by identifier and
    // does not depend on the order in which clips were added.
    for (const auto& entry : clips)
        writer.uuid(entry.first.uuid);
    writer.end_array();
    return std::move(writer).finish();
}

base::Result<std::string> clip_file_text(const records::ClipV14& clip)
{
    return record_text(clip);
}

base::Result<std::string> clip_tree_json_text(const records::ClipTreeV7& tree)
{
    // The depth is tested before any text is written, and the error names the folder that lies too
    // deep.
    if (const records::FolderV7* folder = first_folder_too_deep(tree.entries))
        return base::fail_message(
            tree::ClipTreeCheckError{tree::ClipTreeCheckError::FolderNestedTooDeep{folder->id}}.message());
    return record_text(tree);
}

base::Result<std::string>
assets_json_text(const std::map<wobrix::core::AssetId, records::AssetEntryV9>& assets)
{
    return record_text(assets);
}

base::Result<FolderTexts> folder_texts(const records::StoredDocumentV14& document, const Generator& generator)
{
    FolderTexts texts;
    texts.clip_files.reserve(document.clips.size());
    // Any early return below drops the texts gathered so far, so no partial set gets out.
    for (const auto& [id, clip] : document.clips)
    {
        auto text = clip_file_text(clip);
        if (!text)
            return base::fail(std::move(text).error());
        texts.clip_files.emplace_back(id, std::move(*text));
    }
    auto tree = clip_tree_json_text(document.clip_tree);
    if (!tree)
        return base::fail(std::move(tree).error());
    texts.clip_tree = std::move(*tree);
    auto assets = assets_json_text(document.assets);
    if (!assets)
        return base::fail(std::move(assets).error());
    texts.assets = std::move(*assets);
    // The list and the clip texts come from the same map, so each identifier listed has exactly
    // one entry in `clip_files`, in the same order.
    auto clips = clips_json_text(document.clips);
    if (!clips)
        return base::fail(std::move(clips).error());
    texts.clips = std::move(*clips);
    auto header = document_json_text(document.meta, generator);
    if (!header)
        return base::fail(std::move(header).error());
    texts.document = std::move(*header);
    return texts;
}

} // namespace corvane::document::storage
