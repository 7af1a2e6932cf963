// Debug texts of the random identifiers.

#include "corvane/src/document/uuid_id.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document
{

// Writes an identifier as its type's name around the UUID text, with RawText keeping that text
// unquoted; AssetId passes its name by hand because it comes from wobrix, not from the UuidId
// template.
void write_uuid_debug(DebugWriter& writer, std::string_view name, const base::Uuid& uuid)
{
    writer.tuple(name).field(RawText{uuid.to_string()}).finish();
}

void write_debug(DebugWriter& writer, const AssetId& id)
{
    write_uuid_debug(writer, "AssetId", id.uuid);
}

} // namespace corvane::document
