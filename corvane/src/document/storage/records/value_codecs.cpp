// The texts of the stored-record value codecs. Any thread; no state.

#include "corvane/src/document/storage/records/value_codecs.h"

namespace corvane::document::storage::records
{

std::string text_id_too_long(std::size_t capacity)
{
    return "Exceeds buffer capacity(" + std::to_string(capacity) + " bytes)";
}

std::string listed_more_than_once(std::string_view key_debug_text)
{
    std::string out(key_debug_text);
    out.append(" is listed more than once");
    return out;
}

} // namespace corvane::document::storage::records
