/*
 * Turns the json_record declaration of T into a constant table and hands it to
 * base::json::read_record with the caller's object to fill. The steps run inward: value_table<T>
 * calls make_value_table, which calls value_field for each declared field.
 */
#pragma once
// The member of ValueOnlyCodec<T>: T's record read by a table of readers alone. Included only by
// the sources that instantiate it ("template struct ValueOnlyCodec<T>;").

#include "base/src/json/record.h"
#include "corvane/src/document/storage/records/value_only.h"

#include <array>
#include <cstddef>
#include <utility>

namespace corvane::document::storage::records
{

namespace detail
{
template <class R, auto member, class C, class Default>
constexpr base::json::Field<R> value_field(const base::json::FieldDeclaration<member, C, Default>*,
                                           base::json::FieldHead head)
{
    // The null stands in the writer's place; key, optional and omissible come unchanged from the
    // head, and the fill is made from a fresh Default object.
    return {head.key,
            head.optional,
            &base::json::detail::read_member<member, C, base::json::Source>,
            nullptr,
            base::json::detail::fill_of<R>(Default{}),
            head.omissible};
}

template <class R, class... F, std::size_t... I>
constexpr base::json::RecordTable<R, sizeof...(F)>
make_value_table(const base::json::RecordDeclaration<R, F...>& declaration, std::index_sequence<I...>)
{
    return {declaration.name, {value_field<R>(static_cast<const F*>(nullptr), declaration.heads[I])...}};
}

// json_record is called again for the index count because a template argument must be a constant
// expression; two heads give indices 0 and 1.
template <class T>
inline constexpr auto value_table =
    make_value_table(json_record(std::type_identity<T>{}),
                     std::make_index_sequence<json_record(std::type_identity<T>{}).heads.size()>{});
} // namespace detail

template <class T> base::Result<void> ValueOnlyCodec<T>::read(base::json::Source& source, T& out)
{
    return base::json::read_record(source, out, detail::value_table<T>,
                                   base::json::Subject{detail::value_table<T>.name, {}});
}

} // namespace corvane::document::storage::records
