// The build benchmark's baseline: the document's project files as pretty JSON (build_document_parts.h).

#include "corvane/bench/build_document_parts.h"
#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/records/document.h"

namespace build_document_parts
{

using corvane::document::Document;

std::size_t saved_bytes(const Document& document)
{
    auto texts = corvane::document::storage::folder_texts(
        document.collect_for_save(), corvane::document::storage::Generator{"bench", "0"});
    if (!texts.ok())
        return 0;
    std::size_t bytes =
        texts->clip_tree.size() + texts->assets.size() + texts->clips.size() + texts->document.size();
    for (const auto& [id, text] : texts->clip_files)
        bytes += text.size();
    return bytes;
}

} // namespace build_document_parts
