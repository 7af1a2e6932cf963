// The record reader and writer every record table shares; the fields' entries do the typed work. Any thread;
// no state.

#include "base/src/json/record.h"

#include <bitset>
#include <vector>

namespace base::json::detail
{

namespace
{

// A record has at most 64 fields (record() checks it).
using SeenFields = std::bitset<64>;

// Takes members in whatever order they come and tracks them by table index. Values go into
// `record` as they are read, so a failure can leave it partly filled.
Result<void> read_record_object(Source& source, void* record, std::span<const RecordField> fields,
                                bool deny_unknown)
{
    const std::size_t count = fields.size();
    BASE_JSON_TRY(source.begin_object());
    SeenFields seen;
    for (;;)
    {
        std::string_view key;
        auto more = source.next_key(key);
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            break;
        std::size_t index = 0;
        while (index < count && fields[index].key != key)
            ++index;
        if (index == count)
        {
            if (deny_unknown)
            {
                // The list of known keys serves only the message, so it is built only on this
                // path.
                std::vector<std::string_view> keys;
                for (const RecordField& field : fields)
                    keys.push_back(field.key);
                return fail(source.error_at_key(unknown_field(key, keys)));
            }
            // The value must be consumed, or next_key() would meet it where it expects a comma or
            // the closing brace.
            BASE_JSON_TRY(source.skip());
            continue;
        }
        // A key counts as seen whatever its value was, so a repeat is refused even after a null.
        if (seen[index])
            return fail(source.error_at_key(duplicate_field(fields[index].key)));
        seen.set(index);
        BASE_JSON_TRY(fields[index].read(source, record));
    }
    // Runs in table order, so of several missing fields the one declared first is named. It comes
    // before the defaults, which are filled in only once no required field is missing.
    for (std::size_t i = 0; i < count; ++i)
        if (!seen[i] && !fields[i].optional)
            return fail(source.error_at(missing_field(fields[i].key)));
    for (std::size_t i = 0; i < count; ++i)
        if (!seen[i] && fields[i].fill_absent != nullptr)
            fields[i].fill_absent(record);
    return {};
}

// Whether an array form may end before field `from`.
bool may_end_before(std::span<const RecordField> fields, std::size_t from)
{
    // With three fields of which the last two are omissible and optional, the array may hold one,
    // two or three elements; an empty one is refused because the first field fails the test.
    for (std::size_t i = from; i < fields.size(); ++i)
        if (!fields[i].omissible || !fields[i].optional)
            return false;
    return true;
}

// Position alone picks the field here, so element i goes to table entry i and no key is involved.
Result<void> read_record_array(Source& source, void* record, std::span<const RecordField> fields,
                               const Subject& subject)
{
    const std::size_t count = fields.size();
    BASE_JSON_TRY(source.begin_array());
    for (std::size_t i = 0; i < count; ++i)
    {
        auto more = source.next_element();
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
        {
            if (!may_end_before(fields, i))
                return fail(source.error_at(invalid_length(i, count_text(subject.text(), count))));
            // Carries on from the same i: the fields before it were read, and those from it on are
            // absent.
            for (; i < count; ++i)
                if (fields[i].fill_absent != nullptr)
                    fields[i].fill_absent(record);
            return {};
        }
        BASE_JSON_TRY(fields[i].read(source, record));
    }
    // The loop stops after the last field without looking for the bracket, so the closing is
    // checked here.
    return source.end_record_array(count);
}

} // namespace

Result<void> read_record_fields(Source& source, void* record, std::span<const RecordField> fields,
                                const Subject& subject, bool deny_unknown)
{
    // peek() leaves the bracket unread, so begin_object() or begin_array() still finds it.
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token == Token::object)
        return read_record_object(source, record, fields, deny_unknown);
    if (*token == Token::array)
        return read_record_array(source, record, fields, subject);
    return fail(refuse_type(source, *token, subject.text()));
}

void write_record_fields(Writer& writer, const void* record, std::span<const RecordField> fields)
{
    // Each field gets its key, an empty optional included; how the value looks is up to the
    // field's entry.
    for (const RecordField& field : fields)
    {
        writer.key(field.key);
        field.write(writer, record);
    }
}

} // namespace base::json::detail
