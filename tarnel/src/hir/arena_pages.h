#pragma once
// Memory for large arenas written once, front to back, on the build's thread.

#include <cstddef>

namespace tarnel::hir
{

// Backs a block that is about to be written front to back with memory now: its whole pages are mapped in one
// call, and the 2 MiB-aligned inner part of a very large block is first offered huge pages. Only a hint; the
// memory reads the same.
void prepare_arena(const void* begin, std::size_t bytes);

} // namespace tarnel::hir
