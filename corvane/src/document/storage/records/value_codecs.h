#pragma once
// How stored records read and write the document's own value types: UUID identifiers and text identifiers
// (as values and as map keys), nonzero 64-bit counts, bundle paths, and maps stored as lists of pairs. Any
// thread; codecs keep no state.

#include "base/src/json/codec.h"
#include "base/src/json/flat_map_codec.h"
#include "corvane/src/document/asset/bundle_path.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane::document::storage::records
{

inline constexpr std::string_view expect_string_buffer = "a string buffer";
inline constexpr std::string_view expect_nonzero_u64 = "a nonzero u64";
inline constexpr std::string_view expect_pair = "a tuple of size 2";

// "Exceeds buffer capacity(47 bytes)".
std::string text_id_too_long(std::size_t capacity);
// "<key> is listed more than once", the key in its debug text.
std::string listed_more_than_once(std::string_view key_debug_text);

// A text identifier from a JSON string: none when it exceeds the identifier's capacity.
template <class Tag> base::Result<TextId<Tag>> text_id_from(std::string_view text)
{
    auto id = TextId<Tag>::from_text(text);
    if (!id)
        return base::fail_message(text_id_too_long(TextId<Tag>::capacity));
    return *id;
}

// A u64 that must not be zero.
struct NonzeroU64
{
    template <class Source> static base::Result<void> read(Source& source, std::uint64_t& out)
    {
        auto number = base::json::read_number_as(source, expect_nonzero_u64);
        if (!number)
            return base::fail(std::move(number).error());
        auto value = base::json::to_integer<std::uint64_t>(*number, expect_nonzero_u64);
        if (!value)
            return base::fail(source.error_at(value.error().message));
        if (*value == 0)
            return base::fail(source.error_at(
                base::json::invalid_value(base::json::describe_unsigned(0), expect_nonzero_u64)));
        out = *value;
        return {};
    }
    static void write(base::json::Writer& writer, std::uint64_t value) { writer.unsigned_integer(value); }
};

// A bundle path's text: read through the bundle-path rules, whose refusal text is the read error, and held
// in the normalised form they return.
struct BundlePathText
{
    template <class Source> static base::Result<void> read(Source& source, std::string& out)
    {
        BASE_JSON_TRY(base::json::Codec<std::string>::read(source, out));
        auto path = asset::BundlePath::from_text(out);
        if (!path)
            return base::fail(source.error_at(asset::message(path.error())));
        out = path->text();
        return {};
    }
    static void write(base::json::Writer& writer, const std::string& value) { writer.string(value); }
};

// A list of pairs stored as a list of two-element lists, in stored order; repeats stay.
template <class First, class Second> struct PairList
{
    template <class Source>
    static base::Result<void> read(Source& source, std::vector<std::pair<First, Second>>& out)
    {
        using base::json::Codec;
        BASE_JSON_TRY(
            base::json::expect_token(source, base::json::Token::array, base::json::text::expect_sequence));
        BASE_JSON_TRY(source.begin_array());
        out.clear();
        for (;;)
        {
            auto more = source.next_element();
            if (!more)
                return base::fail(std::move(more).error());
            if (!*more)
                return {};
            BASE_JSON_TRY(base::json::expect_token(source, base::json::Token::array, expect_pair));
            BASE_JSON_TRY(source.begin_array());
            auto& entry = out.emplace_back();
            for (std::size_t i = 0; i < 2; ++i)
            {
                auto element = source.next_element();
                if (!element)
                    return base::fail(std::move(element).error());
                if (!*element)
                    return base::fail(source.error_at(base::json::invalid_length(i, expect_pair)));
                if (i == 0)
                    BASE_JSON_TRY(Codec<First>::read(source, entry.first));
                else
                    BASE_JSON_TRY(Codec<Second>::read(source, entry.second));
            }
            // A third element: "trailing characters" in a file, "fewer elements in array" in a parsed tree.
            BASE_JSON_TRY(source.end_record_array(2));
        }
    }

    static void write(base::json::Writer& writer, const std::vector<std::pair<First, Second>>& entries)
    {
        using base::json::Codec;
        writer.begin_array();
        for (const auto& [first, second] : entries)
        {
            writer.begin_array();
            Codec<First>::write(writer, first);
            Codec<Second>::write(writer, second);
            writer.end_array();
        }
        writer.end_array();
    }
};

// A map (an ordered std::map or a base::FlatMap) stored as a list of two-element lists. `key_first`: the key
// is the first element of each pair (else the second). Every pair is read before any key is compared; a
// repeated key is refused, never merged, and the repeat named is the first pair in list order whose key came
// before.
template <class K, class V, bool key_first> struct PairListMap
{
    using First = std::conditional_t<key_first, K, V>;
    using Second = std::conditional_t<key_first, V, K>;

    template <class Source, class Map> static base::Result<void> read(Source& source, Map& out)
    {
        std::vector<std::pair<First, Second>> entries;
        BASE_JSON_TRY((PairList<First, Second>::read(source, entries)));
        out.clear();
        if constexpr (std::is_same_v<Map, std::map<K, V>>)
        {
            for (auto& entry : entries)
            {
                // try_emplace leaves the key alone when it is already present.
                if (!out.try_emplace(std::move(key_of(entry)), std::move(value_of(entry))).second)
                    return base::fail(source.error_at(listed_more_than_once(debug_text(key_of(entry)))));
            }
        }
        else
        {
            // A flat map takes its entries in key order, so the pairs are put in order first (stably: equal
            // keys keep their list order) rather than each inserted among the ones before it.
            std::vector<std::size_t> order(entries.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            const auto by_key = [&](std::size_t a, std::size_t b)
            { return key_of(entries[a]) < key_of(entries[b]); };
            if (!std::ranges::is_sorted(order, by_key))
                std::ranges::stable_sort(order, by_key);
            std::size_t first_repeat = entries.size();
            for (std::size_t i = 1; i < order.size(); ++i)
                if (!by_key(order[i - 1], order[i]))
                    first_repeat = std::min(first_repeat, order[i]);
            if (first_repeat != entries.size())
                return base::fail(
                    source.error_at(listed_more_than_once(debug_text(key_of(entries[first_repeat])))));
            out.reserve(entries.size());
            for (std::size_t i : order)
                out.try_emplace(std::move(key_of(entries[i])), std::move(value_of(entries[i])));
        }
        return {};
    }

    template <class Map> static void write(base::json::Writer& writer, const Map& entries)
    {
        using base::json::Codec;
        writer.begin_array();
        for (const auto& [key, value] : entries)
        {
            writer.begin_array();
            if constexpr (key_first)
            {
                Codec<K>::write(writer, key);
                Codec<V>::write(writer, value);
            }
            else
            {
                Codec<V>::write(writer, value);
                Codec<K>::write(writer, key);
            }
            writer.end_array();
        }
        writer.end_array();
    }

private:
    static K& key_of(std::pair<First, Second>& entry)
    {
        if constexpr (key_first)
            return entry.first;
        else
            return entry.second;
    }
    static V& value_of(std::pair<First, Second>& entry)
    {
        if constexpr (key_first)
            return entry.second;
        else
            return entry.first;
    }
};

} // namespace corvane::document::storage::records

namespace base::json
{

// Clip and instance ids key the engine's state by their last eight bytes; an id with those all zero (only a
// hand-edited file has one) is refused here rather than reaching the build.
template <class Tag>
inline constexpr bool engine_keyed_id = std::is_same_v<Tag, corvane::document::ClipIdTag> ||
                                        std::is_same_v<Tag, corvane::document::InstanceIdTag>;

template <class Tag> struct Codec<corvane::document::UuidId<Tag>>
{
    template <class Source> static Result<void> read(Source& source, corvane::document::UuidId<Tag>& out)
    {
        if constexpr (engine_keyed_id<Tag>)
            return KeyedUuid::read(source, out.uuid);
        else
            return Codec<Uuid>::read(source, out.uuid);
    }
    static void write(Writer& writer, const corvane::document::UuidId<Tag>& value)
    {
        writer.uuid(value.uuid);
    }
};

template <class Tag> struct KeyCodec<corvane::document::UuidId<Tag>>
{
    template <class Source>
    static Result<corvane::document::UuidId<Tag>> read(Source& source, std::string_view key)
    {
        auto id = engine_keyed_id<Tag> ? KeyedUuid::read_key(source, key) : KeyCodec<Uuid>::read(source, key);
        if (!id)
            return fail(std::move(id).error());
        return corvane::document::UuidId<Tag>{*id};
    }
    static void write(Writer& writer, const corvane::document::UuidId<Tag>& key)
    {
        writer.uuid_key(key.uuid);
    }
};

template <> struct Codec<wobrix::core::AssetId>
{
    template <class Source> static Result<void> read(Source& source, wobrix::core::AssetId& out)
    {
        return Codec<Uuid>::read(source, out.uuid);
    }
    static void write(Writer& writer, const wobrix::core::AssetId& value) { writer.uuid(value.uuid); }
};

template <> struct KeyCodec<wobrix::core::AssetId>
{
    template <class Source> static Result<wobrix::core::AssetId> read(Source& source, std::string_view key)
    {
        auto id = KeyCodec<Uuid>::read(source, key);
        if (!id)
            return fail(std::move(id).error());
        return wobrix::core::AssetId{*id};
    }
    static void write(Writer& writer, const wobrix::core::AssetId& key) { writer.uuid_key(key.uuid); }
};

template <class Tag> struct Codec<corvane::document::TextId<Tag>>
{
    template <class Source> static Result<void> read(Source& source, corvane::document::TextId<Tag>& out)
    {
        BASE_JSON_TRY(
            expect_token(source, Token::string, corvane::document::storage::records::expect_string_buffer));
        auto text = source.read_string();
        if (!text)
            return fail(std::move(text).error());
        auto id = corvane::document::storage::records::text_id_from<Tag>(*text);
        if (!id)
            return fail(source.error_at(id.error().message));
        out = *id;
        return {};
    }
    static void write(Writer& writer, const corvane::document::TextId<Tag>& value)
    {
        writer.string(value.view());
    }
};

template <class Tag> struct KeyCodec<corvane::document::TextId<Tag>>
{
    template <class Source>
    static Result<corvane::document::TextId<Tag>> read(Source& source, std::string_view key)
    {
        auto id = corvane::document::storage::records::text_id_from<Tag>(key);
        if (!id)
            return fail(source.error_at_key(id.error().message));
        return *id;
    }
    static void write(Writer& writer, const corvane::document::TextId<Tag>& key) { writer.key(key.view()); }
};

} // namespace base::json
