#pragma once
// Building the ordered maps of a stored record from a live hash map, so that the file does not depend on hash
// order: the entries are collected into a list in whatever order the live map holds them, sorted by the
// stored key's order, and the map is built from the sorted list. The stored keys order text identifiers byte
// by byte with a prefix first, UUID identifiers by their 16 bytes, a channel source core outputs first and
// then by instance and output, and a target path by kind in declared order and then field by field. Plain
// functions on values; any thread.

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace corvane::document::clip
{

// Keys are unique, so the stable sort and the map give one result whatever order the list came in. A list
// already in order (a live flat map's) is not sorted again: the sort would take a buffer of its own.
template <class Key, class Value>
std::map<Key, Value> ordered_map_of(std::vector<std::pair<Key, Value>> pairs)
{
    if (!std::ranges::is_sorted(pairs, std::ranges::less{}, &std::pair<Key, Value>::first))
        std::ranges::stable_sort(pairs, std::ranges::less{}, &std::pair<Key, Value>::first);
    std::map<Key, Value> out;
    for (auto& [key, value] : pairs)
        out.emplace_hint(out.end(), std::move(key), std::move(value));
    return out;
}

// `convert` turns one live (key, value) entry into its stored pair.
template <class Key, class Value, class LiveMap, class Convert>
std::map<Key, Value> ordered_map_of(const LiveMap& live, Convert convert)
{
    std::vector<std::pair<Key, Value>> pairs;
    pairs.reserve(live.size());
    for (const auto& entry : live)
        pairs.push_back(convert(entry));
    return ordered_map_of(std::move(pairs));
}

// For a live map keyed by the stored key itself: `convert` (live value to stored value) builds each stored
// value in its map node. A live map that already iterates in key order (a flat map's) is walked as it is;
// otherwise its entries are put in order first, so that the sort moves pointers rather than stored records.
template <class Value, class LiveMap, class Convert>
std::map<typename LiveMap::key_type, Value> ordered_map_by_key(const LiveMap& live, Convert convert)
{
    using Key = typename LiveMap::key_type;
    using Entry = typename LiveMap::value_type;
    // Converts when the node's value is constructed from it, so the value is made in place.
    struct Converted
    {
        const Convert& convert;
        const Entry& entry;
        operator Value() const { return convert(entry.second); }
    };
    std::map<Key, Value> out;
    auto add = [&](const Entry& entry)
    {
        out.emplace_hint(out.end(), std::piecewise_construct, std::forward_as_tuple(entry.first),
                         std::forward_as_tuple(Converted{convert, entry}));
    };
    if (std::ranges::is_sorted(live, std::ranges::less{}, &Entry::first))
    {
        for (const Entry& entry : live)
            add(entry);
        return out;
    }
    std::vector<const Entry*> entries;
    entries.reserve(live.size());
    for (const Entry& entry : live)
        entries.push_back(&entry);
    std::ranges::sort(entries, std::ranges::less{},
                      [](const Entry* entry) -> const Key& { return entry->first; });
    for (const Entry* entry : entries)
        add(*entry);
    return out;
}

} // namespace corvane::document::clip
