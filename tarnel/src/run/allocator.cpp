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
    // Chunks are linked in the order they were added, null at the last one. allocate_slow searches
    // in this order.
    Chunk* next;
    std::size_t size; // usable bytes
};

namespace
{

constexpr std::size_t chunk_alignment = 64;
constexpr std::size_t header_bytes = 64;
// Chunk's pointer and size must fit in front of the usable bytes, or writing the header would
// overlap the first allocation.
static_assert(sizeof(void*) * 2 <= header_bytes);

std::byte* chunk_begin(void* chunk) noexcept
{
    return static_cast<std::byte*>(chunk) + header_bytes;
}

} // namespace

// With zero bytes the arena starts without a chunk and all its pointers stay null. The first
// request that is not empty then goes through allocate_slow, which adds one.
Arena::Arena(std::size_t chunk_bytes)
{
    if (chunk_bytes == 0)
        return;
    add_chunk(chunk_bytes);
    // add_chunk only links the chunk; reset is what points the cursor at it.
    reset();
}

Arena::~Arena()
{
    release();
}

// The chunks themselves stay where they are, so allocations made from `other` remain valid and now
// belong to this arena. `other` becomes an arena without chunks: its destructor frees nothing, and
// it can still grow again.
Arena::Arena(Arena&& other) noexcept
    : first_(std::exchange(other.first_, nullptr)), current_(std::exchange(other.current_, nullptr)),
      last_(std::exchange(other.last_, nullptr)), cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)), capacity_(std::exchange(other.capacity_, 0))
{
}

Arena& Arena::operator=(Arena&& other) noexcept
{
    // On self-assignment, release would free the very chunks that are to be taken over.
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
        // The link lives inside the chunk, so it must be read before the memory is freed. The
        // delete names the same alignment as the allocation in add_chunk, as aligned operator new
        // requires.
        Chunk* next = chunk->next;
        ::operator delete (static_cast<void*>(chunk), std::align_val_t{chunk_alignment});
        chunk = next;
    }
    first_ = current_ = last_ = nullptr;
    cursor_ = end_ = nullptr;
    capacity_ = 0;
}

// Takes the same time however many chunks there are: only the first becomes current, and
// allocate_slow moves on to the later ones as they are needed. The old bytes are left in place,
// which is why zeroed buffers are cleared at each allocation.
void Arena::reset() noexcept
{
    current_ = first_;
    cursor_ = first_ ? chunk_begin(first_) : nullptr;
    end_ = first_ ? cursor_ + first_->size : nullptr;
}

std::size_t Arena::byte_size(std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    // With a 64-bit size, 2^61 elements of 8 bytes would wrap to 0 and pass for an empty request.
    if (__builtin_mul_overflow(count, size, &bytes))
        base::fatal_stop(messages::out_of_memory);
    return bytes;
}

// Places the block at the start of the chunk, whatever was there, so it may only be given a chunk
// past the current one or a new one. On success that chunk becomes current and the block begins at
// `cursor_ - bytes`; on failure nothing changes.
bool Arena::try_fit(Chunk* chunk, std::size_t bytes, std::size_t alignment) noexcept
{
    if (chunk == nullptr)
        return false;
    std::byte* begin = chunk_begin(chunk);
    std::byte* end = begin + chunk->size;
    // Padding arises only for alignments above 64. If the usable bytes start at an address 64 past
    // a multiple of 256, an alignment of 256 needs 192 bytes of padding.
    std::size_t misalign = reinterpret_cast<std::uintptr_t>(begin) & (alignment - 1);
    std::size_t pad = misalign == 0 ? 0 : alignment - misalign;
    // The padding is compared first so that the subtraction cannot wrap: a chunk of 128 bytes with
    // 192 of padding would otherwise seem to have huge room.
    if (pad > chunk->size || bytes > chunk->size - pad)
        return false;
    current_ = chunk;
    cursor_ = begin + pad + bytes;
    end_ = end;
    return true;
}

