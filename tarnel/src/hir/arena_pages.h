#pragma once
// Memory for large arenas written once, front to back, on the build's thread.

#include <cstddef>
#include <iterator>
#include <vector>

namespace tarnel::hir
{

// Backs a block that is about to be written front to back with memory now: its whole pages are mapped in one
// call, and the 2 MiB-aligned inner part of a very large block is first offered huge pages. Only a hint; the
// memory reads the same.
void prepare_arena(const void* begin, std::size_t bytes);

// Like `list.reserve(capacity)`, but the new block is prepared before the elements move into it, so that the
// move writes mapped pages too.
template <class T> void reserve_prepared(std::vector<T>& list, std::size_t capacity)
{
    if (capacity <= list.capacity())
        return;
    std::vector<T> room;
    room.reserve(capacity);
    prepare_arena(room.data(), room.capacity() * sizeof(T));
    room.insert(room.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    list.swap(room);
}

} // namespace tarnel::hir
