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
// value in its map entry. `Out` is the stored map: an ordered std::map (one node per entry) or a
// base::FlatMap (one block, reserved at the live map's size). A live map that already iterates in key order
// (a flat map's) is walked as it is; otherwise its entries are put in order first, so that the sort moves
// addresses (a hash map's plain keys copied beside them) rather than stored records, and each entry goes in
// at the map's end.
template <class Value, template <class, class, class...> class Out = std::map, class LiveMap, class Convert>
Out<typename LiveMap::key_type, Value> ordered_map_by_key(const LiveMap& live, Convert convert)
{
    using Key = typename LiveMap::key_type;
    using Entry = typename LiveMap::value_type;
    // Converts when the entry's value is constructed from it, so the value is made in place.
    struct Converted
    {
        const Convert& convert;
        const Entry& entry;
        operator Value() const { return convert(entry.second); }
    };
    Out<Key, Value> out;
    constexpr bool flat = requires
    {
        out.reserve(live.size());
    };
    if constexpr (flat)
        out.reserve(live.size());
    auto add = [&](const Entry& entry)
    {
        // Keys come in order: a flat map appends each one after comparing it with its last key.
        if constexpr (flat)
            out.try_emplace(entry.first, Converted{convert, entry});
        else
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
