#pragma once
// Event port data: the read-only event view (EventDataRef) and the writable atom (EventDataMut) and
// structured (StructuredEventMut) buffers, with their windows, appends, sorting and sealing. Audio thread:
// every operation; buffers live in the run's arena and views own nothing.

#include "base/src/result.h"
#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/data_type/event_kind.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/run/io/element_slice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>

namespace tarnel::run::io
{

// The error of assembling an event view or buffer from parts; its text is printed whole by the stop that
// reports it.
class EventPayloadError
{
public:
    enum class Kind : std::uint8_t
    {
        zero_lanes = 0,
        payload_overflow = 1,
        payload_length = 2,
        permutation_length = 3,
        field_length = 4,
        unsorted_offsets = 5,
        count_exceeds_capacity = 6,
        capacity_exceeds_u32 = 7,
    };

    static constexpr EventPayloadError zero_lanes() noexcept { return {Kind::zero_lanes}; }
    static constexpr EventPayloadError payload_overflow() noexcept { return {Kind::payload_overflow}; }
    static constexpr EventPayloadError payload_length(std::size_t length, std::size_t needed) noexcept
    {
        return {Kind::payload_length, length, needed};
    }
    static constexpr EventPayloadError permutation_length(std::size_t length, std::size_t capacity) noexcept
    {
        return {Kind::permutation_length, length, capacity};
    }
    static constexpr EventPayloadError field_length(std::size_t index, std::size_t length, std::size_t needed,
                                                    std::size_t lanes) noexcept
    {
        return {Kind::field_length, index, length, needed, lanes};
    }
    static constexpr EventPayloadError unsorted_offsets() noexcept { return {Kind::unsorted_offsets}; }
    static constexpr EventPayloadError count_exceeds_capacity(std::size_t count,
                                                              std::size_t capacity) noexcept
    {
        return {Kind::count_exceeds_capacity, count, capacity};
    }
    static constexpr EventPayloadError capacity_exceeds_u32(std::size_t capacity) noexcept
    {
        return {Kind::capacity_exceeds_u32, capacity};
    }

    constexpr Kind kind() const noexcept { return kind_; }
    constexpr std::uint8_t code() const noexcept { return static_cast<std::uint8_t>(kind_); }

    // Writes the text, cut to fit `size` bytes with a terminating zero; returns its full length.
    std::size_t format(char* buffer, std::size_t size) const noexcept;
    // The text, for the control thread.
    std::string text() const;
    // Audio thread. Stops the program with the text.
    [[noreturn]] void stop(std::source_location where = std::source_location::current()) const noexcept;

    friend constexpr bool operator==(const EventPayloadError&, const EventPayloadError&) noexcept = default;

private:
    constexpr EventPayloadError(Kind kind, std::size_t a = 0, std::size_t b = 0, std::size_t c = 0,
                                std::size_t d = 0) noexcept
        : kind_(kind), a_(a), b_(b), c_(c), d_(d)
    {
    }

    Kind kind_;
    std::size_t a_, b_, c_, d_;
};

// What the allocator needs to make an event buffer: the payload kind, lanes (the field count for structured
// events) and the capacity in events.
struct EventShape
{
    bool structured = false;
    std::uint16_t lanes = 1;
    std::size_t capacity = 0;

    friend constexpr bool operator==(const EventShape&, const EventShape&) noexcept = default;
};

// One field of a sealed structured event: its values (with their element type), `lanes` per event.
struct FieldView
{
    ElementSlice values;
    std::uint16_t lanes = 1;
};

// The read-only event view: sorted offsets with an atom payload, a structured payload, or (a view made
// without storage) only the declared field types and no events.
class EventDataRef
{
public:
    // Assembles an atom view, checking lanes, the payload length and overflow, sortedness and capacity.
    static base::Result<EventDataRef, EventPayloadError> atom(std::span<const std::uint32_t> offsets,
                                                              const ElementSlice& values, std::uint16_t lanes,
                                                              std::uint32_t origin,
                                                              std::uint32_t capacity) noexcept;
    // Audio thread. An atom view without events; zero lanes is an error as above.
    static base::Result<EventDataRef, EventPayloadError> empty_atom(data_type::PrimitiveType element_type,
                                                                    std::uint16_t lanes) noexcept;
    // A structured view of declared field types only; it never carries payload rows.
    static EventDataRef declared(std::span<const data_type::DataType> fields,
                                 std::span<const std::uint32_t> offsets = {}, std::uint32_t origin = 0,
                                 std::uint32_t capacity = 0) noexcept;

