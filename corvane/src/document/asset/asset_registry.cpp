// The asset registry's look-ups and edits, and the sample-format names.

#include "corvane/src/document/asset/asset_registry.h"

#include "base/src/stop.h"

#include <array>

namespace corvane::document::asset
{

namespace
{

// Converts sample formats to and from their short names through one table, and keeps asset entries
// in a hash map under their identifiers. The table is indexed by the enumerator's value, so its
// order must follow SampleFormat in both directions. The path and extension look-ups go through
// get and pass on an unknown asset as none.
constexpr std::array<std::string_view, 10> format_names = {"u8",  "u16", "u24", "u32", "s8",
                                                           "s16", "s24", "s32", "f32", "f64"};

} // namespace

std::string_view name(SampleFormat format) noexcept
{
    return format_names[static_cast<std::size_t>(format)];
}

std::optional<SampleFormat> sample_format_from_name(std::string_view text) noexcept
{
    // The position found becomes the enumerator: "s16" sits at index 5, the value of
    // SampleFormat::s16. Names match exactly, so "S16" gives none.
    for (std::size_t i = 0; i < format_names.size(); ++i)
        if (format_names[i] == text)
            return static_cast<SampleFormat>(i);
    return std::nullopt;
}

void AssetRegistry::insert(AssetId id, AssetEntry entry)
{
    bool inserted = entries_.emplace(id, std::move(entry)).second;
    base::check(inserted, "Duplicate asset ID");
}

const AssetEntry* AssetRegistry::get(AssetId id) const
{
    auto found = entries_.find(id);
    // The pointer outlives inserts and removals of other entries, since unordered_map doesn't move
    // its elements, but not the removal of this one.
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<AssetEntry> AssetRegistry::remove(AssetId id)
{
    auto found = entries_.find(id);
    if (found == entries_.end())
        return std::nullopt;
    // Moved out before the erase, which destroys the element.
    AssetEntry entry = std::move(found->second);
    entries_.erase(found);
    return entry;
}

std::optional<std::filesystem::path>
AssetRegistry::file_path_of(AssetId id, const std::optional<std::filesystem::path>& assets_folder) const
{
    const AssetEntry* entry = get(id);
    if (entry == nullptr || !assets_folder)
        return std::nullopt;
    return bundle_path_to_file_path(entry->path, *assets_folder);
}

std::optional<std::string> AssetRegistry::file_extension(AssetId id) const
{
    const AssetEntry* entry = get(id);
    if (entry == nullptr)
        return std::nullopt;
    return entry->path.file_extension();
}

} // namespace corvane::document::asset
