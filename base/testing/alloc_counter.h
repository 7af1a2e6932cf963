#pragma once
// Allocation counting for tests. Every test executable links a replacement of the global operator new and
// delete (plain malloc/free underneath, so AddressSanitizer still sees everything) that counts allocations
// and frees per thread.

#include <cstdint>

namespace vessik_testing
{

// Allocations made through operator new on the calling thread since it started.
std::uint64_t thread_allocation_count() noexcept;

// Memory freed through operator delete on the calling thread since it started (deleting null is not counted).
std::uint64_t thread_deallocation_count() noexcept;

// Counts operator new calls on this thread while it lives.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept : start_(thread_allocation_count()) {}
    std::uint64_t count() const noexcept { return thread_allocation_count() - start_; }

private:
    std::uint64_t start_;
};

// Fails the current test if anything on this thread allocates through operator new while it lives.
class ScopedForbidAllocation
{
public:
    ScopedForbidAllocation() noexcept = default;
    ~ScopedForbidAllocation();
    ScopedForbidAllocation(const ScopedForbidAllocation&) = delete;
    ScopedForbidAllocation& operator=(const ScopedForbidAllocation&) = delete;

private:
    ScopedAllocationCounter counter_;
};

// Fails the current test if anything on this thread frees memory through operator delete while it lives.
class ScopedForbidDeallocation
{
public:
    ScopedForbidDeallocation() noexcept : start_(thread_deallocation_count()) {}
    ~ScopedForbidDeallocation();
    ScopedForbidDeallocation(const ScopedForbidDeallocation&) = delete;
    ScopedForbidDeallocation& operator=(const ScopedForbidDeallocation&) = delete;

    std::uint64_t count() const noexcept { return thread_deallocation_count() - start_; }

private:
    std::uint64_t start_;
};

} // namespace vessik_testing
