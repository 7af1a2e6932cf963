#pragma once
// Storage for large, long-lived arrays (peak pyramids) on huge pages: faulting memory in 4 KiB pages costs
// more than filling it, and huge pages cut the faults by 512. Any thread; the allocator holds no state.

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace wobrix::core
{

// The huge page size of the platform's transparent huge pages.
inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

// A block of at least huge_page_bytes is aligned to a huge page and its whole huge pages are offered to the
// kernel for them; a smaller one is an ordinary allocation, and where the kernel declines the offer the
// block is an ordinary aligned one. Throws std::bad_alloc as operator new does. Free with the same size.
void* allocate_huge_page_block(std::size_t bytes);
void free_huge_page_block(void* block, std::size_t bytes) noexcept;

// The standard allocator interface over the two above, for containers of trivial values.
template <class T> class HugePageAllocator
{
public:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "small blocks have operator new's alignment");
    using value_type = T;

    HugePageAllocator() noexcept = default;
    template <class U> HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocate_huge_page_block(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { free_huge_page_block(p, n * sizeof(T)); }

    // Construction without a value leaves the value unset, as `new T` does: a vector grown with resize() to
    // be written by a block copy is not filled first (the standard allocator would zero it, and the library
    // copies into storage of any other allocator one element at a time).
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U> friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U>&) noexcept
    {
        return true;
    }
};

} // namespace wobrix::core
