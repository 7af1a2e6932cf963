#pragma once
// Where the run places a block buffer in its arena. Audio thread.

#include "tarnel/src/run/allocator.h"

#include <cstddef>

namespace tarnel::run
{

inline constexpr std::size_t block_alignment = 64;

// The alignment of a block buffer of `bytes` bytes of elements of `size` bytes: one of a cache line or more
// starts on a line, so the kernels' vector loads and stores over it never straddle two lines; a shorter one
// keeps its element alignment, so that small values stay packed.
constexpr std::size_t block_buffer_alignment(std::size_t bytes, std::size_t size) noexcept
{
    return bytes >= block_alignment && size <= block_alignment ? block_alignment : size;
}

// Audio thread. A block buffer of `bytes` bytes of elements of `size` bytes from the arena, uninitialised.
inline void* allocate_block_bytes(Arena& arena, std::size_t bytes, std::size_t size) noexcept
{
    return arena.allocate_bytes(bytes, block_buffer_alignment(bytes, size));
}

} // namespace tarnel::run
