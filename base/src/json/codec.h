#pragma once
// Type-directed readers and writers: Codec<T> reads T from a reader or a value source and writes it. Here the
// shared value types (numbers, texts, booleans, identifiers, optionals, lists, ordered maps); records and
// unions add theirs in record.h and union.h. Any thread; codecs keep no state.

#include "base/src/json/messages.h"
#include "base/src/json/number.h"
#include "base/src/json/reader.h"
#include "base/src/json/try.h"
#include "base/src/json/utf8.h"
#include "base/src/json/uuid_text.h"
#include "base/src/json/value_source.h"
#include "base/src/json/writer.h"
#include "base/src/result.h"
#include "base/src/uuid.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base::json
{

// Specialised per type: template <class Source> static Result<void> read(Source&, T&) and
// static void write(Writer&, const T&). Source is the Source interface, through which a Reader and a
// ValueSource are read alike.
template <class T> struct Codec;

// The invalid-type error for the node peek() named, against `expected`; a syntax error met while taking the
// node for its description wins.
template <class Source> Error refuse_type(Source& source, Token token, std::string_view expected)
{
    std::string found;
    switch (token)
    {
    case Token::null:
    {
        auto r = source.read_null();
        if (!r)
            return std::move(r).error();
        found = text::null_node;
        break;
    }
    case Token::boolean:
    {
        auto r = source.read_boolean();
        if (!r)
            return std::move(r).error();
        found = describe_boolean(*r);
        break;
    }
    case Token::number:
    {
        auto r = source.read_number();
        if (!r)
            return std::move(r).error();
        found = describe_number(*r);
        break;
    }
    case Token::string:
    {
        auto r = source.read_string();
        if (!r)
            return std::move(r).error();
        found = describe_string(*r);
        break;
    }
    // A container is refused before it is read, where it starts.
    case Token::array:
        found = text::sequence_node;
        break;
    case Token::object:
        found = text::map_node;
        break;
    }
    return source.error_at(invalid_type(found, expected));
}

// Peeks and refuses any token but `wanted`.
template <class Source> Result<void> expect_token(Source& source, Token wanted, std::string_view expected)
{
    auto token = source.peek();
    if (!token)
        return fail(std::move(token).error());
    if (*token != wanted)
        return fail(refuse_type(source, *token, expected));
    return {};
}

template <class T> constexpr std::string_view integer_expectation()
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return "u8";
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return "u16";
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return "u64";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "i32";
    else
    {
        static_assert(std::is_same_v<T, std::int64_t>, "integer fields are u8, u16, u32, u64, i32 or i64");
        return "i64";
    }
}

template <class Source> Result<Number> read_number_as(Source& source, std::string_view expected)
{
    BASE_JSON_TRY(expect_token(source, Token::number, expected));
    return source.read_number();
}

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Codec<T>
{
    template <class Source> static Result<void> read(Source& source, T& out)
    {
        constexpr std::string_view expected = integer_expectation<T>();
        auto number = read_number_as(source, expected);
        if (!number)
            return fail(std::move(number).error());
        auto value = to_integer<T>(*number, expected);
        if (!value)
            return fail(source.error_at(value.error().message));
        out = *value;
        return {};
    }
    static void write(Writer& writer, T value)
    {
        if constexpr (std::is_signed_v<T>)
            writer.signed_integer(value);
        else
            writer.unsigned_integer(value);
    }
};

// A u32 that must not be zero, for the fields that say so.
struct NonzeroU32
{
    template <class Source> static Result<void> read(Source& source, std::uint32_t& out)
    {
        auto number = read_number_as(source, text::expect_nonzero_u32);
        if (!number)
            return fail(std::move(number).error());
        auto value = to_integer<std::uint32_t>(*number, text::expect_nonzero_u32);
        if (!value)
            return fail(source.error_at(value.error().message));
        if (*value == 0)
            return fail(source.error_at(invalid_value(describe_unsigned(0), text::expect_nonzero_u32)));
        out = *value;
        return {};
    }
    static void write(Writer& writer, std::uint32_t value) { writer.unsigned_integer(value); }
};

