#pragma once
// The audio thread's bump arena and the allocation of block buffers in it. The control thread builds the
// arena; the audio thread allocates from it during a run and resets it after the block. Owns its chunks.

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/ops/port_type.h"
#include "tarnel/src/run/io/data.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tarnel::run
{

// A chunked bump allocator. Nothing is freed one by one; reset() makes all memory free again and keeps every
// chunk, so once the chunks have grown to a block's needs, later blocks never touch the general heap.
class Arena
{
    struct Chunk;

public:
    // Takes the first chunk of `chunk_bytes` usable bytes now, so that the audio thread rarely has to grow.
    explicit Arena(std::size_t chunk_bytes);
    ~Arena();
    Arena(Arena&& other) noexcept;
    Arena& operator=(Arena&& other) noexcept;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Audio thread. `bytes` bytes aligned to `alignment` (a power of two). A zero-size request gives an
    // aligned non-null address that must not be read. Stops with "out of memory" when no chunk can be had.
    void* allocate_bytes(std::size_t bytes, std::size_t alignment) noexcept
    {
        std::size_t misalign = reinterpret_cast<std::uintptr_t>(cursor_) & (alignment - 1);
        std::size_t pad = misalign == 0 ? 0 : alignment - misalign;
        // Checked against the room left rather than by pointer arithmetic, which could overflow.
        if (bytes != 0 && cursor_ != nullptr && pad <= static_cast<std::size_t>(end_ - cursor_) &&
            bytes <= static_cast<std::size_t>(end_ - cursor_) - pad && is_power_of_two(alignment))
        {
            std::byte* result = cursor_ + pad;
            cursor_ = result + bytes;
            unpoison(result, bytes);
            return result;
        }
        return allocate_slow(bytes, alignment);
    }

    // Audio thread. As allocate_bytes, then filled with zero bytes.
    void* allocate_zeroed_bytes(std::size_t bytes, std::size_t alignment) noexcept
    {
        void* result = allocate_bytes(bytes, alignment);
        if (bytes != 0)
            std::memset(result, 0, bytes);
        return result;
    }

    // Audio thread. `count` elements of T, uninitialised; a byte size beyond the machine word is out of
    // memory.
    template <class T> std::span<T> allocate(std::size_t count) noexcept
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "the arena never runs destructors");
        return {static_cast<T*>(allocate_bytes(byte_size(count, sizeof(T)), alignof(T))), count};
    }

    // Audio thread. `count` zero-filled elements of T.
    template <class T> std::span<T> allocate_zeroed(std::size_t count) noexcept
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "the arena never runs destructors");
        return {static_cast<T*>(allocate_zeroed_bytes(byte_size(count, sizeof(T)), alignof(T))), count};
    }

    // Audio thread, after the block: every allocation becomes invalid; all chunks are kept for reuse.
    void reset() noexcept;

    // Where the arena's use stands, to go back to with rewind.
    struct Mark
    {
        Chunk* chunk = nullptr;
        std::byte* cursor = nullptr;
        std::byte* end = nullptr;
    };
    Mark mark() const noexcept { return {current_, cursor_, end_}; }
    // Audio thread. Every allocation made since `mark` (taken from this arena since its last reset) becomes
    // invalid and its memory free again, as reset does for all of them; the chunks stay.
    void rewind(const Mark& mark) noexcept
    {
        // A mark taken before the arena had a chunk: every chunk came after it. Left without a chunk, the
        // next request would add one more instead of reusing them.
        if (mark.chunk == nullptr)
        {
            reset();
            return;
        }
        poison_since(mark);
        current_ = mark.chunk;
        cursor_ = mark.cursor;
        end_ = mark.end;
    }

    // Usable bytes over all chunks held.
    std::size_t capacity_bytes() const noexcept { return capacity_; }

    // Stops with "out of memory" when count × size overflows the machine word.
    static std::size_t byte_size(std::size_t count, std::size_t size) noexcept;

private:
    static constexpr bool is_power_of_two(std::size_t value) noexcept
    {
        return value != 0 && (value & (value - 1)) == 0;
    }
    // Under AddressSanitizer the memory a rewind frees is poisoned until it is handed out again, so that a
    // view kept past the allocations it reaches is reported where it is read, not seen as another value.
    static void unpoison([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t bytes) noexcept
    {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#endif
    }
    void poison_since(const Mark& mark) const noexcept;
    void* allocate_slow(std::size_t bytes, std::size_t alignment) noexcept;
    Chunk* add_chunk(std::size_t size) noexcept;
    bool try_fit(Chunk* chunk, std::size_t bytes, std::size_t alignment) noexcept;
    void release() noexcept;

    Chunk* first_ = nullptr;
    Chunk* current_ = nullptr;
    Chunk* last_ = nullptr;
    std::byte* cursor_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t capacity_ = 0;
};

// Audio thread. The zeroed output buffer of a port: uniform data of its width (1 without one), interleaved
// stream data of `frames` frames, an atom event buffer of `capacity` events, or a structured event buffer.
io::DataMut alloc_event_payload(Arena& arena, const ops::PortType& port, std::size_t frames,
                                std::size_t capacity) noexcept;

// Audio thread. A zeroed uniform, stream or atom event buffer of the shape and element type. Event buffers
// start empty and sorted, with origin 0 and no window limit.
io::DataMut alloc_atom_events(Arena& arena, const io::DataShape& shape,
                              data_type::PrimitiveType element_type) noexcept;

// Audio thread. A zeroed structured event buffer of `capacity` events over the field types (a Vector field
// has its lane count, a Primitive field one lane).
io::DataMut alloc_structured_event(Arena& arena, std::size_t capacity,
                                   std::span<const data_type::DataType> fields) noexcept;

} // namespace tarnel::run
