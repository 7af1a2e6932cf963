// A huge-page hint for large arenas. Build thread only.

#include "tarnel/src/hir/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarnel::hir
{

// A large function's arenas are written once, front to back, and touching them a small page at a time was a
// large part of its build. Blocks under a few huge pages are left alone.
void advise_huge_pages([[maybe_unused]] const void* begin, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    if (bytes < 4 * huge_page)
        return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(begin) + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(huge_page - 1);
    if (start < end)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

} // namespace tarnel::hir
