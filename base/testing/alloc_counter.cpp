// Replaced global operator new/delete for test executables: count, then defer to malloc/free.

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{

// Kept per thread, so work on other threads can't disturb a test's count and no lock is needed.
// Both counters are constant-initialised, which lets operator new use them before main.
thread_local std::uint64_t allocations = 0;
thread_local std::uint64_t deallocations = 0;

void deallocate(void* p) noexcept
{
    if (p != nullptr)
        ++deallocations;
    std::free(p);
}

void* allocate(std::size_t size)
{
    // Counted before the attempt, so an allocation that then fails with bad_alloc is included.
    ++allocations;
    // malloc(0) may return null, which would be taken for failure here, while operator new owes
    // its caller a non-null pointer.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment)
{
    ++allocations;
    std::size_t align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc wants: 20 bytes at alignment 16
    // become 32. Size zero stays zero and is replaced by one whole alignment unit below.
    std::size_t rounded = (size + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace vessik_testing
{

std::uint64_t thread_allocation_count() noexcept
{
    return allocations;
}

std::uint64_t thread_deallocation_count() noexcept
{
    return deallocations;
}

// The body runs before counter_ is destroyed, so the count still covers the guard's whole life. It
// is read before a failure message is built, whose own allocations therefore don't appear in it.
ScopedForbidAllocation::~ScopedForbidAllocation()
{
    EXPECT_EQ(counter_.count(), 0u) << "allocated on a path that must not allocate";
}

ScopedForbidDeallocation::~ScopedForbidDeallocation()
{
    EXPECT_EQ(count(), 0u) << "freed memory on a path that must not free";
}

} // namespace vessik_testing

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// An exception leaving a noexcept function would end the program, so the bad_alloc from allocate
// is turned into the null that nothrow callers check for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocate_aligned(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate_aligned(size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate_aligned(size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

// free takes memory from malloc and aligned_alloc alike, so the delete forms can share deallocate
// and ignore size and alignment.
void operator delete(void* p) noexcept
{
    deallocate(p);
}
void operator delete[](void* p) noexcept
{
    deallocate(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    deallocate(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    deallocate(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    deallocate(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    deallocate(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    deallocate(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    deallocate(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    deallocate(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    deallocate(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    deallocate(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    deallocate(p);
}
