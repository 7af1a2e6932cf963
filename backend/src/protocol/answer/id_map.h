#pragma once
// The identifier-keyed maps of the views: entries in whatever order the mapping gathered them, written as one
// object keyed by the identifiers' texts. The front end never relies on the members' order (views that need
// an order carry a list beside the map), so two maps are equal when they hold the same entries. Any thread.

#include "base/src/json/codec.h"
#include "corvane/src/document/storage/records/value_codecs.h"
#include "corvane/src/document/value_kind.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace backend::protocol::answer
{

// K: a document identifier (UUID or text), or a u32 number of the clip timings; each key once.
template <class K, class V> struct IdMap
{
    std::vector<std::pair<K, V>> entries;

    auto begin() const noexcept { return entries.begin(); }
    auto end() const noexcept { return entries.end(); }
    std::size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }

    friend bool operator==(const IdMap& a, const IdMap& b)
    {
        return a.entries.size() == b.entries.size() && std::ranges::is_permutation(a.entries, b.entries);
    }
};

// What a map's value is read into before the text overwrites it: the value types without an empty value
// (scalar values) start from one of theirs.
template <class V> V blank_value()
{
    if constexpr (std::is_same_v<V, corvane::document::ScalarValue>)
        return corvane::document::ScalarValue::boolean(false);
    else
        return V{};
}

} // namespace backend::protocol::answer

namespace base::json
{

// Written in entry order; read in text order, a repeated key kept as the text repeats it.
template <class K, class V> struct Codec<backend::protocol::answer::IdMap<K, V>>
{
    template <class Source>
    static Result<void> read(Source& source, backend::protocol::answer::IdMap<K, V>& out)
    {
        out.entries.clear();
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
            V value = backend::protocol::answer::blank_value<V>();
            BASE_JSON_TRY(Codec<V>::read(source, value));
            out.entries.emplace_back(std::move(*key), std::move(value));
        }
    }
    static void write(Writer& writer, const backend::protocol::answer::IdMap<K, V>& map)
    {
        writer.begin_object();
        for (const auto& [key, value] : map.entries)
        {
            KeyCodec<K>::write(writer, key);
            Codec<V>::write(writer, value);
        }
        writer.end_object();
    }
};

} // namespace base::json
