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
#include <utility>
#include <vector>

namespace corvane::document::clip
{

// Keys are unique, so the stable sort and the map give one result whatever order the list came in.
template <class Key, class Value>
std::map<Key, Value> ordered_map_of(std::vector<std::pair<Key, Value>> pairs)
{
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

} // namespace corvane::document::clip
