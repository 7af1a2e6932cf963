// The document's stored form for a save: assets and clips taken in id order and converted into ordered
// maps; the header, the context values by kind, the tree in its order and the sample rate copied.

#include "corvane/src/document/asset/stored_asset.h"
#include "corvane/src/document/clip/stored_order.h"
#include "corvane/src/document/clip/stored_values.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/tidy.h"

namespace corvane::document
{

namespace records = storage::records;

records::StoredDocumentV14 Document::collect_for_save() const
{
    records::StoredDocumentV14 stored;
    stored.assets = clip::ordered_map_by_key<records::AssetEntryV9>(
        assets.entries(), [](const asset::AssetEntry& entry) { return asset::asset_entry_to_stored(entry); });

    stored.meta.id = id;
    stored.meta.name = name;
    stored.meta.authors = authors;
    stored.meta.description = description;
    // Already ordered by kind.
    for (const auto& [kind, value] : context_values)
        stored.meta.context_values.emplace_hint(stored.meta.context_values.end(),
                                                clip::stored_context_kind(kind), clip::stored_value(value));

    stored.clips = clip::ordered_map_by_key<records::ClipV14>(clips, [](const clip::Clip& clip)
                                                              { return clip.to_stored(); });
    stored.clip_tree.entries = storage::folder_to_stored_entries(clip_tree, std::nullopt);
    stored.meta.sample_rate = sample_rate;
    return stored;
}

} // namespace corvane::document
