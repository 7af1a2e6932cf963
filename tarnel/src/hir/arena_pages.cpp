// Memory for large arenas. Build thread only.

#include "tarnel/src/hir/arena_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarnel::hir
{

namespace
{

#if defined(__linux__)
void advise(std::uintptr_t begin, std::uintptr_t end, std::uintptr_t unit, int advice)
{
    const std::uintptr_t start = (begin + unit - 1) & ~(unit - 1);
    const std::uintptr_t stop = end & ~(unit - 1);
    if (start < stop)
        (void)madvise(reinterpret_cast<void*>(start), stop - start, advice);
}
#endif

} // namespace

// A build's arenas are written once, front to back, and the first write to each fresh page faults on its own:
// on a virtual machine a fault costs about fifteen times a page's share of one call that maps the block's
// pages together. Pages already mapped (memory the process freed and took again) cost the call little. Blocks
// of a few pages are left alone; huge pages only for blocks of several.
void prepare_arena([[maybe_unused]] const void* begin, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::uintptr_t page = 4096;
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    if (bytes < 8 * page)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    if (bytes >= 4 * huge_page)
        advise(first, first + bytes, huge_page, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    // Kernels before 5.14 refuse it; their pages then fault one at a time as before.
    advise(first, first + bytes, page, MADV_POPULATE_WRITE);
#endif
#endif
}

} // namespace tarnel::hir
