// Names, hashes and debug texts of value kinds and scalar values.

#include "corvane/src/document/value_kind.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/hash.h"

#include <array>
#include <functional>

namespace corvane::document
{

// Turns a kind into its fixed name and, for a scalar, tests for bool, then integer, and takes
// decimal as the only alternative left, both to hash it and to print it.
std::string_view name(ValueKind kind) noexcept
{
    // Indexed by the enumerator's number, so the order must match ValueKind: integer is 1 and
    // gives "Integer".
    constexpr std::array<std::string_view, 3> names = {"Bool", "Integer", "Decimal"};
    return names[static_cast<std::size_t>(kind)];
}

std::size_t ScalarValue::hash() const noexcept
{
    std::size_t content = 0;
    if (const bool* b = as_bool())
        content = *b;
    else if (const std::int32_t* i = as_integer())
        content = std::hash<std::int32_t>{}(*i);
    else
        content = std::hash<float>{}(*as_decimal());
    // Mixing in the alternative's index lets Bool(false) and Integer(0), which are unequal, hash
    // apart even where their contents hash alike.
    return hash_combine(value_.index(), content);
}

void write_debug(DebugWriter& writer, ValueKind kind)
{
    writer.unit(name(kind));
}

void write_debug(DebugWriter& writer, const ScalarValue& value)
{
    auto tuple = writer.tuple(name(value.kind()));
    if (const bool* b = value.as_bool())
        tuple.field(*b);
    else if (const std::int32_t* i = value.as_integer())
        tuple.field(*i);
    else
        tuple.field(*value.as_decimal());
    tuple.finish();
}

} // namespace corvane::document
