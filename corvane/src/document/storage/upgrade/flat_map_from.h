#pragma once
// An older record's ordered map moved into the flat map its newer record holds. The ordered map walks in key
// order, so each entry is appended to one block reserved at its size. Plain function; any thread.

#include "base/src/flat_map.h"

#include <map>
#include <utility>

namespace corvane::document::storage::upgrade
{

template <class K, class V> base::FlatMap<K, V> flat_map_from(std::map<K, V> map)
{
    base::FlatMap<K, V> flat;
    flat.reserve(map.size());
    for (auto& [key, value] : map)
        flat.try_emplace(key, std::move(value));
    return flat;
}

} // namespace corvane::document::storage::upgrade
