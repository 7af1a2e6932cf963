#pragma once
// An asset registry entry in its stored form for a save: the bundle path as text, the import time as an
// instant, the content hash as 64 lower-case hexadecimal digits. Copies; any thread.

#include "corvane/src/document/asset/asset_registry.h"

namespace corvane::document::storage::records
{
struct AssetEntryV9;
}

namespace corvane::document::asset
{

storage::records::AssetEntryV9 asset_entry_to_stored(const AssetEntry& entry);

} // namespace corvane::document::asset