template <> struct Codec<float>
{
    template <class Source> static Result<void> read(Source& source, float& out)
    {
        auto number = read_number_as(source, text::expect_f32);
        if (!number)
            return fail(std::move(number).error());
        out = to_f32(*number);
        return {};
    }
    static void write(Writer& writer, float value) { writer.f32(value); }
};

template <> struct Codec<double>
{
    template <class Source> static Result<void> read(Source& source, double& out)
    {
        auto number = read_number_as(source, text::expect_f64);
        if (!number)
            return fail(std::move(number).error());
        out = to_f64(*number);
        return {};
    }
    static void write(Writer& writer, double value) { writer.f64(value); }
};

template <> struct Codec<bool>
{
    template <class Source> static Result<void> read(Source& source, bool& out)
    {
        BASE_JSON_TRY(expect_token(source, Token::boolean, text::expect_boolean));
        auto value = source.read_boolean();
        if (!value)
            return fail(std::move(value).error());
        out = *value;
        return {};
    }
    static void write(Writer& writer, bool value) { writer.boolean(value); }
};

template <> struct Codec<std::string>
{
    template <class Source> static Result<void> read(Source& source, std::string& out)
    {
        BASE_JSON_TRY(expect_token(source, Token::string, text::expect_string));
        auto value = source.read_string();
        if (!value)
            return fail(std::move(value).error());
        out.assign(value->data(), value->size());
        return {};
    }
    static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

// Any string, unchanged, as a file-system path; written as UTF-8 text, which a path must be.
template <> struct Codec<std::filesystem::path>
{
    template <class Source> static Result<void> read(Source& source, std::filesystem::path& out)
    {
        BASE_JSON_TRY(expect_token(source, Token::string, text::expect_path));
        auto value = source.read_string();
        if (!value)
            return fail(std::move(value).error());
        out = std::filesystem::path(std::string(*value));
        return {};
    }
    static void write(Writer& writer, const std::filesystem::path& value)
    {
        if (!is_valid_utf8(value.native()))
        {
            writer.refuse(std::string(text::path_not_utf8));
            writer.null_value();
            return;
        }
        writer.string(value.native());
    }
};

template <> struct Codec<Uuid>
{
    template <class Source> static Result<void> read(Source& source, Uuid& out)
    {
        BASE_JSON_TRY(expect_token(source, Token::string, text::expect_uuid));
        auto value = source.read_string();
        if (!value)
            return fail(std::move(value).error());
        auto id = parse_uuid(*value);
        if (!id)
            return fail(source.error_at(id.error().message));
        out = *id;
        return {};
    }
    static void write(Writer& writer, const Uuid& value) { writer.uuid(value); }
};

// A UUID whose last eight bytes are not all zero, as a named codec (field<&R::clip, KeyedUuid>) or a map key:
// the engine keys a clip's state and an instance's voices by those bytes, so ids that reach it must have
// them.
struct KeyedUuid
{
    template <class Source> static Result<void> read(Source& source, Uuid& out)
    {
        BASE_JSON_TRY(expect_token(source, Token::string, text::expect_uuid));
        auto value = source.read_string();
        if (!value)
            return fail(std::move(value).error());
        auto id = parse_uuid(*value);
        if (!id)
            return fail(source.error_at(id.error().message));
        if (id->big_endian_words()[1] == 0)
            return fail(source.error_at(invalid_value(describe_string(*value), text::expect_keyed_uuid)));
        out = *id;
        return {};
    }
    template <class Source> static Result<Uuid> read_key(Source& source, std::string_view key)
    {
        auto id = parse_uuid(key);
        if (!id)
            return fail(source.error_at_key(id.error().message));
        if (id->big_endian_words()[1] == 0)
            return fail(source.error_at_key(invalid_value(describe_string(key), text::expect_keyed_uuid)));
        return *id;
    }
    static void write(Writer& writer, const Uuid& value) { writer.uuid(value); }
};

// Null is none; anything else is read by codec C, whose refusals pass up unchanged. A field names it with a
// named codec (field<&R::size, OptionalCodec<NonzeroU32>>); Codec<std::optional<T>> is it over Codec<T>.
template <class C> struct OptionalCodec
{
    template <class Source, class T> static Result<void> read(Source& source, std::optional<T>& out)
    {
        auto token = source.peek();
        if (!token)
            return fail(std::move(token).error());
        if (*token == Token::null)
        {
            out.reset();
            return source.read_null();
        }
        return C::read(source, out.emplace());
    }
    template <class T> static void write(Writer& writer, const std::optional<T>& value)
    {
        if (value)
            C::write(writer, *value);
        else
            writer.null_value();
    }
};

template <class T> struct Codec<std::optional<T>> : OptionalCodec<Codec<T>>
{
};

// The codec of a list, its elements read by C; Codec<std::vector<T>> is this unless a list declares its own
// (to check its elements).
template <class T, class C = Codec<T>> struct ListCodec
{
    template <class Source> static Result<void> read(Source& source, std::vector<T>& out)
    {
        BASE_JSON_TRY(expect_token(source, Token::array, text::expect_sequence));
        BASE_JSON_TRY(source.begin_array());
        out.clear();
        for (;;)
        {
            auto more = source.next_element();
            if (!more)
                return fail(std::move(more).error());
            if (!*more)
                return {};
            BASE_JSON_TRY(C::read(source, out.emplace_back()));
        }
    }
    static void write(Writer& writer, const std::vector<T>& values)
    {
        writer.begin_array();
        for (const T& value : values)
            C::write(writer, value);
        writer.end_array();
    }
};

template <class T> struct Codec<std::vector<T>> : ListCodec<T>
{
};

// Map keys: identifiers (any UUID form in, hyphenated lower case out) or names.
template <class K> struct KeyCodec;

template <> struct KeyCodec<std::string>
{
    template <class Source> static Result<std::string> read(Source&, std::string_view key)
    {
        return std::string(key);
    }
    static void write(Writer& writer, const std::string& key) { writer.key(key); }
};

template <> struct KeyCodec<Uuid>
{
    template <class Source> static Result<Uuid> read(Source& source, std::string_view key)
    {
        auto id = parse_uuid(key);
        if (!id)
            return fail(source.error_at_key(id.error().message));
        return *id;
    }
    static void write(Writer& writer, const Uuid& key) { writer.uuid_key(key); }
};

// A map's entries as one object, in the map's own order (key order for the ordered maps that use it).
template <class Map> void write_map_object(Writer& writer, const Map& entries)
{
    writer.begin_object();
    for (const auto& [key, value] : entries)
    {
        KeyCodec<typename Map::key_type>::write(writer, key);
        Codec<typename Map::mapped_type>::write(writer, value);
    }
    writer.end_object();
}

// Reads an object's entries in text order, handing each key and value to `take`; stops at the first error.
template <class K, class V, class Source, class Take> Result<void> read_map_entries(Source& source, Take take)
{
    BASE_JSON_TRY(expect_token(source, Token::object, text::expect_map));
    BASE_JSON_TRY(source.begin_object());
    for (;;)
    {
        std::string_view key_text;
        auto more = source.next_key(key_text);
        if (!more)
            return fail(std::move(more).error());
        if (!*more)
            return {};
        auto key = KeyCodec<K>::read(source, key_text);
        if (!key)
            return fail(std::move(key).error());
        V value{};
        BASE_JSON_TRY(Codec<V>::read(source, value));
        take(std::move(*key), std::move(value));
    }
}

// Entries in text order, a repeated key replacing the earlier value; written in key order.
template <class K, class V> struct Codec<std::map<K, V>>
{
    template <class Source> static Result<void> read(Source& source, std::map<K, V>& out)
    {
        out.clear();
        return read_map_entries<K, V>(source, [&](K key, V value)
                                      { out.insert_or_assign(std::move(key), std::move(value)); });
    }
    static void write(Writer& writer, const std::map<K, V>& entries) { write_map_object(writer, entries); }
};

} // namespace base::json
