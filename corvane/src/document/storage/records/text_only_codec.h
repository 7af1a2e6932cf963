/*
 * Builds a field table for a record at compile time from its json_record declaration, then reads
 * the record through it. TextOnlyCodec<T>::read passes text_table<T> to base::json::read_record;
 * make_text_table fills that table by calling text_field once per declared field.
 */
#pragma once
// The member of TextOnlyCodec<T>: T's record read by a table of readers alone. Included only by the
// sources that instantiate it ("template struct TextOnlyCodec<T>;").

#include "base/src/json/record.h"
#include "corvane/src/document/storage/records/text_only.h"

#include <array>
#include <cstddef>
#include <utility>

namespace corvane::document::storage::records
{

namespace detail
{
// The unnamed pointer is never read; its type alone lets the compiler deduce member, C and
// Default.
template <class R, auto member, class C, class Default>
constexpr base::json::Field<R> text_field(const base::json::FieldDeclaration<member, C, Default>*,
                                          base::json::FieldHead head)
{
    return {head.key,
            head.optional,
            &base::json::detail::read_member<member, C, base::json::Source>,
            nullptr,
            base::json::detail::fill_of<R>(Default{}),
            head.omissible};
}

template <class R, class... F, std::size_t... I>
constexpr base::json::RecordTable<R, sizeof...(F)>
make_text_table(const base::json::RecordDeclaration<R, F...>& declaration, std::index_sequence<I...>)
{
    // Both packs expand in step, pairing each F with the head at its own index: three fields use
    // heads[0], heads[1] and heads[2].
    return {declaration.name, {text_field<R>(static_cast<const F*>(nullptr), declaration.heads[I])...}};
}

template <class T>
inline constexpr auto text_table =
    make_text_table(json_record(std::type_identity<T>{}),
                    std::make_index_sequence<json_record(std::type_identity<T>{}).heads.size()>{});
} // namespace detail

template <class T> base::Result<void> TextOnlyCodec<T>::read(base::json::Source& source, T& out)
{
    return base::json::read_record(source, out, detail::text_table<T>,
                                   base::json::Subject{detail::text_table<T>.name, {}});
}

} // namespace corvane::document::storage::records
