#pragma once
// A hint for large arenas written once, front to back, on the build's thread.

#include <cstddef>

namespace tarnel::hir
{

// Asks the kernel to back the 2 MiB-aligned inner part of a large block with huge pages where it can, so
// that first touching it faults a huge page at a time. Only a hint; the memory reads the same.
void advise_huge_pages(const void* begin, std::size_t bytes);

} // namespace tarnel::hir
