// The huge page allocator's platform edge: aligned operator new and madvise(MADV_HUGEPAGE).

#include "wobrix/src/core/huge_pages.h"

#include <sys/mman.h>

namespace wobrix::core
{

void* allocate_huge_page_block(std::size_t bytes)
{
    if (bytes < huge_page_bytes)
        return ::operator new(bytes);
    void* block = ::operator new (bytes, std::align_val_t{huge_page_bytes});
    // Only whole huge pages inside the block, so the advice never reaches a neighbour's memory. It is advice:
    // where transparent huge pages are off or unsupported the call fails and the block works as it is.
    (void)::madvise(block, bytes / huge_page_bytes * huge_page_bytes, MADV_HUGEPAGE);
    return block;
}

void free_huge_page_block(void* block, std::size_t bytes) noexcept
{
    if (bytes < huge_page_bytes)
        ::operator delete(block, bytes);
    else
        ::operator delete (block, bytes, std::align_val_t{huge_page_bytes});
}

} // namespace wobrix::core