// allocate_bytes comes here for an empty request, an arena without chunks, too little room in the
// current chunk, or an alignment that is not a power of two. The alignment is checked first
// because the masks in try_fit depend on it.
void* Arena::allocate_slow(std::size_t bytes, std::size_t alignment) noexcept
{
    base::check(is_power_of_two(alignment), messages::alignment_not_power_of_two);
    if (bytes == 0)
        return reinterpret_cast<void*>(alignment); // aligned, non-null, never read
    // The search starts after the current chunk. The rest of that chunk, and any chunk skipped as
    // too small, stays unused until a reset or a rewind.
    if (current_ != nullptr)
    {
        // The same request sequence after a reset walks the chunks in the same order, so a steady state
        // reuses the chunks it grew and never reaches the heap.
        for (Chunk* chunk = current_->next; chunk != nullptr; chunk = chunk->next)
            if (try_fit(chunk, bytes, alignment))
            {
                // An earlier rewind may have poisoned this chunk.
                unpoison(cursor_ - bytes, bytes);
                return cursor_ - bytes;
            }
    }

    // Growth on the audio thread is the one heap call the arena makes; doubling keeps it rare.
    std::size_t padded = 0;
    // Padding is at most alignment - 1 bytes, so this size fits at any start address: 100 bytes
    // aligned to 16 ask for 116.
    if (__builtin_add_overflow(bytes, alignment, &padded))
        base::fatal_stop(messages::out_of_memory);
    std::size_t size = padded;
    // After a last chunk of 1024 bytes, a request needing 116 gets a chunk of 2048. When doubling
    // would pass the limit that add_chunk enforces, just the padded size is asked for.
    if (last_ != nullptr && last_->size <= (static_cast<std::size_t>(PTRDIFF_MAX) - header_bytes) / 2)
        size = std::max(size, last_->size * 2);
    // The result needs no test, since the size already allows for the worst padding. Fresh heap
    // memory is not poisoned either.
    try_fit(add_chunk(size), bytes, alignment);
    return cursor_ - bytes;
}

// Must run before rewind moves the cursor back, because `current_` and `cursor_` tell how far the
// use since the mark reached. Without AddressSanitizer it does nothing.
void Arena::poison_since([[maybe_unused]] const Mark& mark) const noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps a granule addressable whose last bytes are, so the poisoned room ends on a granule
    // within the chunk: the bytes past the cursor are free too.
    constexpr std::uintptr_t granule = 8;
    for (Chunk* chunk = mark.chunk; chunk != nullptr; chunk = chunk->next)
    {
        std::byte* begin = chunk == mark.chunk ? mark.cursor : chunk_begin(chunk);
        std::byte* end = chunk_begin(chunk) + chunk->size;
        // Rounds the cursor up to the next multiple of 8: a remainder of 3 adds 5, a remainder of
        // 0 adds nothing. The minimum keeps the result inside the chunk.
        if (chunk == current_)
            end = std::min(end, cursor_ + (granule - reinterpret_cast<std::uintptr_t>(cursor_) % granule) %
                                              granule);
        ASAN_POISON_MEMORY_REGION(begin, static_cast<std::size_t>(end - begin));
        // Chunks past the current one hold no allocation that is still valid.
        if (chunk == current_)
            break;
    }
#endif
}

