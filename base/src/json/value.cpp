// Value tree lookups and parsing. Any thread; a tree is not shared while it is built.

#include "base/src/json/value.h"

#include "base/src/json/value_source.h"

namespace base::json
{

const Value& Value::member(std::string_view key) const
{
    static const Value null_value;
    if (kind() != Kind::object)
        return null_value;
    for (const Member& m : as_object())
        if (m.key == key)
            return m.value;
    return null_value;
}

Result<Value> parse_value(std::string_view text)
{
    Reader reader(text);
    auto value = read_value(reader, MemberOrder::by_key);
    if (!value)
        return value;
    BASE_JSON_TRY(reader.finish());
    return value;
}

} // namespace base::json
