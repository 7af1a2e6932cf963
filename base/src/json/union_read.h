#pragma once
// The union and enumeration readers and their codecs (the tables are in union.h). Any thread; no state.

#include "base/src/json/union.h"

namespace base::json
{

namespace detail
{
// What the union readers need of a union table, with its type left out.
struct UnionView
{
    std::string_view name;
    Tagging tagging;
    std::string_view tag_key;
    bool tag_by_name_only;
    std::span<const UnionVariant> variants;
    std::span<const std::string_view> names;
};

template <class U, std::size_t N> UnionView view_of(const UnionTable<U, N>& table)
{
    return {table.name, table.tagging, table.tag_key, table.tag_by_name_only, table.variants, table.names};
}

// Reads a union of any tagging into `out`, the union the view's variants point into.
Result<void> read_union(Source& source, void* out, const UnionView& table);
// Writes `value`, whose chosen variant is `index`.
void write_union(Writer& writer, const void* value, std::size_t index, const UnionView& table);
// An enumerator's index. From text: a name, or {"name": null}, as every externally tagged unit variant. From
// a tree: the plain-string reading.
Result<std::size_t> read_enum_name(Source& source, std::span<const std::string_view> names);
} // namespace detail

// The codec a union's table gives; Codec<U> is this unless a type declares its own (to read out of line).
template <HasUnionTable U> struct UnionCodec
{
    template <class Source> static Result<void> read(Source& source, U& out)
    {
        return detail::read_union(source, &out, detail::view_of(union_table<U>));
    }

    static void write(Writer& writer, const U& value)
    {
        detail::write_union(writer, &value, detail::as_std_variant(value).index(),
                            detail::view_of(union_table<U>));
    }
};

template <HasUnionTable U> struct Codec<U> : UnionCodec<U>
{
};

// From text: a name, or {"name": null}, as every externally tagged unit variant. From a tree: the
// plain-string reading.
template <HasEnumTable E> struct Codec<E>
{
    template <class Source> static Result<void> read(Source& source, E& out)
    {
        auto index = detail::read_enum_name(source, enum_table<E>.names);
        if (!index)
            return fail(std::move(index).error());
        out = static_cast<E>(*index);
        return {};
    }

    static void write(Writer& writer, E value)
    {
        auto index = static_cast<std::size_t>(value);
        check(index < enum_table<E>.names.size(), "base::json: enumerator without a name");
        writer.string(enum_table<E>.names[index]);
    }
};

} // namespace base::json