    constexpr data_type::EventKind kind() const noexcept { return kind_; }
    constexpr std::span<const std::uint32_t> offsets() const noexcept { return offsets_; }
    constexpr std::size_t count() const noexcept { return offsets_.size(); }
    constexpr std::uint32_t origin() const noexcept { return origin_; }
    constexpr std::uint32_t capacity() const noexcept { return capacity_; }

    // Atom views: the payload, `count` × `lanes` elements.
    constexpr const ElementSlice& values() const noexcept { return values_; }
    constexpr std::uint16_t lanes() const noexcept { return lanes_; }

    // Structured views.
    constexpr bool has_storage() const noexcept { return has_storage_; }
    constexpr std::span<const FieldView> fields() const noexcept { return fields_; }
    constexpr std::span<const data_type::DataType> declared_types() const noexcept { return declared_; }
    constexpr std::uint32_t first_row() const noexcept { return first_row_; }
    constexpr std::uint32_t row_count() const noexcept { return row_count_; }
    // Audio thread. The values of field `index` for this view's events (rows first_row onwards).
    ElementSlice field_values(std::size_t index) const noexcept;

    // Audio thread. The atom payload's element type; a structured view stops.
    data_type::PrimitiveType element_type() const noexcept;
    // Audio thread. Fields per event: 1 for atom views.
    std::size_t arity() const noexcept;
    // Audio thread. Lanes of field `index` (a declared Vector's lane count, 1 for Primitive).
    std::uint16_t field_lanes(std::size_t index) const noexcept;
    // Audio thread. Primitive for a one-lane field, Vector otherwise.
    data_type::DataType field_type(std::size_t index) const noexcept;
    // Audio thread. The events in frames start to end of this view; offsets are kept, the origin moves.
    EventDataRef slice_frames(std::size_t start, std::size_t end) const noexcept;
    // Audio thread. The shape of a buffer matching this view.
    EventShape shape() const noexcept;

private:
    friend class EventDataMut;
    friend class StructuredEventMut;
    constexpr EventDataRef() noexcept = default;
    // An atom view. Its members are stored one by one: the defaulted constructor's zeroing of the whole view
    // compiles to a string store, whose start-up costs a small seal more than the rest of it.
    EventDataRef(std::span<const std::uint32_t> offsets, const ElementSlice& values, std::uint16_t lanes,
                 std::uint32_t origin, std::uint32_t capacity) noexcept;

    data_type::EventKind kind_ = data_type::EventKind::atom;
    std::span<const std::uint32_t> offsets_;
    std::uint32_t origin_ = 0;
    std::uint32_t capacity_ = 0;
    // Atom payload.
    ElementSlice values_;
    std::uint16_t lanes_ = 1;
    // Structured payload.
    bool has_storage_ = false;
    std::span<const FieldView> fields_;
    std::span<const data_type::DataType> declared_;
    std::uint32_t first_row_ = 0;
    std::uint32_t row_count_ = 0;
};

// Cells shared by every window of one buffer.
struct EventCells
{
    std::size_t count = 0;
    std::size_t dropped = 0; // events that found the buffer full
    bool sorted = true;      // offsets, in append order, do not decrease
};

// The envelope of a writable buffer and its window: events may be appended at frames origin + f for f
// below `frames`.
struct EventEnvelopeMut
{
    std::uint32_t* offsets = nullptr;     // `capacity` entries
    std::uint32_t* permutation = nullptr; // `capacity` entries of sorting scratch
    EventCells* cells = nullptr;
    std::size_t capacity = 0;
    std::uint32_t origin = 0;
    std::uint32_t frames = UINT32_MAX;

    static constexpr std::size_t rejected = SIZE_MAX;

