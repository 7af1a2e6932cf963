// Debug text of the placement refusal.

#include "corvane/src/document/already_placed.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document
{

void write_debug(DebugWriter& writer, const AlreadyPlaced& refusal)
{
    writer.record("AlreadyPlaced").field("instance", refusal.instance).field("lane", refusal.lane).finish();
}

} // namespace corvane::document
