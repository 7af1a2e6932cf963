// Debug text of a context kind.

#include "corvane/src/document/clip/context/context_kind.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document::clip::context
{

void write_debug(DebugWriter& writer, ContextKind kind)
{
    writer.unit(name(kind));
}

} // namespace corvane::document::clip::context