    // Audio thread. The append rule for one event at window frame `frame`: the index its payload goes to,
    // or `rejected` when it lies outside the window (nothing counted) or the buffer is full (counted as
    // dropped).
    // Inline: it is the whole cost of an append.
    std::size_t admit(std::size_t frame) const noexcept
    {
        if (frame >= frames)
            return rejected;
        std::size_t index = cells->count;
        if (index >= capacity)
        {
            ++cells->dropped;
            return rejected;
        }
        // The window keeps frame below 2^32, so the offset wraps only as the origin's arithmetic does.
        std::uint32_t offset = origin + static_cast<std::uint32_t>(frame);
        if (index > 0 && offset < offsets[index - 1])
            cells->sorted = false;
        offsets[index] = offset;
        cells->count = index + 1;
        return index;
    }
    // Audio thread. The same buffer seen through frames start to end of this window.
    EventEnvelopeMut narrowed(std::size_t start, std::size_t end) const noexcept;
};

// The writable atom event buffer: `lanes` values of one element type per event (none for Unit).
class EventDataMut
{
public:
    // Assembles a buffer over existing storage; the capacity is the length of `offsets`.
    static base::Result<EventDataMut, EventPayloadError>
    from_parts(std::span<std::uint32_t> offsets, std::span<std::uint32_t> permutation, EventCells& cells,
               const ElementSliceMut& values, std::uint16_t lanes) noexcept;

    constexpr data_type::PrimitiveType element_type() const noexcept { return values_.element_type(); }
    constexpr std::uint16_t lanes() const noexcept { return lanes_; }
    constexpr const EventEnvelopeMut& envelope() const noexcept { return envelope_; }
    constexpr std::size_t capacity() const noexcept { return envelope_.capacity; }
    constexpr std::uint32_t origin() const noexcept { return envelope_.origin; }
    constexpr std::uint32_t frames() const noexcept { return envelope_.frames; }
    std::size_t count() const noexcept { return envelope_.cells->count; }
    std::size_t dropped() const noexcept { return envelope_.cells->dropped; }
    bool is_sorted() const noexcept { return envelope_.cells->sorted; }
    // The whole payload storage, `capacity` × `lanes` elements.
    constexpr const ElementSliceMut& values() const noexcept { return values_; }

    // Audio thread. The same buffer through a narrower window.
    EventDataMut slice_frames(std::size_t start, std::size_t end) const noexcept;

    // Audio thread. Appends one event of one lane at window frame `frame`.
    template <class T>
    requires data_type::is_element_type_v<T>
    void push(std::size_t frame, T value) const noexcept
    {
        if (lanes_ != 1)
            stop_push_lanes();
        detail::check_element_type(data_type::primitive_type_of<T>, element_type());
        std::size_t index = envelope_.admit(frame);
        if constexpr (detail::is_dense_element_v<T>)
            if (index != EventEnvelopeMut::rejected)
                static_cast<T*>(values_.data())[index] = value;
    }

    // Audio thread. Appends one event of `lanes` values at window frame `frame`.
    template <class T>
    requires data_type::is_element_type_v<T>
    void push_lanes(std::size_t frame, std::span<const T> values) const noexcept
    {
        detail::check_element_type(data_type::primitive_type_of<T>, element_type());
        check_lane_run(values.size());
        std::size_t index = envelope_.admit(frame);
        if constexpr (detail::is_dense_element_v<T>)
            if (index != EventEnvelopeMut::rejected)
                std::copy_n(values.data(), lanes_, static_cast<T*>(values_.data()) + index * lanes_);
    }

    // Audio thread. Appends every source event that falls in the window, re-based from the source's origin.
    void extend_from(const EventDataRef& source) const noexcept;
    // Audio thread. Puts the live events in offset order, equal offsets in append order.
    void sort_by_envelope() const noexcept;
    // Audio thread. A read-only view of a buffer that is already sorted.
    EventDataRef as_ref() const noexcept;
    // Audio thread. Sorts and seals the buffer into a read-only view.
    EventDataRef into_ref() const noexcept;
    // Audio thread. as_ref, then the view's frames start to end.
    EventDataRef slice_frames_as_ref(std::size_t start, std::size_t end) const noexcept;