// Appends to the list and leaves the cursor alone, so the caller must follow with reset or
// try_fit. It never returns null.
Arena::Chunk* Arena::add_chunk(std::size_t size) noexcept
{
    // Keeps the sum with the header from wrapping, and the distance `end_ - cursor_` within a
    // ptrdiff_t.
    if (size > static_cast<std::size_t>(PTRDIFF_MAX) - header_bytes)
        base::fatal_stop(messages::out_of_memory);
    // The nothrow form returns null on failure, which leads to the arena's own message; an
    // exception could not leave this noexcept function.
    void* memory = ::operator new (header_bytes + size, std::align_val_t{chunk_alignment}, std::nothrow);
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

namespace
{

using data_type::PrimitiveType;

// `count` zeroed elements of the type, aligned to the element's size; Unit stores nothing.
io::ElementSliceMut alloc_elements(Arena& arena, PrimitiveType type, std::size_t count) noexcept
{
    std::size_t size = data_type::element_size(type);
    // No arena memory is taken, but the slice still carries its count.
    if (size == 0)
        return io::ElementSliceMut::unit(count);
    return {type, arena.allocate_zeroed_bytes(Arena::byte_size(count, size), size), count};
}

// The envelope points at its cells in the arena, so like the other arrays they end with the next
// reset, or a rewind to before them. With capacity 0 the two index arrays are non-null but must
// not be read.
io::EventEnvelopeMut alloc_envelope(Arena& arena, std::size_t capacity) noexcept
{
    std::span<std::uint32_t> offsets = arena.allocate_zeroed<std::uint32_t>(capacity);
    std::span<std::uint32_t> permutation = arena.allocate_zeroed<std::uint32_t>(capacity);
    io::EventCells* cells = arena.allocate_zeroed<io::EventCells>(1).data();
    cells->sorted = true; // an empty buffer is in order
    return {offsets.data(), permutation.data(), cells, capacity, 0, UINT32_MAX};
}

// The structured buffer over `arity` fields; `field_at(k)` gives field k's element type and lanes.
template <class FieldAt>
io::DataMut alloc_structured(Arena& arena, std::size_t capacity, std::size_t arity, FieldAt field_at) noexcept
{
    if (arity == 0)
        base::fatal_stop(messages::no_fields);
    // The first pass checks each field before anything is allocated, so that `capacity * lanes` in
    // the second pass cannot overflow. `field_at` runs twice per field and must give the same
    // answer both times.
    bool all_single_lane = true;
    for (std::size_t k = 0; k < arity; ++k)
    {
        auto [element, lanes] = field_at(k);
        std::size_t elements = 0;
        if (lanes == 0)
            base::fatal_stop(messages::zero_lanes);
        if (__builtin_mul_overflow(capacity, std::size_t{lanes}, &elements))
            base::fatal_stop(messages::field_overflow);
        all_single_lane = all_single_lane && lanes == 1;
    }
    io::EventEnvelopeMut envelope = alloc_envelope(arena, capacity);
    std::span<std::uint32_t> scratch = arena.allocate_zeroed<std::uint32_t>(capacity);
    std::span<io::FieldRecord> records = arena.allocate_zeroed<io::FieldRecord>(arity);
    for (std::size_t k = 0; k < arity; ++k)
    {
        auto [element, lanes] = field_at(k);
        records[k] = {alloc_elements(arena, element, capacity * lanes), lanes};
    }
    std::span<io::FieldView> views = arena.allocate_zeroed<io::FieldView>(arity);
    for (io::FieldView& view : views)
        view = {io::ElementSlice::unit(0), 1}; // sealing overwrites every slot
    io::StructuredPayload* payload = arena.allocate_zeroed<io::StructuredPayload>(1).data();
    *payload = {records, views, scratch, all_single_lane};
    return io::DataMut::event(io::StructuredEventMut(envelope, *payload));
}

// What both `field_at` callbacks return, so that port fields and DataType fields share one
// allocation routine.
struct FieldLanes
{
    PrimitiveType element;
    std::uint16_t lanes;
};

} // namespace

io::DataMut alloc_event_payload(Arena& arena, const ops::PortType& port, std::size_t frames,
                                std::size_t capacity) noexcept
{
    if (const auto* fields = port.as_structured())
        return alloc_structured(arena, capacity, fields->size(),
                                [fields](std::size_t k)
                                {
                                    const ops::FieldType& field = (*fields)[k];
                                    return FieldLanes{field.element, field.width.value_or(1)};
                                });
    // Relies on a port that is not structured being an atom.
    const ops::AtomType& atom = *port.as_atom();
    std::uint16_t width = atom.width.value_or(1);
    switch (atom.timing)
    {
    case data_type::Timing::uniform:
        return alloc_atom_events(arena, io::DataShape::uniform(width), atom.element);
    case data_type::Timing::stream:
        return alloc_atom_events(arena, io::DataShape::stream({1, frames, width, width}), atom.element);
    case data_type::Timing::event:
        break;
    }
    // Only event ports get this far; uniform and stream ports have already returned from the
    // switch.
    if (width == 0)
        base::fatal_stop(messages::zero_lanes);
    return alloc_atom_events(arena, io::DataShape::event({false, width, capacity}), atom.element);
}

io::DataMut alloc_atom_events(Arena& arena, const io::DataShape& shape, PrimitiveType element_type) noexcept
{
    if (const std::uint16_t* channels = shape.uniform_channels())
        return io::DataMut::uniform(alloc_elements(arena, element_type, *channels));
    if (const io::StreamDataShape* stream = shape.stream_shape())
        return io::DataMut::stream(alloc_elements(arena, element_type, stream->checked_span()), *stream);
    const io::EventShape& events = *shape.event_shape();
    if (events.structured)
        base::fatal_stop(messages::structured_via_atom);
    std::size_t elements = 0;
    // Values are counted per lane, the envelope's arrays per event: 16 events of 2 lanes take 32
    // values but 16 offsets.
    if (__builtin_mul_overflow(events.capacity, std::size_t{events.lanes}, &elements))
        base::fatal_stop(messages::event_shape_overflow);
    io::EventEnvelopeMut envelope = alloc_envelope(arena, events.capacity);
    io::ElementSliceMut values = alloc_elements(arena, element_type, elements);
    return io::DataMut::event(io::EventDataMut(envelope, values, events.lanes));
}

io::DataMut alloc_structured_event(Arena& arena, std::size_t capacity,
                                   std::span<const data_type::DataType> fields) noexcept
{
    // The callback reads `fields` during this call only, so the span need not outlive it. An empty
    // list stops the program.
    return alloc_structured(
        arena, capacity, fields.size(),
        [fields](std::size_t k) {
            return FieldLanes{fields[k].element(), static_cast<std::uint16_t>(fields[k].lanes())};
        });
}

} // namespace tarnel::run
