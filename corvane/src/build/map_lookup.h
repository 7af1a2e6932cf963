// Look-ups of keys the build's own tables must hold: a missing one is a broken invariant.

#pragma once

#include "base/src/stop.h"

namespace corvane::build
{

template <class Map, class Key> const typename Map::mapped_type& at(const Map& map, const Key& key)
{
    auto found = map.find(key);
    if (found == map.end())
        base::fatal_stop("no entry found for key");
    return found->second;
}

} // namespace corvane::build
