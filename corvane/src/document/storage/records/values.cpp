// The debug text of the stored context key. Any thread; no state.

#include "corvane/src/document/storage/records/values.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document::storage::records
{

void write_debug(DebugWriter& writer, ContextKindV11 kind)
{
    (void)kind;
    writer.unit("Tempo");
}

} // namespace corvane::document::storage::records
