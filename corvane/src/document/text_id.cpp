// The stop for an over-long compiled-in text identifier and the debug texts of text identifiers.

#include "corvane/src/document/text_id.h"

#include "corvane/src/document/debug_text.h"

#include "base/src/stop.h"

namespace corvane::document
{

void stop_text_id_too_long(std::string_view name, std::size_t capacity, std::string_view text) noexcept
{
    base::fatal_stopf("a compiled-in %.*s holds at most %zu bytes: \"%.*s\"", static_cast<int>(name.size()),
                      name.data(), capacity, static_cast<int>(text.size()), text.data());
}

void write_text_id_debug(DebugWriter& writer, std::string_view name, std::string_view text)
{
    writer.tuple(name).field(text).finish();
}

} // namespace corvane::document
