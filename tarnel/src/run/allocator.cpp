// The bump arena's chunk handling (control thread: construction and destruction; audio thread: growth and
// reset) and the allocation of zeroed block buffers on the audio thread.

#include "tarnel/src/run/allocator.h"

#include "base/src/stop.h"
#include "tarnel/src/run/messages.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace tarnel::run
{

// A chunk's header sits at its start; the usable bytes follow at `header_bytes`, which keeps them aligned to
// `chunk_alignment` like the chunk itself, so alignments up to that cost no padding at a chunk's start.
struct Arena::Chunk
{
    Chunk* next;
    std::size_t size; // usable bytes
};

namespace
{

constexpr std::size_t chunk_alignment = 64;
constexpr std::size_t header_bytes = 64;
static_assert(sizeof(void*) * 2 <= header_bytes);

std::byte* chunk_begin(void* chunk) noexcept
{
    return static_cast<std::byte*>(chunk) + header_bytes;
}

} // namespace

Arena::Arena(std::size_t chunk_bytes)
{
    if (chunk_bytes == 0)
        return;
    add_chunk(chunk_bytes);
    reset();
}

Arena::~Arena()
{
    release();
}

Arena::Arena(Arena&& other) noexcept
    : first_(std::exchange(other.first_, nullptr)), current_(std::exchange(other.current_, nullptr)),
      last_(std::exchange(other.last_, nullptr)), cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)), capacity_(std::exchange(other.capacity_, 0))
{
}

Arena& Arena::operator=(Arena&& other) noexcept
{
    if (this != &other)
    {
        release();
        first_ = std::exchange(other.first_, nullptr);
        current_ = std::exchange(other.current_, nullptr);
        last_ = std::exchange(other.last_, nullptr);
        cursor_ = std::exchange(other.cursor_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void Arena::release() noexcept
{
    for (Chunk* chunk = first_; chunk != nullptr;)
    {
        Chunk* next = chunk->next;
        ::operator delete(static_cast<void*>(chunk), std::align_val_t{chunk_alignment});
        chunk = next;
    }
    first_ = current_ = last_ = nullptr;
    cursor_ = end_ = nullptr;
    capacity_ = 0;
}

void Arena::reset() noexcept
{
    current_ = first_;
    cursor_ = first_ ? chunk_begin(first_) : nullptr;
    end_ = first_ ? cursor_ + first_->size : nullptr;
}

std::size_t Arena::byte_size(std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
        base::fatal_stop(messages::out_of_memory);
    return bytes;
}

bool Arena::try_fit(Chunk* chunk, std::size_t bytes, std::size_t alignment) noexcept
{
    if (chunk == nullptr)
        return false;
    std::byte* begin = chunk_begin(chunk);
    std::byte* end = begin + chunk->size;
    std::size_t misalign = reinterpret_cast<std::uintptr_t>(begin) & (alignment - 1);
    std::size_t pad = misalign == 0 ? 0 : alignment - misalign;
    if (pad > chunk->size || bytes > chunk->size - pad)
        return false;
    current_ = chunk;
    cursor_ = begin + pad + bytes;
    end_ = end;
    return true;
}

void* Arena::allocate_slow(std::size_t bytes, std::size_t alignment) noexcept
{
    base::check(is_power_of_two(alignment), messages::alignment_not_power_of_two);
    if (bytes == 0)
        return reinterpret_cast<void*>(alignment); // aligned, non-null, never read
    if (current_ != nullptr)
    {
        // The same request sequence after a reset walks the chunks in the same order, so a steady state
        // reuses the chunks it grew and never reaches the heap.
        for (Chunk* chunk = current_->next; chunk != nullptr; chunk = chunk->next)
            if (try_fit(chunk, bytes, alignment))
                return cursor_ - bytes;
    }

    // Growth on the audio thread is the one heap call the arena makes; doubling keeps it rare.
    std::size_t padded = 0;
    if (__builtin_add_overflow(bytes, alignment, &padded))
        base::fatal_stop(messages::out_of_memory);
    std::size_t size = padded;
    if (last_ != nullptr && last_->size <= (static_cast<std::size_t>(PTRDIFF_MAX) - header_bytes) / 2)
        size = std::max(size, last_->size * 2);
    try_fit(add_chunk(size), bytes, alignment);
    return cursor_ - bytes;
}

Arena::Chunk* Arena::add_chunk(std::size_t size) noexcept
{
    if (size > static_cast<std::size_t>(PTRDIFF_MAX) - header_bytes)
        base::fatal_stop(messages::out_of_memory);
    void* memory = ::operator new(header_bytes + size, std::align_val_t{chunk_alignment}, std::nothrow);
    if (memory == nullptr)
        base::fatal_stop(messages::out_of_memory);
    Chunk* chunk = new (memory) Chunk{nullptr, size};
    if (last_ != nullptr)
        last_->next = chunk;
    else
        first_ = chunk;
    last_ = chunk;
    capacity_ += size;
    return chunk;
}

} // namespace tarnel::run
