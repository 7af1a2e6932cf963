// The step from version 6 to 7: the flat clip tree, already checked when the folder was read, into folders.

#include "base/src/stop.h"
#include "corvane/src/document/storage/flat_tree_to_folders.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/upgrade/chain_steps.h"

#include <utility>

namespace corvane::document::storage::upgrade
{

records::StoredDocumentV7 upgrade_v6_to_v7(records::StoredDocumentV6 document)
{
    auto entries = flat_clip_tree_to_folders(document.clip_tree.nodes, document.clip_tree.roots);
    // Reading refused every tree this refuses, so a failure here is a broken reader, not a broken file.
    base::check(entries.ok(), unchecked_flat_tree);
    records::StoredDocumentV7 out;
    out.meta = std::move(document.meta);
    out.clips = std::move(document.clips);
    out.clip_tree = records::ClipTreeV7{std::move(*entries)};
    out.assets = std::move(document.assets);
    return out;
}

} // namespace corvane::document::storage::upgrade