    std::size_t arity() const noexcept { return 1; }
    std::uint16_t field_lanes(std::size_t index) const noexcept;
    data_type::DataType field_type(std::size_t index) const noexcept;

    // Over storage whose layout the caller guarantees (the allocator does): `values` holds capacity × lanes
    // elements and lanes is at least 1.
    constexpr EventDataMut(const EventEnvelopeMut& envelope, const ElementSliceMut& values,
                           std::uint16_t lanes) noexcept
        : envelope_(envelope), values_(values), lanes_(lanes)
    {
    }

private:
    [[noreturn]] void stop_push_lanes() const noexcept;
    void check_lane_run(std::size_t length) const noexcept;
    EventDataRef view() const noexcept;

    EventEnvelopeMut envelope_;
    ElementSliceMut values_;
    std::uint16_t lanes_ = 1;
};

// One field of a structured buffer: `capacity` × `lanes` values.
struct FieldRecord
{
    ElementSliceMut values;
    std::uint16_t lanes = 1;
};

// The payload of a structured buffer, shared by all its windows.
struct StructuredPayload
{
    std::span<FieldRecord> fields;
    std::span<FieldView> views;       // one slot per field, written when the buffer is sealed
    std::span<std::uint32_t> scratch; // `capacity` entries: the permutation, copied for each field
    bool all_single_lane = true;
};

// The writable structured event buffer: a row of fields per event.
class StructuredEventMut
{
public:
    // Assembles a buffer over existing storage; the capacity is the length of `offsets`.
    static base::Result<StructuredEventMut, EventPayloadError>
    from_parts(std::span<std::uint32_t> offsets, std::span<std::uint32_t> permutation, EventCells& cells,
               StructuredPayload& payload) noexcept;

    constexpr const EventEnvelopeMut& envelope() const noexcept { return envelope_; }
    constexpr const StructuredPayload& payload() const noexcept { return *payload_; }
    constexpr std::size_t capacity() const noexcept { return envelope_.capacity; }
    constexpr std::uint32_t origin() const noexcept { return envelope_.origin; }
    constexpr std::uint32_t frames() const noexcept { return envelope_.frames; }
    std::size_t count() const noexcept { return envelope_.cells->count; }
    std::size_t dropped() const noexcept { return envelope_.cells->dropped; }
    bool is_sorted() const noexcept { return envelope_.cells->sorted; }

    // Audio thread. The same buffer through a narrower window.
    StructuredEventMut slice_frames(std::size_t start, std::size_t end) const noexcept;
    // Audio thread. Appends one event whose fields all have one lane: one scalar per field.
    void push(std::size_t frame, std::span<const data_type::Scalar> row) const noexcept;
    // Audio thread. Appends one event given as one run of `lanes` values per field.
    void push_row(std::size_t frame, std::span<const ElementSlice> row) const noexcept;
    // Audio thread. Writes row `index` (already made room for) from one scalar per field.
    void set_row(std::size_t index, std::span<const data_type::Scalar> row) const noexcept;
    // Audio thread. Appends every source event in the window, then their payload rows.
    void extend_from(const EventDataRef& source) const noexcept;
    // Audio thread. As EventDataMut::sort_by_envelope, moving every field along.
    void sort_by_envelope() const noexcept;
    // Audio thread. Sorts, writes the field-view table and seals the buffer into a read-only view.
    EventDataRef into_ref() const noexcept;

    std::size_t arity() const noexcept { return payload_->fields.size(); }
    std::uint16_t field_lanes(std::size_t index) const noexcept;
    data_type::DataType field_type(std::size_t index) const noexcept;

    // Over storage whose layout the caller guarantees (the allocator does).
    constexpr StructuredEventMut(const EventEnvelopeMut& envelope, StructuredPayload& payload) noexcept
        : envelope_(envelope), payload_(&payload)
    {
    }

private:
    const FieldRecord& field(std::size_t index) const noexcept;

    EventEnvelopeMut envelope_;
    StructuredPayload* payload_ = nullptr;
};

} // namespace tarnel::run::io
