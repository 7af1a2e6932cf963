#pragma once
// Declarative tagged unions over std::variant (or a type derived from one) and plain-string enumerations:
// externally tagged (stored files), internally tagged by a key (requests), adjacently tagged by "type" and
// "value", and bare names. Any thread; tables are constants.
//
//     struct Lfo { float frequency; bool bipolar; };        // a record: a struct variant
//     struct Off {};                                        // empty: a unit variant
//     struct Content : std::variant<Lfo, Off, float> { using variant::variant; };   // float: newtype
//     constexpr auto json_union(std::type_identity<Content>)
//     {
//         using base::json::variant;
//         return base::json::external_union<Content>("ContentV8", variant<0>("lfo"), variant<1>("off"),
//                                                    variant<2>("level"));
//     }
//
//     enum class Kind { audio, notes };
//     constexpr auto json_enum(std::type_identity<Kind>) { return base::json::plain_enum<Kind>("audio",
//     "notes"); }

#include "base/src/json/record.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace base::json
{

enum class Shape : std::uint8_t
{
    unit,
    newtype,
    structure,
};

enum class Tagging : std::uint8_t
{
    external,
    internal,
    adjacent,
};

// One variant of a union table. Its readers and writers take the union untyped, so that the union readers
// are compiled once for every union rather than once per union type.
struct UnionVariant
{
    std::string_view name;
    Shape shape;
    // Chooses the variant in `out` and reads its content (nothing for a unit variant), from text or tree
    // alike.
    Result<void> (*read)(Source&, void* out, const Subject&);
    // The content as one value (newtype: its value; structure: the record object).
    void (*write_content)(Writer&, const void*);
    // The content's members into an open object (internal tagging); unit variants write none.
    void (*write_members)(Writer&, const void*);
};

// A variant of union U; U appears only in the functions the variant's entries point to.
template <class U> using Variant = UnionVariant;

template <class U, std::size_t N> struct UnionTable
{
    std::string_view name;
    Tagging tagging;
    std::string_view tag_key;
    // Internal tagging: a tag must be a name; a variant index is refused.
    bool tag_by_name_only;
    std::array<Variant<U>, N> variants;
    std::array<std::string_view, N> names;
};

template <class E, std::size_t N> struct EnumTable
{
    std::array<std::string_view, N> names;
};

namespace detail
{
template <class... A> std::variant<A...>& as_std_variant(std::variant<A...>& v)
{
    return v;
}
template <class... A> const std::variant<A...>& as_std_variant(const std::variant<A...>& v)
{
    return v;
}
template <class U> using StdVariant = std::remove_reference_t<decltype(as_std_variant(std::declval<U&>()))>;

template <class U, std::size_t I> using Alternative = std::variant_alternative_t<I, StdVariant<U>>;

template <class T>
constexpr Shape shape_of = HasRecordTable<T>    ? Shape::structure
                           : std::is_empty_v<T> ? Shape::unit
                                                : Shape::newtype;

template <class U, std::size_t I, class Source, bool newtype_record = false>
Result<void> read_variant(Source& source, void* out, const Subject& subject)
{
    using A = Alternative<U, I>;
    A& content = as_std_variant(*static_cast<U*>(out)).template emplace<I>();
    if constexpr (newtype_record && HasRecordTable<A>)
        return Codec<A>::read(source, content);
    else if constexpr (shape_of<A> == Shape::structure)
        return read_record(source, content, record_table<A>, subject);
    else if constexpr (shape_of<A> == Shape::newtype)
        return Codec<A>::read(source, content);
    else
        return {};
}

template <class U, std::size_t I>
void write_variant_content(Writer& writer, [[maybe_unused]] const void* value)
{
    using A = Alternative<U, I>;
    if constexpr (shape_of<A> != Shape::unit)
        Codec<A>::write(writer, std::get<I>(as_std_variant(*static_cast<const U*>(value))));
}

template <class U, std::size_t I>
void write_variant_members(Writer& writer, [[maybe_unused]] const void* value)
{
    using A = Alternative<U, I>;
    if constexpr (HasRecordTable<A>)
        write_record_members(writer, std::get<I>(as_std_variant(*static_cast<const U*>(value))),
                             record_table<A>);
    else if constexpr (!std::is_empty_v<A>)
        fatal_stop("base::json: an internally tagged variant carries no record");
}
} // namespace detail

template <std::size_t I> struct VariantIndex
{
    std::string_view name;
    bool newtype_record = false;
};

// The variant at index I of the union's std::variant, under its wire name. Its shape follows its type: a
// record is a struct variant, an empty type a unit variant, anything else a newtype variant.
template <std::size_t I> constexpr VariantIndex<I> variant(std::string_view name)
{
    return {name};
}

// A record carried as a newtype variant: its content is read as the record itself, so its errors name the
// record ("struct FolderV7") rather than the variant, and a parsed tree may hold it in array form too.
template <std::size_t I> constexpr VariantIndex<I> newtype_variant(std::string_view name)
{
    return {name, true};
}

// What a union's declaration holds: names and flags, with the variants' indices in its type. The readers and
// writers are made from it only where the union is read or written, so a header that declares tables
// instantiates no codec.
template <class U, std::size_t... I> struct UnionDeclaration
{
    std::string_view name;
    Tagging tagging;
    std::string_view tag_key;
    bool tag_by_name_only;
    std::array<VariantIndex<0>, sizeof...(I)> variants;
};

namespace detail
{
template <class U, std::size_t I> constexpr Variant<U> make_variant(VariantIndex<0> v)
{
    if (v.newtype_record)
        return {v.name, Shape::newtype, &read_variant<U, I, Source, true>, &write_variant_content<U, I>,
                &write_variant_members<U, I>};
    return {v.name, shape_of<Alternative<U, I>>, &read_variant<U, I, Source>, &write_variant_content<U, I>,
            &write_variant_members<U, I>};
}

template <class U, std::size_t... I, std::size_t... P>
constexpr UnionTable<U, sizeof...(I)> make_union_table(const UnionDeclaration<U, I...>& d,
                                                       std::index_sequence<P...>)
{
    return {d.name,
            d.tagging,
            d.tag_key,
            d.tag_by_name_only,
            {make_variant<U, I>(d.variants[P])...},
            {d.variants[P].name...}};
}

template <class U, std::size_t... I>
constexpr UnionTable<U, sizeof...(I)> make_union_table(const UnionDeclaration<U, I...>& d)
{
    return make_union_table(d, std::make_index_sequence<sizeof...(I)>{});
}

template <class U, std::size_t... I>
constexpr UnionDeclaration<U, I...> declare_union(std::string_view name, Tagging tagging,
                                                  std::string_view tag_key, bool tag_by_name_only,
                                                  VariantIndex<I>... variants)
{
    static_assert(sizeof...(I) == std::variant_size_v<StdVariant<U>>, "every alternative needs its variant");
    return {name,
            tagging,
            tag_key,
            tag_by_name_only,
            {VariantIndex<0>{variants.name, variants.newtype_record}...}};
}
} // namespace detail

template <class U, std::size_t... I>
constexpr auto external_union(std::string_view name, VariantIndex<I>... variants)
{
    return detail::declare_union<U>(name, Tagging::external, {}, false, variants...);
}

// Requests: the tag is a name or, except at the top of a request, a variant index.
template <class U, std::size_t... I>
constexpr auto internal_union(std::string_view name, std::string_view tag_key, VariantIndex<I>... variants)
{
    return detail::declare_union<U>(name, Tagging::internal, tag_key, false, variants...);
}

// Stored files: the tag is a name only.
template <class U, std::size_t... I>
constexpr auto named_internal_union(std::string_view name, std::string_view tag_key,
                                    VariantIndex<I>... variants)
{
    return detail::declare_union<U>(name, Tagging::internal, tag_key, true, variants...);
}

template <class U, std::size_t... I>
constexpr auto adjacent_union(std::string_view name, VariantIndex<I>... variants)
{
    return detail::declare_union<U>(name, Tagging::adjacent, "type", false, variants...);
}

// Names of an enum class whose enumerators are 0, 1, 2 ... in declaration order.
template <class E, class... Names> constexpr EnumTable<E, sizeof...(Names)> plain_enum(Names... names)
{
    return {{std::string_view(names)...}};
}

template <class T>
concept HasUnionTable = requires
{
    json_union(std::type_identity<T>{});
};
template <class T>
concept HasEnumTable = requires
{
    json_enum(std::type_identity<T>{});
};

template <HasUnionTable T>
inline constexpr auto union_table = detail::make_union_table(json_union(std::type_identity<T>{}));
template <HasEnumTable T> inline constexpr auto enum_table = json_enum(std::type_identity<T>{});

// Steps shared by the union and enumeration readers, compiled once in union_read.cpp.
namespace detail
{
// The index of `name` among `names`, or the unknown-variant error at the source's place.
Result<std::size_t> find_variant(Source& source, std::string_view name,
                                 std::span<const std::string_view> names, bool at_key);

// A tag that is a name, or (where allowed) an unsigned variant index.
Result<std::size_t> read_tag(Source& source, std::span<const std::string_view> names, bool index_allowed);

// The plain-string reading: a name, or an object of one entry whose key is the name and whose value is null
// or (in a tree) an empty object.
Result<std::size_t> read_plain_name(Source& source, std::span<const std::string_view> names);
} // namespace detail

} // namespace base::json

// The readers and codecs that use these tables; included here so that union.h is all a record file needs.
#include "base/src/json/union_read.h"
