#pragma once
// The JSON object form of a base::FlatMap: read and written exactly as an ordered std::map is (codec.h), so a
// record can hold its small maps flat without changing its text. Any thread; codecs keep no state.

#include "base/src/flat_map.h"
#include "base/src/json/codec.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace base::json
{

// Entries in text order, a repeated key replacing the earlier value; written in key order.
template <class K, class V> struct Codec<FlatMap<K, V>>
{
    template <class Source> static Result<void> read(Source& source, FlatMap<K, V>& out)
    {
        out.clear();
        // Gathered first and put in order once, so that keys out of order cost a sort rather than a move of
        // the entries after each one.
        std::vector<std::pair<K, V>> entries;
        const auto gather = [&](K key, V value) { entries.emplace_back(std::move(key), std::move(value)); };
        if (auto read = read_map_entries<K, V>(source, gather); !read)
            return read;
        const auto key_less = [](const std::pair<K, V>& a, const std::pair<K, V>& b)
        { return a.first < b.first; };
        if (!std::ranges::is_sorted(entries, key_less))
            std::ranges::stable_sort(entries, key_less);
        out.reserve(entries.size());
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        {
            // Of a repeated key, the value last in the text wins; stable sorting kept it last of its run.
            const auto next = std::next(entry);
            if (next != entries.end() && !(entry->first < next->first))
                continue;
            out.try_emplace(std::move(entry->first), std::move(entry->second));
        }
        return {};
    }
    static void write(Writer& writer, const FlatMap<K, V>& entries) { write_map_object(writer, entries); }
};

} // namespace base::json
