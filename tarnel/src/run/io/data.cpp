// Dense port views: slicing, channels, fills and copies of uniform and stream data. Audio thread: every
// function here; nothing allocates, and typed loops are compiled once per element type.

#include "tarnel/src/run/io/data.h"

#include "base/src/stop.h"

#include <algorithm>
#include <cstring>

namespace tarnel::run::io
{

namespace
{

// Data of exactly one channel gets a text that names the calling method; otherwise the text gives
// the index and the channel count.
[[noreturn]] void stop_channel_index(std::size_t index, std::size_t channels, const char* method) noexcept
{
    if (channels == 1)
        base::fatal_stopf(messages::one_channel_block, method, index);
    base::fatal_stopf(messages::channel_index_out_of_range, index, channels);
}

// Where frames start..end of stream data lie in its backing.
struct StreamCut
{
    // Both numbers count elements, not bytes: where the cut begins, and how many elements it spans
    // from its first to its last.
    std::size_t position;
    std::size_t count;
    StreamDataShape shape;
};

// Only the frame count of the shape changes; the strides stay, so the cut is found by moving the
// start of the backing. Interleaved stereo of 8 frames cut to 2..5 has frame stride 2: position 2
// × 2 = 4, and 3 frames span 1 + 4 + 1 = 6 elements, 4 to 9.
StreamCut cut_stream(const StreamDataShape& shape, std::size_t start, std::size_t end) noexcept
{
    if (start > shape.frames || end > shape.frames)
        base::fatal_stopf(messages::frame_range_out_of_range, start, end, shape.frames);
    if (end < start)
        base::fatal_stopf(messages::frame_range_reversed, start, end);
    StreamDataShape cut = shape;
    cut.frames = end - start;
    // An empty cut begins at 0 because start × frame_stride may lie past the backing: one channel
    // at frame stride 2 over 8 frames spans 15 elements, yet frame 8 would begin at 16.
    if (start == end || shape.channels == 0)
        return {0, 0, cut};
    std::size_t position = 0;
    std::size_t count = 0;
    if (!detail::span_of(cut, count))
        count = cut.checked_span(); // stops

    // A position that overflows has no value to report, so SIZE_MAX takes its place in the stop.
    if (__builtin_mul_overflow(start, shape.frame_stride, &position))
        detail::stop_range(SIZE_MAX, SIZE_MAX, 0);
    return {position, count, cut};
}

// Sets n elements from `out`. A value whose bytes are all equal (zero above all) is one memset; any other is
// written in groups of eight, so that the compiler can use vector stores.
template <class T> void fill_run(T* out, std::size_t n, T value) noexcept
{
    // The test is on the stored bytes, not on the value: 0.0f and an int32 of -1 qualify, 1.0f
    // does not, and -0.0f keeps its sign because its bytes differ from each other.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    bool repeated_byte =
        std::all_of(bytes, bytes + sizeof(T), [&](unsigned char b) { return b == bytes[0]; });
    if (repeated_byte)
    {
        // An empty run may come with a null pointer, which memset must not get even for zero
        // bytes.
        if (n != 0)
            std::memset(out, bytes[0], n * sizeof(T));
        return;
    }
    // For n = 19 the groups write elements 0 to 15 and the loop after them 16 to 18.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = value;
    for (; i < n; ++i)
        out[i] = value;
}

// True when one block copy of the whole backing does the work of the frame loops. A stride along
// which there is at most one step is not compared, as it places nothing. The product test keeps
// out views with gaps, whose skipped elements a block copy would overwrite: one channel of 8
// frames at stride 2 has 8 elements in a backing of 15.
bool is_same_layout(const StreamDataShape& to, std::size_t backing, const StreamDataShape& from) noexcept
{
    std::size_t total = 0;
    return from.channels == to.channels && from.frames == to.frames &&
           (from.channel_stride == to.channel_stride || to.channels <= 1) &&
           (from.frame_stride == to.frame_stride || to.frames <= 1) &&
           !__builtin_mul_overflow(std::size_t{to.channels}, to.frames, &total) && total == backing;
}

// Judged by the size of the source backing, not by its strides: with a single element stored, each
// position can only show that one.
bool is_broadcast(const StreamDataShape& to, std::size_t source_backing, const StreamDataShape& from) noexcept
{
    return source_backing == 1 && from.channels == to.channels && from.frames == to.frames;
}

} // namespace

std::optional<std::size_t> StreamDataShape::span() const noexcept
{
    std::size_t total = 0;
    if (!detail::span_of(*this, total))
        return std::nullopt;
    return total;
}

std::size_t StreamDataShape::checked_span() const noexcept
{
    std::optional<std::size_t> elements = span();
    if (!elements)
        base::fatal_stop(messages::shape_span_overflow);
    return *elements;
}

namespace detail
{

// Uniform data stores one element per channel, so the channel index is the offset and the channel
// has a single frame.
ChannelPlace locate_uniform_channel(std::size_t count, std::size_t index) noexcept
{
    if (index >= count)
        stop_index(index, count);
    return {index, 1, 1};
}

// Reached from locate_stream_channel when its one combined test fails. The same conditions are
// taken here one at a time, to tell the valid rare cases (no frames, frame stride 0) from the
// faults and to give each fault its own stop.
ChannelPlace place_stream_channel(std::size_t backing, const StreamDataShape& shape, std::size_t index,
                                  const char* method, ChannelAccess access) noexcept
{
    if (index >= shape.channels)
        stop_channel_index(index, shape.channels, method);
    // Without frames no element is ever touched, so the place is offset 0 and the channel's offset
    // is not checked against the backing.
    if (shape.frames == 0)
        return {0, 0, shape.frame_stride};
    std::size_t offset = 0;
    if (__builtin_mul_overflow(index, shape.channel_stride, &offset))
        stop_range(SIZE_MAX, SIZE_MAX, backing);
    if (shape.frame_stride > 0)
    {
        // Must come before the next test, where backing - offset would wrap around. An offset
        // equal to the backing passes here and stops there, since last >= 0 always holds.
        if (offset > backing)
            stop_range(offset, backing, backing);
        std::size_t last = 0;
        // Four frames at stride 2 put the last one 6 elements after the first. Channel 1 at offset
        // 1 then fits a backing of 8 (6 < 7) but not one of 7 (6 >= 6).
        if (__builtin_mul_overflow(shape.frames - 1, shape.frame_stride, &last) || last >= backing - offset)
            base::fatal_stop(messages::channel_past_backing);
        return {offset, shape.frames, shape.frame_stride};
    }
    // With frame stride 0 all frames share one element. That is fine for reading, but a writer
    // would overwrite its own earlier frames, so writing is allowed only when there is a single
    // frame.
    if (access == ChannelAccess::write && shape.frames != 1)
        base::fatal_stop(messages::channel_stride_zero);
    if (offset >= backing)
        stop_index(offset, backing);
    return {offset, shape.frames, 0};
}

} // namespace detail

// A one-frame source is handled before the frame counts are compared, which is what lets uniform
// data fill a channel of another length.
template <class T> void ChannelMut<T>::fill_from(const ChannelRef<T>& source) const noexcept
{
    if (source.frames() == 1)
    {
        T value = source[0];
        if (stride_ == 1)
            fill_run(first_, frames_, value);
        else
            for (std::size_t f = 0; f < frames_; ++f)
                first_[f * stride_] = value;
        return;
    }
    if (source.frames() != frames_)
        base::fatal_stopf(messages::fill_from_frames_mismatch, source.frames(), frames_);
    // Both sides are contiguous, so the frames move as one block; memmove allows the two ranges to
    // overlap.
    if (stride_ == 1 && source.stride() == 1)
    {
        if (frames_ != 0)
            std::memmove(first_, source.data(), frames_ * sizeof(T));
        return;
    }
    for (std::size_t f = 0; f < frames_; ++f)
        first_[f * stride_] = source[f];
}

template <class T> void StreamDataMut<T>::fill(T value) const noexcept
{
    std::size_t total = 0;
    // When channels × frames equals the backing size the view has no gaps, and the order of its
    // elements does not matter since all get the same value. Otherwise each channel is filled
    // alone and the elements between are left untouched.
    if (!__builtin_mul_overflow(std::size_t{shape.channels}, shape.frames, &total) && total == values.size())
    {
        fill_run(values.data(), values.size(), value);
        return;
    }
    if (shape.frames == 0)
        return;
    for (std::size_t c = 0; c < shape.channels; ++c)
    {
        // Read access lets a view with frame stride 0 through: every frame then writes the same
        // value to the same element, which does no harm.
        detail::ChannelPlace place =
            detail::locate_stream_channel(values.size(), shape, c, "fill", detail::ChannelAccess::read);
        T* first = values.data() + place.offset;
        if (place.stride == 1)
            fill_run(first, place.frames, value);
        else
            for (std::size_t f = 0; f < place.frames; ++f)
                first[f * place.stride] = value;
    }
}

template <class T> void StreamDataMut<T>::copy_from(const StreamDataRef<T>& source) const noexcept
{
    const StreamDataShape& from = source.shape;
    // Comes before the layout test because the source holds one element however many its shape
    // shows, so there is no block to copy.
    if (is_broadcast(shape, source.values.size(), from))
    {
        fill(source.values[0]);
        return;
    }
    if (is_same_layout(shape, values.size(), from))
    {
        // is_same_layout measured only the destination's backing; the source's must have the same
        // size before its bytes are read as one block.
        if (source.values.size() != values.size())
            base::fatal_stopf(messages::copy_length_mismatch, values.size(), source.values.size());
        if (!values.empty())
            std::memmove(values.data(), source.values.data(), values.size_bytes());
        return;
    }
    // A source of 2 channels and 8 frames copied into 1 channel of 4 frames gives channel 0,
    // frames 0 to 3.
    std::size_t channels = std::min(from.channels, shape.channels);
    std::size_t frames = std::min(from.frames, shape.frames);
    for (std::size_t c = 0; c < channels; ++c)
    {
        // Each channel is located over all frames of its own view, not just the common ones, so
        // one that runs past its backing stops even when fewer frames are copied.
        detail::ChannelPlace src = detail::locate_stream_channel(source.values.size(), from, c, "copy_from",
                                                                 detail::ChannelAccess::read);
        detail::ChannelPlace dst =
            detail::locate_stream_channel(values.size(), shape, c, "copy_from", detail::ChannelAccess::read);
        if (frames == 0)
            continue;
        const T* in = source.values.data() + src.offset;
        T* out = values.data() + dst.offset;
        if (src.stride == 1 && dst.stride == 1)
            std::memmove(out, in, frames * sizeof(T));
        else
            for (std::size_t f = 0; f < frames; ++f)
                out[f * dst.stride] = in[f * src.stride];
    }
}

void UntypedStreamMut::copy_from(const UntypedStreamRef& source) const noexcept
{
    // Equal types are settled first, so the one element size below holds for both sides.
    detail::check_copy_types(values.element_type(), source.values.element_type());
    std::size_t size = data_type::element_size(values.element_type());
    // The whole-backing copy needs no element type: it moves bytes.
    if (size != 0 && !is_broadcast(shape, source.values.size(), source.shape) &&
        is_same_layout(shape, values.size(), source.shape))
    {
        if (source.values.size() != values.size())
            base::fatal_stopf(messages::copy_length_mismatch, values.size(), source.values.size());
        if (!values.empty())
            std::memmove(values.data(), source.values.data(), values.size() * size);
        return;
    }
    data_type::dispatch_element_type(values.element_type(),
                                     [&](auto tag)
                                     {
                                         using T = typename decltype(tag)::type;
                                         // Unit stream data stores nothing to copy.
                                         if constexpr (detail::is_dense_element_v<T>)
                                             StreamDataMut<T>{values.typed<T>(), shape}.copy_from(
                                                 {source.values.typed<T>(), source.shape});
                                     });
}

// Relies on element_type() having ruled out uniform and stream data: events() is dereferenced
// without a test.
data_type::DataType DataRef::event_element_type() const noexcept
{
    return data_type::DataType::primitive(events()->element_type());
}

// Uniform data must not get here, as whatever is not a stream is taken for events. slice_frames()
// ensures this, because covers_frames() is true for uniform data.
DataRef DataRef::cut_frames(std::size_t start, std::size_t end) const noexcept
{
    if (const auto* stream = stream_data())
    {
        StreamCut cut = cut_stream(stream->shape, start, end);
        return DataRef::stream(stream->values.subslice(cut.position, cut.count), cut.shape);
    }
    return DataRef::event(events()->slice_frames(start, end));
}

// The strides of a stream are passed on as they are, not turned into the interleaved form.
DataShape DataRef::shape() const noexcept
{
    if (const auto* uniform = uniform_values())
        return DataShape::uniform(static_cast<std::uint16_t>(uniform->size()));
    if (const auto* stream = stream_data())
        return DataShape::stream(stream->shape);
    return DataShape::event(events()->shape());
}

std::size_t DataRef::channel_count() const noexcept
{
    if (const auto* uniform = uniform_values())
        return uniform->size();
    // Event views are stopped in iter_channels() before this is called, so what is not uniform is
    // a stream.
    return stream_data()->shape.channels;
}

std::size_t DataRef::arity() const noexcept
{
    if (events() == nullptr)
        base::fatal_stop(messages::arity_of_dense);
    return events()->arity();
}

std::uint16_t DataRef::field_lanes(std::size_t index) const noexcept
{
    if (events() == nullptr)
        base::fatal_stop(messages::lanes_of_dense);
    return events()->field_lanes(index);
}

data_type::DataType DataRef::field_type(std::size_t index) const noexcept
{
    if (events() == nullptr)
        base::fatal_stop(messages::field_of_dense);
    return events()->field_type(index);
}

data_type::DataType DataMut::event_element_type() const noexcept
{
    if (const auto* atom = events())
        return data_type::DataType::primitive(atom->element_type());
    // With dense data already handled by element_type() and atom buffers above, this is the
    // structured buffer, which has no single element type to give.
    base::fatal_stop(messages::structured_element_type);
}

DataMut DataMut::cut_frames(std::size_t start, std::size_t end) const noexcept
{
    if (const auto* stream = stream_data())
    {
        StreamCut cut = cut_stream(stream->shape, start, end);
        return DataMut::stream(stream->values.subslice(cut.position, cut.count), cut.shape);
    }
    if (const auto* atom = events())
        return DataMut::event(atom->slice_frames(start, end));
    // Only a structured buffer is left here, since slice_frames() returns uniform data unchanged
    // without calling this.
    return DataMut::event(structured_events()->slice_frames(start, end));
}

DataRef DataMut::slice_frames_as_ref(std::size_t start, std::size_t end) const noexcept
{
    if (const auto* atom = events())
        return DataRef::event(atom->slice_frames_as_ref(start, end));
    // Tested before the cut so that the stop has its own text; otherwise as_ref() below would stop
    // with a different one.
    if (structured_events() != nullptr)
        base::fatal_stop(messages::structured_slice_as_ref);
    return slice_frames(start, end).as_ref();
}

DataRef DataMut::as_ref() const noexcept
{
    if (const auto* uniform = uniform_values())
        return DataRef::uniform(uniform->as_const());
    if (const auto* stream = stream_data())
        return DataRef::stream(stream->values.as_const(), stream->shape);
    if (const auto* atom = events())
        return DataRef::event(atom->as_ref());
    // Sealing writes the field-view table, so only into_ref may make a structured view.
    base::fatal_stop(messages::structured_as_ref);
}

DataRef DataMut::into_ref() const noexcept
{
    if (const auto* atom = events())
        return DataRef::event(atom->into_ref());
    if (const auto* structured = structured_events())
        return DataRef::event(structured->into_ref());
    // Uniform and stream data have nothing to seal, and both event kinds have returned, so the
    // structured stop in as_ref() cannot be met from here.
    return as_ref();
}

void DataMut::extend_from(const DataRef& source) const noexcept
{
    const EventDataRef* from = source.events();
    // timing() gives event for atom and structured buffers alike, so once this passes a buffer
    // that is not an atom must be structured, and the dereference below holds.
    if (from == nullptr || timing() != data_type::Timing::event)
        base::fatal_stop(messages::extend_dense);
    if (const auto* atom = events())
        atom->extend_from(*from);
    else
        structured_events()->extend_from(*from);
}

std::size_t DataMut::arity() const noexcept
{
    if (const auto* atom = events())
        return atom->arity();
    if (const auto* structured = structured_events())
        return structured->arity();
    // Only uniform and stream data come this far, and they have no event fields.
    base::fatal_stop(messages::arity_of_dense);
}

std::uint16_t DataMut::field_lanes(std::size_t index) const noexcept
{
    if (const auto* atom = events())
        return atom->field_lanes(index);
    if (const auto* structured = structured_events())
        return structured->field_lanes(index);
    base::fatal_stop(messages::lanes_of_dense);
}

data_type::DataType DataMut::field_type(std::size_t index) const noexcept
{
    if (const auto* atom = events())
        return atom->field_type(index);
    if (const auto* structured = structured_events())
        return structured->field_type(index);
    base::fatal_stop(messages::field_of_dense);
}

// These match the extern template lines in data.h, which keep other files from compiling the
// bodies themselves. A new element type needs a line in both lists for each template, or its uses
// will not link.
template class ChannelMut<bool>;
template class ChannelMut<std::int32_t>;
template class ChannelMut<std::int64_t>;
template class ChannelMut<float>;
template class ChannelMut<double>;
template struct StreamDataMut<bool>;
template struct StreamDataMut<std::int32_t>;
template struct StreamDataMut<std::int64_t>;
template struct StreamDataMut<float>;
template struct StreamDataMut<double>;

} // namespace tarnel::run::io
