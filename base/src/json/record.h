#pragma once
// Declarative records: a record type declares its field table once, and reading (object form in any key
// order, array form in declaration order, from text or tree) and writing follow from it. Any thread; tables
// are constants.
//
//     struct Clip { std::string name; std::optional<std::uint32_t> color; };
//     constexpr auto json_record(std::type_identity<Clip>)
//     {
//         using base::json::field;
//         return base::json::record<Clip>("ClipV14", field<&Clip::name>("name"),
//         field<&Clip::color>("color"));
//     }
//
// json_record is found by argument-dependent lookup, so it sits beside the record. A field is optional
// exactly when its member is a std::optional; a field may name another codec (field<&R::rate, NonzeroU32>).
// Older stored records add two departures: a field that reads a default when its key is absent
// (defaulted_field<&R::bypassed, false>) and fields the array form may leave off its end (omissible(...)).
// A field either form may leave out, keeping its member as constructed, is omittable_field<&R::list>.

#include "base/src/json/codec.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace base::json
{

// One field of a record table. Its readers and writers take the record untyped, so that the record reader
// and writer below are compiled once for every record rather than once per record type.
struct RecordField
{
    std::string_view key;
    bool optional;
    // Reads the field's value, from text or tree alike.
    Result<void> (*read)(Source&, void*);
    void (*write)(Writer&, const void*);
    // Sets the field's default when it is absent; none for required and optional fields.
    void (*fill_absent)(void*);
    // The array form may end before this field when it and every field after it are omissible and not
    // required.
    bool omissible;
};

// A field of a record of type R; R appears only in the functions the field's entries point to.
template <class R> using Field = RecordField;

template <class R, std::size_t N> struct RecordTable
{
    std::string_view name;
    std::array<Field<R>, N> fields;
    // Whether the object form refuses a member the table lacks; by default such a member is skipped.
    bool deny_unknown = false;
};

namespace detail
{
template <class M> struct MemberPointer;
template <class R, class T> struct MemberPointer<T R::*>
{
    using Record = R;
    using Type = T;
};
template <class T> inline constexpr bool is_optional = false;
template <class T> inline constexpr bool is_optional<std::optional<T>> = true;

template <auto member> using RecordOf = typename MemberPointer<decltype(member)>::Record;

template <auto member, auto absent> void fill_member(void* record)
{
    static_cast<RecordOf<member>*>(record)->*member = absent;
}

template <auto member, class C, class Source> Result<void> read_member(Source& source, void* record)
{
    return C::read(source, static_cast<RecordOf<member>*>(record)->*member);
}

template <auto member, class C> void write_member(Writer& writer, const void* record)
{
    C::write(writer, static_cast<const RecordOf<member>*>(record)->*member);
}
} // namespace detail

// What a table's declaration holds of a field: its key and flags, with its member, codec and default in its
// type. Readers and writers are made from it only where a record is read or written, so a header that
// declares tables instantiates no codec.
struct FieldHead
{
    std::string_view key;
    bool optional;
    bool omissible;
};

struct NoDefault
{
};
template <auto member, auto absent> struct DefaultTo
{
};

template <auto member, class C, class Default> struct FieldDeclaration
{
    using Record = typename detail::MemberPointer<decltype(member)>::Record;
    FieldHead head;
};

template <class R, class... F> struct RecordDeclaration
{
    std::string_view name;
    std::array<FieldHead, sizeof...(F)> heads;
    bool deny_unknown = false;
};

template <auto member, class C = Codec<typename detail::MemberPointer<decltype(member)>::Type>>
constexpr FieldDeclaration<member, C, NoDefault> field(std::string_view key)
{
    return {{key, detail::is_optional<typename detail::MemberPointer<decltype(member)>::Type>, false}};
}

// A field that reads `absent` when its key is not given; a value that is given is read as the codec reads it,
// so null is still refused where the type refuses it.
template <auto member, auto absent, class C = Codec<typename detail::MemberPointer<decltype(member)>::Type>>
constexpr FieldDeclaration<member, C, DefaultTo<member, absent>> defaulted_field(std::string_view key)
{
    return {{key, true, false}};
}

// A field that either form may leave out: an object its key, an array its place at the end (when every field
// after it may be left out too). The member then keeps its value as constructed (an empty list, say, which
// defaulted_field cannot take as its default); a value that is given, null included, goes to the codec.
template <auto member, class C = Codec<typename detail::MemberPointer<decltype(member)>::Type>>
constexpr FieldDeclaration<member, C, NoDefault> omittable_field(std::string_view key)
{
    return {{key, true, true}};
}

// A field that the array form may leave off its end, with those after it; it then reads as if absent.
template <auto member, class C, class Default>
constexpr FieldDeclaration<member, C, Default> omissible(FieldDeclaration<member, C, Default> field)
{
    field.head.omissible = true;
    return field;
}

template <class R, class... F> constexpr RecordDeclaration<R, F...> record(std::string_view name, F... fields)
{
    static_assert(sizeof...(F) <= 64, "a record has at most 64 fields");
    static_assert((std::is_same_v<typename F::Record, R> && ...), "a record's fields are members of it");
    return {name, {fields.head...}};
}

// The same declaration, its object form refusing a member it lacks: "unknown field `x`, expected one of …".
template <class R, class... F>
constexpr RecordDeclaration<R, F...> deny_unknown_fields(RecordDeclaration<R, F...> declaration)
{
    declaration.deny_unknown = true;
    return declaration;
}

namespace detail
{
template <class R> constexpr void (*fill_of(NoDefault))(void*)
{
    return nullptr;
}
template <class R, auto member, auto absent> constexpr void (*fill_of(DefaultTo<member, absent>))(void*)
{
    return &fill_member<member, absent>;
}

template <class R, auto member, class C, class Default>
constexpr Field<R> make_field(const FieldDeclaration<member, C, Default>*, FieldHead head)
{
    return {head.key,
            head.optional,
            &read_member<member, C, Source>,
            &write_member<member, C>,
            fill_of<R>(Default{}),
            head.omissible};
}

template <class R, class... F, std::size_t... I>
constexpr RecordTable<R, sizeof...(F)> make_record_table(const RecordDeclaration<R, F...>& declaration,
                                                         std::index_sequence<I...>)
{
    return {declaration.name,
            {make_field<R>(static_cast<const F*>(nullptr), declaration.heads[I])...},
            declaration.deny_unknown};
}

template <class R, class... F>
constexpr RecordTable<R, sizeof...(F)> make_record_table(const RecordDeclaration<R, F...>& declaration)
{
    return make_record_table(declaration, std::index_sequence_for<F...>{});
}
} // namespace detail

template <class T>
concept HasRecordTable = requires
{
    json_record(std::type_identity<T>{});
};

template <HasRecordTable T>
inline constexpr auto record_table = detail::make_record_table(json_record(std::type_identity<T>{}));

// What a record is called in its errors: "struct X", or "struct variant T::V" for a union's variant. Built
// only when an error needs it.
struct Subject
{
    std::string_view type_name;
    std::string_view variant_wire_name;

    std::string text() const
    {
        if (variant_wire_name.empty())
            return "struct " + std::string(type_name);
        return "struct variant " + std::string(type_name) + "::" + model_name(variant_wire_name);
    }
};

namespace detail
{
// The record readers and writer behind read_record and write_record_members, over untyped records.
Result<void> read_record_fields(Source& source, void* record, std::span<const RecordField> fields,
                                const Subject& subject, bool deny_unknown = false);
void write_record_fields(Writer& writer, const void* record, std::span<const RecordField> fields);
} // namespace detail

// A record in object or array form; any other node is refused against the subject's text. The table is taken
// whole, not its fields, because only its type says which record its entries cast to.
template <class R, std::size_t N>
Result<void> read_record(Source& source, R& record, const RecordTable<R, N>& table, const Subject& subject)
{
    return detail::read_record_fields(source, &record, table.fields, subject, table.deny_unknown);
}

// The members of a record in declaration order, into an object the caller opened.
template <class R, std::size_t N>
void write_record_members(Writer& writer, const R& record, const RecordTable<R, N>& table)
{
    detail::write_record_fields(writer, &record, table.fields);
}

// The codec a record's table gives; Codec<T> is this unless a type declares its own (to read out of line).
template <HasRecordTable T> struct RecordCodec
{
    template <class Source> static Result<void> read(Source& source, T& out)
    {
        return read_record(source, out, record_table<T>, Subject{record_table<T>.name, {}});
    }
    static void write(Writer& writer, const T& value)
    {
        writer.begin_object();
        write_record_members(writer, value, record_table<T>);
        writer.end_object();
    }
};

template <HasRecordTable T> struct Codec<T> : RecordCodec<T>
{
};

} // namespace base::json
