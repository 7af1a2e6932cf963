#pragma once
// Stored input values and the context key: what a clip, an instance or the document gives an input or a
// context. Plain values, any thread.

#include "base/src/json/union.h"

#include <compare>
#include <cstdint>
#include <string_view>
#include <variant>

namespace corvane::document
{
class DebugWriter;
}

namespace corvane::document::storage::records
{

// The contexts a value can be given to: only the tempo.
enum class ContextKindV11 : std::uint8_t
{
    tempo,
};
constexpr auto json_enum(std::type_identity<ContextKindV11>)
{
    return base::json::plain_enum<ContextKindV11>("tempo");
}
// "Tempo".
void write_debug(DebugWriter& writer, ContextKindV11 kind);

// A stored boolean, integer or decimal; the stored form is always {"<kind>": value}.
struct InputValueV8 : std::variant<bool, std::int32_t, float>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<InputValueV8>)
{
    using base::json::variant;
    return base::json::external_union<InputValueV8>("InputValueV8", variant<0>("bool"), variant<1>("integer"),
                                                    variant<2>("decimal"));
}

} // namespace corvane::document::storage::records

namespace base::json
{

// As a map key a context is always its name.
template <> struct KeyCodec<corvane::document::storage::records::ContextKindV11>
{
    using Kind = corvane::document::storage::records::ContextKindV11;
    template <class Source> static Result<Kind> read(Source& source, std::string_view key)
    {
        constexpr const auto& names = enum_table<Kind>.names;
        auto index = detail::find_variant(source, key, names, true);
        if (!index)
            return fail(std::move(index).error());
        return static_cast<Kind>(*index);
    }
    static void write(Writer& writer, Kind key)
    {
        writer.key(enum_table<Kind>.names[static_cast<std::size_t>(key)]);
    }
};

} // namespace base::json
