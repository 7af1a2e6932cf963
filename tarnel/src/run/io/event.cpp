// Event views and buffers: assembling from parts, windows, the append rule, sorting, sealing and appending
// one view to a buffer. Audio thread: everything but EventPayloadError::text; nothing allocates.

#include "tarnel/src/run/io/event.h"

#include "tarnel/src/run/io/event_appends.h"

#include "base/src/stop.h"
#include "tarnel/src/run/io/messages.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace tarnel::run::io
{

namespace
{

using data_type::DataType;
using data_type::EventKind;
using data_type::PrimitiveType;

// An empty payload of a sized type still points at aligned, non-null memory.
alignas(16) const std::byte empty_payload[16] = {};

// Clamps instead of truncating: 4294967290 + 10 comes out as UINT32_MAX, where a plain cast would
// wrap it round to 4.
std::uint32_t saturate_u32(std::uint64_t value) noexcept
{
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

DataType type_of_field(PrimitiveType element, std::uint16_t lanes) noexcept
{
    return lanes == 1 ? DataType::primitive(element) : DataType::vector(element, lanes);
}

[[noreturn]] void stop_field_index(std::size_t index, std::size_t arity) noexcept
{
    base::fatal_stopf(messages::field_out_of_range, index, arity);
}

std::byte* bytes_of(const ElementSliceMut& values) noexcept
{
    return static_cast<std::byte*>(values.data());
}

// Swaps entries q and r of a column of `width`-byte entries; a width known at compile time moves each entry
// as one word instead of byte by byte.
template <std::size_t Fixed>
void swap_entries(std::byte* column, std::size_t q, std::size_t r, std::size_t width) noexcept
{
    // `width` is read only when Fixed is 0; otherwise Fixed must equal the real entry width, which
    // permute_column's switch ensures.
    if constexpr (Fixed != 0)
    {
        std::byte held[Fixed];
        std::memcpy(held, column + q * Fixed, Fixed);
        std::memcpy(column + q * Fixed, column + r * Fixed, Fixed);
        std::memcpy(column + r * Fixed, held, Fixed);
    }
    else
        std::swap_ranges(column + q * width, column + (q + 1) * width, column + r * width);
}

// Applies `permutation` (position p receives the entry that stood at permutation[p]) to a column of
// `width`-byte entries, and to `offsets` alongside when given, by walking its cycles with swaps, so no entry
// needs a buffer of its own. The permutation ends as the identity.
template <std::size_t Fixed>
void permute(std::uint32_t* permutation, std::size_t count, std::byte* column, std::size_t width,
             std::uint32_t* offsets) noexcept
{
    for (std::size_t start = 0; start < count; ++start)
    {
        // Follows one cycle starting at `start`. For the column 30, 10, 20 with permutation 1, 2,
        // 0: swapping entries 0 and 1 gives 10, 30, 20, swapping 1 and 2 gives 10, 20, 30, and
        // position 2 then holds 0, the start, so the walk ends.
        std::size_t q = start;
        while (permutation[q] != start)
        {
            std::size_t next = permutation[q];
            swap_entries<Fixed>(column, q, next, width);
            if (offsets != nullptr)
                std::swap(offsets[q], offsets[next]);
            // Marking the position as settled is what lets the outer loop pass over it later: its
            // entry equals its own index, so the inner loop does not run.
            permutation[q] = static_cast<std::uint32_t>(q);
            q = next;
        }
        permutation[q] = static_cast<std::uint32_t>(q);
    }
}

void permute_column(std::uint32_t* permutation, std::size_t count, std::byte* column, std::size_t width,
                    std::uint32_t* offsets = nullptr) noexcept
{
    // Common element widths get a fixed-size instantiation; other widths, such as 12 bytes for
    // three 4-byte lanes, take permute<0>, which uses the run-time width.
    switch (width)
    {
    case 1:
        return permute<1>(permutation, count, column, width, offsets);
    case 2:
        return permute<2>(permutation, count, column, width, offsets);
    case 4:
        return permute<4>(permutation, count, column, width, offsets);
    case 8:
        return permute<8>(permutation, count, column, width, offsets);
    default:
        return permute<0>(permutation, count, column, width, offsets);
    }
}

// Fills the permutation with the stable offset order of the live events. False when they are in order.
bool order_events(const EventEnvelopeMut& envelope) noexcept
{
    EventCells& cells = *envelope.cells;
    if (cells.sorted)
        return false;
    // The code below indexes offsets and permutation up to count, so a count past the capacity has
    // to stop here, before either array is touched.
    if (cells.count > envelope.capacity)
        detail::stop_range(0, cells.count, envelope.capacity);
    std::uint32_t* permutation = envelope.permutation;
    const std::uint32_t* offsets = envelope.offsets;
    std::size_t count = cells.count;
    if (count == 0)
        return true;
    auto [lowest, highest] = std::minmax_element(offsets, offsets + count);
    // Bits needed for the largest index, not for the count: 5 events have indices up to 4 and need
    // 3 bits, while a single event needs 0.
    unsigned index_bits = static_cast<unsigned>(std::bit_width(count - 1));
    // Only the spread of the offsets matters, since the lowest one is subtracted from each key.
    // Offsets from 100 to 611 span 511 and need 9 bits, however large the origin is.
    unsigned offset_bits = static_cast<unsigned>(std::bit_width(*highest - *lowest));
    // Both parts must fit one 32-bit permutation entry. With 5 events spanning 511 frames that is
    // 3 + 9 = 12 bits; offset 103 at index 4, with a lowest offset of 100, packs to (3 << 3) | 4 =
    // 28, and the mask 7 later gets the 4 back.
    if (index_bits + offset_bits <= 32)
    {
        // A block's offsets span few frames, so (offset, index) packs into one word whose plain order is the
        // stable order: far cheaper to sort than indices compared through the offsets.
        for (std::size_t i = 0; i < count; ++i)
            permutation[i] =
                static_cast<std::uint32_t>((std::uint64_t{offsets[i] - *lowest} << index_bits) | i);
        // Equal offsets differ only in the low index bits, so this unstable sort still leaves them
        // in append order.
        std::sort(permutation, permutation + count);
        // Shifting a 32-bit one by 32 is undefined, hence the separate case for 32 index bits.
        std::uint32_t index_mask = index_bits == 32 ? UINT32_MAX : (std::uint32_t{1} << index_bits) - 1;
        for (std::size_t i = 0; i < count; ++i)
            permutation[i] &= index_mask;
        return true;
    }
    // Reached when the spread is too wide to pack, for example 3 events spanning 2^31 frames,
    // which need 2 + 32 bits. The permutation then starts as plain indices and is sorted by
    // looking up their offsets.
    for (std::size_t i = 0; i < count; ++i)
        permutation[i] = static_cast<std::uint32_t>(i);
    // Ties broken by append index give the stable order without a stable sort's buffer.
    std::sort(permutation, permutation + count,
              [offsets](std::uint32_t a, std::uint32_t b)
              { return offsets[a] != offsets[b] ? offsets[a] < offsets[b] : a < b; });
    // Nothing has moved yet: permutation[p] names the event that belongs at position p. The caller
    // must apply it to offsets and payload and then set `sorted` itself.
    return true;
}

// Writes exactly the element's own size, so neighbouring elements stay untouched. The copy goes
// through memcpy, which puts no alignment demand on the destination.
void store_scalar(void* destination, const data_type::Scalar& value) noexcept
{
    std::uint64_t bits = value.bits();
    switch (data_type::element_size(value.element_type()))
    {
    case 1:
    {
        // Narrowing by value picks the low-order byte whatever the byte order; copying one byte
        // straight from `bits` would pick the high-order one on a big-endian machine.
        auto byte = static_cast<std::uint8_t>(bits);
        std::memcpy(destination, &byte, 1);
        break;
    }
    case 4:
    {
        auto word = static_cast<std::uint32_t>(bits);
        std::memcpy(destination, &word, 4);
        break;
    }
    case 8:
        std::memcpy(destination, &bits, 8);
        break;
    default:
        break; // Unit stores nothing
    }
}

} // namespace

// The result is the length snprintf reports for the uncut text, without the terminator, so it can
// exceed what was stored. A null buffer with size 0 only measures.
std::size_t EventPayloadError::format(char* buffer, std::size_t size) const noexcept
{
    int length = 0;
    switch (kind_)
    {
    case Kind::zero_lanes:
        length = std::snprintf(buffer, size, "%s", messages::payload_zero_lanes);
        break;
    case Kind::payload_overflow:
        length = std::snprintf(buffer, size, "%s", messages::payload_overflow);
        break;
    case Kind::payload_length:
        length = std::snprintf(buffer, size, messages::payload_length, a_, b_);
        break;
    case Kind::permutation_length:
        length = std::snprintf(buffer, size, messages::permutation_length, a_, b_);
        break;
    case Kind::field_length:
        // The four numbers follow the order set by the field_length factory: field index, actual
        // length, needed length, lanes. The format string must take them in that order.
        length = std::snprintf(buffer, size, messages::field_length, a_, b_, c_, d_);
        break;
    case Kind::unsorted_offsets:
        length = std::snprintf(buffer, size, "%s", messages::offsets_unsorted);
        break;
    case Kind::count_exceeds_capacity:
        length = std::snprintf(buffer, size, messages::count_exceeds_capacity, a_, b_);
        break;
    case Kind::capacity_exceeds_u32:
        length = std::snprintf(buffer, size, messages::capacity_exceeds_u32, a_);
        break;
    }
    // snprintf reports failure as a negative number; converting that to size_t directly would give
    // a huge length to the callers that size or cut by it.
    return length < 0 ? 0 : static_cast<std::size_t>(length);
}

std::string EventPayloadError::text() const
{
    // The first pass measures, the second writes. Passing size() + 1 lets snprintf place its
    // terminator on the string's own, so the last character is not cut off.
    std::string result(format(nullptr, 0), '\0');
    format(result.data(), result.size() + 1);
    return result;
}

void EventPayloadError::stop(std::source_location where) const noexcept
{
    char buffer[256];
    // format returns the uncut length, so a 300-character text must be viewed as 255 characters
    // here, or the view would run past the buffer.
    std::size_t length = std::min(format(buffer, sizeof buffer), sizeof buffer - 1);
    base::fatal_stop(std::string_view(buffer, length), where);
}

// The checks run in order and the first failure is the one reported. Origin is not compared with
// the offsets, and the view keeps pointing at the caller's arrays, which must outlive it.
base::Result<EventDataRef, EventPayloadError> EventDataRef::atom(std::span<const std::uint32_t> offsets,
                                                                 const ElementSlice& values,
                                                                 std::uint16_t lanes, std::uint32_t origin,
                                                                 std::uint32_t capacity) noexcept
{
    if (lanes == 0)
        return base::fail(EventPayloadError::zero_lanes());
    std::size_t needed = 0;
    // Multiplying with an overflow check comes first, since a wrapped product could match a short
    // payload by accident. Three offsets with 2 lanes need 6 values.
    if (__builtin_mul_overflow(offsets.size(), std::size_t{lanes}, &needed))
        return base::fail(EventPayloadError::payload_overflow());
    if (values.size() != needed)
        return base::fail(EventPayloadError::payload_length(values.size(), needed));
    // slice_frames finds its bounds by binary search, which needs offsets that do not decrease;
    // equal offsets are allowed.
    if (!std::is_sorted(offsets.begin(), offsets.end()))
        return base::fail(EventPayloadError::unsorted_offsets());
    if (offsets.size() > capacity)
        return base::fail(EventPayloadError::count_exceeds_capacity(offsets.size(), capacity));
    return EventDataRef(offsets, values, lanes, origin, capacity);
}

// Checks nothing: atom validates before calling it, and EventDataMut::view relies on the buffer's
// own invariants. The kind stays at its default, atom.
EventDataRef::EventDataRef(std::span<const std::uint32_t> offsets, const ElementSlice& values,
                           std::uint16_t lanes, std::uint32_t origin, std::uint32_t capacity) noexcept
    : offsets_(offsets), origin_(origin), capacity_(capacity), values_(values), lanes_(lanes)
{
}

base::Result<EventDataRef, EventPayloadError> EventDataRef::empty_atom(PrimitiveType element_type,
                                                                       std::uint16_t lanes) noexcept
{
    // Unit has no bytes to point at, so it gets a null pointer. Going through atom below keeps the
    // zero-lane check in one place.
    const void* storage = element_type == PrimitiveType::unit ? nullptr : empty_payload;
    return atom({}, ElementSlice(element_type, storage, 0), lanes, 0, 0);
}

// The offsets are stored without a sortedness check, yet slice_frames searches them, so the caller
// must pass them in order. has_storage_ stays false, which sends the field queries to the declared
// types.
EventDataRef EventDataRef::declared(std::span<const DataType> fields, std::span<const std::uint32_t> offsets,
                                    std::uint32_t origin, std::uint32_t capacity) noexcept
{
    EventDataRef view;
    view.kind_ = EventKind::structured;
    view.declared_ = fields;
    view.offsets_ = offsets;
    view.origin_ = origin;
    view.capacity_ = capacity;
    return view;
}

// Atom views return values_ as it is because slicing already trims it; structured views keep the
// full columns and apply their row window here.
ElementSlice EventDataRef::field_values(std::size_t index) const noexcept
{
    if (index >= arity())
        stop_field_index(index, arity());
    if (kind_ == EventKind::atom)
        return values_;
    // The result is empty even when the view has offsets, but still carries the declared element
    // type.
    if (!has_storage_)
        return ElementSlice(declared_[index].element(), nullptr, 0);
    // Rows turn into elements by the lane count: with first_row_ 2, row_count_ 3 and 4 lanes, the
    // slice starts at element 8 and holds 12.
    const FieldView& field = fields_[index];
    return field.values.subslice(std::size_t{first_row_} * field.lanes,
                                 std::size_t{row_count_} * field.lanes);
}

PrimitiveType EventDataRef::element_type() const noexcept
{
    // A structured view can have a different element type in each field, so there is no single
    // answer; field_type gives the type of one field.
    if (kind_ == EventKind::structured)
        base::fatal_stop(messages::structured_element_type);
    return values_.element_type();
}

std::size_t EventDataRef::arity() const noexcept
{
    if (kind_ == EventKind::atom)
        return 1;
    return has_storage_ ? fields_.size() : declared_.size();
}

std::uint16_t EventDataRef::field_lanes(std::size_t index) const noexcept
{
    if (index >= arity())
        stop_field_index(index, arity());
    if (kind_ == EventKind::atom)
        return lanes_;
    if (has_storage_)
        return fields_[index].lanes;
    return static_cast<std::uint16_t>(declared_[index].lanes());
}

DataType EventDataRef::field_type(std::size_t index) const noexcept
{
    // field_lanes does the range check, so this call has to come before the direct indexing below.
    std::uint16_t lanes = field_lanes(index);
    if (kind_ == EventKind::atom)
        return type_of_field(values_.element_type(), lanes);
    if (has_storage_)
        return type_of_field(fields_[index].values.element_type(), lanes);
    return type_of_field(declared_[index].element(), lanes);
}

// Start and end count from this view's origin and form a half-open range. With origin 100 and
// offsets 105, 110, 119, 120, slicing 10 to 20 looks for 110 up to but not including 120 and keeps
// the two middle events.
EventDataRef EventDataRef::slice_frames(std::size_t start, std::size_t end) const noexcept
{
    // Each bound is clamped first and added in 64 bits, so an open end such as SIZE_MAX saturates
    // instead of wrapping to a low offset.
    std::uint32_t lo = saturate_u32(std::uint64_t{origin_} + std::min<std::uint64_t>(start, UINT32_MAX));
    std::uint32_t hi = saturate_u32(std::uint64_t{origin_} + std::min<std::uint64_t>(end, UINT32_MAX));
    std::size_t i =
        static_cast<std::size_t>(std::lower_bound(offsets_.begin(), offsets_.end(), lo) - offsets_.begin());
    std::size_t j =
        static_cast<std::size_t>(std::lower_bound(offsets_.begin(), offsets_.end(), hi) - offsets_.begin());
    // Happens when end lies before start and events fall between the two. A reversed range with no
    // events between gives i == j and passes as an empty view.
    if (j < i)
        detail::stop_range(i, j, offsets_.size());
    EventDataRef view = *this;
    view.offsets_ = offsets_.subspan(i, j - i);
    // Moving the origin while keeping absolute offsets lets slices nest: the next slice counts its
    // frames from this new start.
    view.origin_ = lo;
    if (kind_ == EventKind::atom)
        view.values_ = values_.subslice(i * lanes_, (j - i) * lanes_);
    else if (has_storage_)
    {
        // Row positions add up across nested slices: a view starting at row 2, sliced from its
        // second event, starts at row 3. The field columns themselves are left alone.
        view.first_row_ = first_row_ + static_cast<std::uint32_t>(i);
        view.row_count_ = static_cast<std::uint32_t>(j - i);
    }
    return view;
}

EventShape EventDataRef::shape() const noexcept
{
    if (kind_ == EventKind::atom)
        return {false, lanes_, capacity_};
    return {true, static_cast<std::uint16_t>(arity()), capacity_};
}

// Copies the envelope, pointers included, so the narrower window appends to the same arrays
// through the same cells. An end beyond the current window is cut to it.
EventEnvelopeMut EventEnvelopeMut::narrowed(std::size_t start, std::size_t end) const noexcept
{
    EventEnvelopeMut window = *this;
    // A start of 2^32 or more is truncated here, but it also exceeds the limit below, so that
    // window has no frames and its origin places no event.
    window.origin = origin + static_cast<std::uint32_t>(start);
    std::size_t limit = std::min<std::size_t>(frames, end);
    // With 512 frames, narrowing to 128 up to 1000 gives limit 512 and 384 frames. A start past
    // the limit gives 0 frames, which makes admit reject each event, where the subtraction would
    // have wrapped.
    window.frames = start > limit ? 0 : static_cast<std::uint32_t>(limit - start);
    return window;
}

// Existing contents are kept: cells is not reset, so events already counted stay live and
// cells.sorted is taken as the caller left it.
base::Result<EventDataMut, EventPayloadError>
EventDataMut::from_parts(std::span<std::uint32_t> offsets, std::span<std::uint32_t> permutation,
                         EventCells& cells, const ElementSliceMut& values, std::uint16_t lanes) noexcept
{
    std::size_t capacity = offsets.size();
    if (lanes == 0)
        return base::fail(EventPayloadError::zero_lanes());
    // Permutation entries are 32-bit event indices, so a larger buffer could not be sorted through
    // them.
    if (capacity > UINT32_MAX)
        return base::fail(EventPayloadError::capacity_exceeds_u32(capacity));
    std::size_t needed = 0;
    if (__builtin_mul_overflow(capacity, std::size_t{lanes}, &needed))
        return base::fail(EventPayloadError::payload_overflow());
    if (values.size() != needed)
        return base::fail(EventPayloadError::payload_length(values.size(), needed));
    if (permutation.size() != capacity)
        return base::fail(EventPayloadError::permutation_length(permutation.size(), capacity));
    if (cells.count > capacity)
        return base::fail(EventPayloadError::count_exceeds_capacity(cells.count, capacity));
    // The first window starts at origin 0 with UINT32_MAX frames, the widest one admit can work
    // with.
    EventEnvelopeMut envelope{offsets.data(), permutation.data(), &cells, capacity, 0, UINT32_MAX};
    return EventDataMut(envelope, values, lanes);
}

EventDataMut EventDataMut::slice_frames(std::size_t start, std::size_t end) const noexcept
{
    // Storage and cells are shared, so an append through one window raises the count seen by the
    // others, and a sort through one reorders the events of all.
    return EventDataMut(envelope_.narrowed(start, end), values_, lanes_);
}

void EventDataMut::stop_push_lanes() const noexcept
{
    base::fatal_stopf(messages::push_scalar_only, static_cast<unsigned>(lanes_));
}

// push_lanes calls this before admit, so a run of the wrong length stops before an event is
// counted without its payload.
void EventDataMut::check_lane_run(std::size_t length) const noexcept
{
    if (length != lanes_)
        base::fatal_stopf(messages::push_lanes_length, length, static_cast<unsigned>(lanes_));
}

// The kind is tested first because element_type stops with its own message on a structured view.
void EventDataMut::extend_from(const EventDataRef& source) const noexcept
{
    if (source.kind() == EventKind::structured)
        base::fatal_stop(messages::extend_kind_mismatch);
    if (source.element_type() != element_type())
    {
        std::string_view dst = data_type::text(element_type());
        std::string_view src = data_type::text(source.element_type());
        base::fatal_stopf(messages::extend_element_type_mismatch, static_cast<int>(dst.size()), dst.data(),
                          static_cast<int>(src.size()), src.data());
    }
    if (source.lanes() != lanes_)
        base::fatal_stopf(messages::extend_width_mismatch, static_cast<unsigned>(source.lanes()),
                          static_cast<unsigned>(lanes_));
    // Bytes per event, and zero for Unit; the copies below are skipped then, while the offsets are
    // still appended.
    std::size_t width = std::size_t{lanes_} * data_type::element_size(element_type());
    const auto* from = static_cast<const std::byte*>(source.values().data());
    std::span<const std::uint32_t> offsets = source.offsets();
    // The whole batch is tried first: if it is accepted, the result is the index of its first
    // event and the payload goes over in one copy. Otherwise the loop below decides event by
    // event.
    EventAppends appends(envelope_);
    if (std::size_t first = appends.admit_all(offsets.data(), offsets.size(), source.origin());
        first != EventEnvelopeMut::rejected)
    {
        if (width != 0 && !offsets.empty())
            std::memcpy(bytes_of(values_) + first * width, from, offsets.size() * width);
        return;
    }
    for (std::size_t i = 0; i < offsets.size(); ++i)
    {
        // An offset below the source's origin wraps far past any window.
        std::uint32_t frame = offsets[i] - source.origin();
        // The destination index differs from i once an event has been refused, so reading uses i
        // and writing uses the admitted index.
        std::size_t index = appends.admit(frame);
        if (index != EventEnvelopeMut::rejected && width != 0)
            std::memcpy(bytes_of(values_) + index * width, from + i * width, width);
    }
}

void EventDataMut::sort_by_envelope() const noexcept
{
    // False means the offsets are already in order, and both columns can stay as they are.
    if (!order_events(envelope_))
        return;
    std::size_t count = envelope_.cells->count;
    std::size_t width = std::size_t{lanes_} * data_type::element_size(element_type());
    std::byte* offsets = reinterpret_cast<std::byte*>(envelope_.offsets);
    // Without payload bytes the offsets are themselves the column to permute. In the other case
    // they ride along, because the walk turns the permutation into the identity and a second walk
    // would move nothing.
    if (width == 0)
        permute_column(envelope_.permutation, count, offsets, sizeof(std::uint32_t));
    else // one walk over the cycles moves each event's payload and offset together
        permute_column(envelope_.permutation, count, bytes_of(values_), width, envelope_.offsets);
    // Set only after offsets and payload have both moved, since as_ref takes this flag as proof of
    // order. An empty buffer marked unsorted is also put right here.
    envelope_.cells->sorted = true;
}

// Covers the live events of the whole buffer, not only those of this window; just the origin comes
// from the window. The view points into the buffer's arrays, so a later sort would rearrange what
// it shows.
EventDataRef EventDataMut::view() const noexcept
{
    std::size_t count = envelope_.cells->count;
    return EventDataRef(std::span<const std::uint32_t>(envelope_.offsets, count),
                        values_.as_const().subslice(0, count * lanes_), lanes_, envelope_.origin,
                        saturate_u32(envelope_.capacity));
}

EventDataRef EventDataMut::as_ref() const noexcept
{
    // Sorting here would move events under views handed out earlier, so an unsorted buffer stops;
    // into_ref is the call that sorts.
    if (!envelope_.cells->sorted)
        base::fatal_stop(messages::as_ref_unsorted);
    return view();
}

EventDataRef EventDataMut::into_ref() const noexcept
{
    // Most buffers were appended in order: their flag alone says so, without a call into the sorter.
    if (!envelope_.cells->sorted)
        sort_by_envelope();
    return view();
}

EventDataRef EventDataMut::slice_frames_as_ref(std::size_t start, std::size_t end) const noexcept
{
    // Frames count from this window's origin: through a window at origin 128, frames 0 to 64
    // select offsets 128 to 191.
    return as_ref().slice_frames(start, end);
}

std::uint16_t EventDataMut::field_lanes(std::size_t index) const noexcept
{
    if (index >= 1)
        stop_field_index(index, 1);
    return lanes_;
}

DataType EventDataMut::field_type(std::size_t index) const noexcept
{
    return type_of_field(element_type(), field_lanes(index));
}

// The buffer keeps a pointer to `payload` rather than a copy, so the payload must outlive the
// buffer and its windows.
base::Result<StructuredEventMut, EventPayloadError>
StructuredEventMut::from_parts(std::span<std::uint32_t> offsets, std::span<std::uint32_t> permutation,
                               EventCells& cells, StructuredPayload& payload) noexcept
{
    std::size_t capacity = offsets.size();
    if (capacity > UINT32_MAX)
        return base::fail(EventPayloadError::capacity_exceeds_u32(capacity));
    if (permutation.size() != capacity)
        return base::fail(EventPayloadError::permutation_length(permutation.size(), capacity));
    // The sort copies the permutation into scratch once per field, so scratch needs the same
    // length and reports a mismatch with the same error kind.
    if (payload.scratch.size() != capacity)
        return base::fail(EventPayloadError::permutation_length(payload.scratch.size(), capacity));
    bool all_single_lane = true;
    for (std::size_t k = 0; k < payload.fields.size(); ++k)
    {
        const FieldRecord& field = payload.fields[k];
        if (field.lanes == 0)
            return base::fail(EventPayloadError::zero_lanes());
        std::size_t needed = 0;
        if (__builtin_mul_overflow(capacity, std::size_t{field.lanes}, &needed))
            return base::fail(EventPayloadError::payload_overflow());
        // k goes into the error so that the message can name the failing field.
        if (field.values.size() != needed)
            return base::fail(EventPayloadError::field_length(k, field.values.size(), needed, field.lanes));
        all_single_lane = all_single_lane && field.lanes == 1;
    }
    // into_ref writes one slot of views per field, so the two tables must match in length.
    if (payload.views.size() != payload.fields.size())
        return base::fail(EventPayloadError::payload_length(payload.views.size(), payload.fields.size()));
    if (cells.count > capacity)
        return base::fail(EventPayloadError::count_exceeds_capacity(cells.count, capacity));
    // Stored only after the checks have passed, so a failed call leaves the payload unchanged.
    // push relies on this flag instead of scanning the fields on each call.
    payload.all_single_lane = all_single_lane;
    EventEnvelopeMut envelope{offsets.data(), permutation.data(), &cells, capacity, 0, UINT32_MAX};
    return StructuredEventMut(envelope, payload);
}

StructuredEventMut StructuredEventMut::slice_frames(std::size_t start, std::size_t end) const noexcept
{
    return StructuredEventMut(envelope_.narrowed(start, end), *payload_);
}

const FieldRecord& StructuredEventMut::field(std::size_t index) const noexcept
{
    if (index >= arity())
        stop_field_index(index, arity());
    return payload_->fields[index];
}

// Length and lane checks come before admit. Element types are compared later, in set_row, where a
// mismatch stops the program.
void StructuredEventMut::push(std::size_t frame, std::span<const data_type::Scalar> row) const noexcept
{
    if (row.size() != arity())
        base::fatal_stopf(messages::push_row_length, row.size(), arity());
    if (!payload_->all_single_lane)
        base::fatal_stop(messages::push_multi_lane_field);
    std::size_t index = envelope_.admit(frame);
    if (index != EventEnvelopeMut::rejected)
        set_row(index, row);
}

void StructuredEventMut::push_row(std::size_t frame, std::span<const ElementSlice> row) const noexcept
{
    if (row.size() != arity())
        base::fatal_stopf(messages::push_row_length, row.size(), arity());
    // The whole row is checked before the event is admitted, so a bad row leaves no half-written event.
    for (std::size_t k = 0; k < row.size(); ++k)
    {
        const FieldRecord& record = payload_->fields[k];
        if (row[k].element_type() != record.values.element_type())
            base::fatal_stop(messages::field_element_type_mismatch);
        if (row[k].size() != record.lanes)
            base::fatal_stopf(messages::push_row_field_length, k, static_cast<unsigned>(record.lanes),
                              row[k].size());
    }
    std::size_t index = envelope_.admit(frame);
    if (index == EventEnvelopeMut::rejected)
        return;
    for (std::size_t k = 0; k < row.size(); ++k)
    {
        const FieldRecord& record = payload_->fields[k];
        // Bytes per event in this field: 3 lanes of 4 bytes make 12, so event 5 starts at byte 60
        // of the column.
        std::size_t width = record.lanes * data_type::element_size(record.values.element_type());
        if (width != 0)
            std::memcpy(bytes_of(record.values) + index * width, row[k].data(), width);
    }
}

void StructuredEventMut::set_row(std::size_t index, std::span<const data_type::Scalar> row) const noexcept
{
    // A short row leaves the remaining fields as they were, and surplus scalars are ignored. push
    // has already required equal lengths, so this matters to direct callers.
    std::size_t fields = std::min(arity(), row.size());
    for (std::size_t k = 0; k < fields; ++k)
    {
        const FieldRecord& record = payload_->fields[k];
        PrimitiveType element = record.values.element_type();
        if (row[k].element_type() != element)
            base::fatal_stop(messages::field_element_type_mismatch);
        // Only the first lane of the event is written, which fills the field when it has one lane.
        // The bound below is the column's storage, not the live count.
        std::size_t position = index * record.lanes;
        if (position >= record.values.size())
            detail::stop_index(position, record.values.size());
        store_scalar(bytes_of(record.values) + position * data_type::element_size(element), row[k]);
    }
}

void StructuredEventMut::extend_from(const EventDataRef& source) const noexcept
{
    if (source.kind() == EventKind::atom)
        base::fatal_stop(messages::extend_kind_mismatch);
    if (source.arity() != arity())
        base::fatal_stopf(messages::extend_arity_mismatch, source.arity(), arity());
    for (std::size_t k = 0; k < arity(); ++k)
        if (source.field_lanes(k) != payload_->fields[k].lanes)
            base::fatal_stopf(messages::extend_field_width_mismatch, k,
                              static_cast<unsigned>(source.field_lanes(k)),
                              static_cast<unsigned>(payload_->fields[k].lanes));
    // The count before appending is also the row where the first accepted payload belongs.
    std::size_t before = envelope_.cells->count;
    std::span<const std::uint32_t> offsets = source.offsets();
    bool whole = true;
    {
        // The inner scope ends the life of `appends` before the count is read again; keep that
        // read after the closing brace.
        EventAppends appends(envelope_);
        if (appends.admit_all(offsets.data(), offsets.size(), source.origin()) == EventEnvelopeMut::rejected)
        {
            whole = false;
            for (std::uint32_t offset : offsets)
                appends.admit(static_cast<std::uint32_t>(offset - source.origin()));
        }
    }
    // Working from the difference in count covers both paths, including a batch of which only some
    // events were accepted.
    std::size_t accepted = envelope_.cells->count - before;
    if (accepted == 0)
        return;
    // A source without storage passes as long as none of its events were accepted; one accepted
    // event would have no payload row to copy.
    if (!source.has_storage())
        base::fatal_stopf(messages::declared_events_out_of_range, accepted);
    // The accepted events are the first `accepted` source events inside the window: the window test is the
    // same as above and only a full buffer refuses the rest.
    for (std::size_t k = 0; k < arity(); ++k)
    {
        const FieldRecord& record = payload_->fields[k];
        ElementSlice from = source.field_values(k);
        if (from.element_type() != record.values.element_type())
            base::fatal_stop(messages::field_element_type_mismatch);
        std::size_t width = record.lanes * data_type::element_size(record.values.element_type());
        if (width == 0)
            continue;
        if (whole) // every source row, in one piece
        {
            // field_values has already applied the source's first row, so its data starts at the
            // row of offsets[0].
            std::memcpy(bytes_of(record.values) + before * width, from.data(), accepted * width);
            continue;
        }
        std::size_t written = 0;
        // Replays the window test to find the accepted rows. With source origin 100, offsets 90,
        // 110, 120, 200, a window of 64 frames and before = 3, frame 90 - 100 wraps and is
        // skipped, rows 1 and 2 go to rows 3 and 4, and frame 100 is outside. The `written` bound
        // ends the loop early when the buffer filled up.
        for (std::size_t i = 0; i < offsets.size() && written < accepted; ++i)
        {
            std::uint32_t frame = offsets[i] - source.origin();
            if (frame >= envelope_.frames)
                continue;
            std::memcpy(bytes_of(record.values) + (before + written) * width,
                        static_cast<const std::byte*>(from.data()) + i * width, width);
            ++written;
        }
    }
}

void StructuredEventMut::sort_by_envelope() const noexcept
{
    if (!order_events(envelope_))
        return;
    std::size_t count = envelope_.cells->count;
    // Each field is its own column; every column walks a fresh copy of the permutation.
    for (const FieldRecord& record : payload_->fields)
    {
        std::size_t width = record.lanes * data_type::element_size(record.values.element_type());
        // permute leaves its permutation as the identity, so walking the original here would leave
        // the later fields and the offsets unmoved.
        std::copy_n(envelope_.permutation, count, payload_->scratch.data());
        permute_column(payload_->scratch.data(), count, bytes_of(record.values), width);
    }
    // The offsets go last and can use up the original permutation, as no column needs it
    // afterwards.
    permute_column(envelope_.permutation, count, reinterpret_cast<std::byte*>(envelope_.offsets),
                   sizeof(std::uint32_t));
    envelope_.cells->sorted = true;
}

EventDataRef StructuredEventMut::into_ref() const noexcept
{
    sort_by_envelope();
    std::size_t count = envelope_.cells->count;
    for (std::size_t k = 0; k < arity(); ++k)
    {
        const FieldRecord& record = payload_->fields[k];
        // The public constructor does not check lanes, so a buffer made without from_parts is
        // tested here before its fields are sealed.
        if (record.lanes == 0)
            EventPayloadError::zero_lanes().stop();
        // These slots belong to the payload shared by the windows, and sealed views point at them.
        // Sealing again overwrites them under earlier views too.
        payload_->views[k] = {record.values.as_const().subslice(0, count * record.lanes), record.lanes};
    }
    EventDataRef view;
    view.kind_ = EventKind::structured;
    view.offsets_ = std::span<const std::uint32_t>(envelope_.offsets, count);
    view.has_storage_ = true;
    view.fields_ = payload_->views;
    // The field views above start at row 0 and cover `count` rows, so the row window starts out as
    // the whole view; slice_frames narrows it later.
    view.first_row_ = 0;
    view.row_count_ = static_cast<std::uint32_t>(count);
    view.origin_ = envelope_.origin;
    view.capacity_ = saturate_u32(envelope_.capacity);
    return view;
}

std::uint16_t StructuredEventMut::field_lanes(std::size_t index) const noexcept
{
    return field(index).lanes;
}

DataType StructuredEventMut::field_type(std::size_t index) const noexcept
{
    // field does the range check, so a bad index stops before the record is read.
    const FieldRecord& record = field(index);
    return type_of_field(record.values.element_type(), record.lanes);
}

} // namespace tarnel::run::io
