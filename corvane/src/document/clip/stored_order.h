#pragma once
// Building the ordered maps of a stored record from a live map keyed by the stored key, so that the file does
// not depend on hash order. The stored keys order text identifiers byte by byte with a prefix first, UUID
// identifiers by their 16 bytes, a channel source core outputs first and then by instance and output, and a
// target path by kind in declared order and then field by field. Plain functions on values; any thread.

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane::document::clip
{

// For a live map keyed by the stored key itself: `convert` (live value to stored value) builds each stored
// value in its map node. A live map that already iterates in key order (a flat map's) is walked as it is;
// otherwise its entries are put in order first, so that the sort moves addresses (a hash map's plain keys
// copied beside them) rather than stored records, and each node goes in at the map's end.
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
    if constexpr (requires { typename LiveMap::hasher; } && std::is_trivially_copyable_v<Key>)
    {
        // A hash map walks in no useful order, so it is not asked whether it is sorted. Each key is copied
        // beside its entry's address in one walk over the map, and the sort then reads that list alone, in
        // order: in a large document the map's nodes are out of cache, and a sort of bare addresses would
        // follow one into a node at every comparison.
        std::vector<std::pair<Key, const Entry*>> entries;
        entries.reserve(live.size());
        for (const Entry& entry : live)
            entries.emplace_back(entry.first, &entry);
        std::ranges::sort(entries, std::ranges::less{}, &std::pair<Key, const Entry*>::first);
        for (const auto& [key, entry] : entries)
            add(*entry);
        return out;
    }
    else
    {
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
}

} // namespace corvane::document::clip
