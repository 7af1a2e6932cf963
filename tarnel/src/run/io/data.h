#pragma once
// The views through which operators read (DataRef) and write (DataMut) one block of port data, and the typed
// forms of dense data. Audio thread: every operation; views own nothing and borrow host, constant or arena
// buffers.

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/run/io/element_slice.h"
#include "tarnel/src/run/io/event.h"
#include "tarnel/src/run/io/messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

namespace tarnel::run::io
{

// How the frames and channels of stream data lie in a backing slice: element (frame f, channel c) lies at
// f × frame_stride + c × channel_stride. A frame stride of 0 shows one element on every frame (a broadcast).
struct StreamDataShape
{
    std::size_t channel_stride = 0;
    std::size_t frames = 0;
    std::size_t frame_stride = 0;
    std::uint16_t channels = 0;

    // The form the allocator makes and the runner's inputs have.
    static constexpr StreamDataShape interleaved(std::uint16_t channels, std::size_t frames) noexcept
    {
        return {1, frames, channels, channels};
    }

    // Elements from the first to the last one the shape reaches: 0 without frames or channels; nothing when
    // the count overflows the machine word.
    std::optional<std::size_t> span() const noexcept;
    // Audio thread. As span(), stopping with "shape spans more than usize::MAX elements" on overflow.
    std::size_t checked_span() const noexcept;

    friend constexpr bool operator==(const StreamDataShape&, const StreamDataShape&) noexcept = default;
};

// One channel of dense data: frame f is the element at first + f × stride. A uniform channel has one frame.
template <class T> class ChannelRef
{
public:
    constexpr ChannelRef() noexcept = default;
    constexpr ChannelRef(const T* first, std::size_t frames, std::size_t stride) noexcept
        : first_(first), frames_(frames), stride_(stride)
    {
    }

    constexpr const T* data() const noexcept { return first_; }
    constexpr std::size_t frames() const noexcept { return frames_; }
    constexpr std::size_t stride() const noexcept { return stride_; }
    // Unchecked, for per-frame loops: the caller keeps frame below frames().
    constexpr const T& operator[](std::size_t frame) const noexcept { return first_[frame * stride_]; }

private:
    const T* first_ = nullptr;
    std::size_t frames_ = 0;
    std::size_t stride_ = 1;
};

template <class T> class ChannelMut
{
public:
    constexpr ChannelMut() noexcept = default;
    constexpr ChannelMut(T* first, std::size_t frames, std::size_t stride) noexcept
        : first_(first), frames_(frames), stride_(stride)
    {
    }

    constexpr T* data() const noexcept { return first_; }
    constexpr std::size_t frames() const noexcept { return frames_; }
    constexpr std::size_t stride() const noexcept { return stride_; }
    constexpr T& operator[](std::size_t frame) const noexcept { return first_[frame * stride_]; }
    constexpr ChannelRef<T> as_ref() const noexcept { return {first_, frames_, stride_}; }

    // Audio thread. Takes the source's elements frame by frame, or its one element on every frame; another
    // frame count stops the program.
    void fill_from(const ChannelRef<T>& source) const noexcept;

private:
    T* first_ = nullptr;
    std::size_t frames_ = 0;
    std::size_t stride_ = 1;
};

// Typed stream data.
template <class T> struct StreamDataRef
{
    std::span<const T> values;
    StreamDataShape shape;
};

template <class T> struct StreamDataMut
{
    std::span<T> values;
    StreamDataShape shape;

    StreamDataRef<T> as_ref() const noexcept { return {values, shape}; }
    // Audio thread. Every element the view reaches becomes `value`; one pass when the view covers its
    // whole backing.
    void fill(T value) const noexcept;
    // Audio thread. Copies the source: a one-element source of the same extent is broadcast, an equal layout
    // is one block copy, otherwise the common channels and frames are copied and the rest is left alone.
    void copy_from(const StreamDataRef<T>& source) const noexcept;
};

// The dense view of typed data: typed uniform values or typed stream data.
template <class T> using Piecewise = std::variant<std::span<const T>, StreamDataRef<T>>;
template <class T> using PiecewiseMut = std::variant<std::span<T>, StreamDataMut<T>>;

// Stream data whose element type is carried rather than named.
struct UntypedStreamRef
{
    ElementSlice values;
    StreamDataShape shape;
};

struct UntypedStreamMut
{
    ElementSliceMut values;
    StreamDataShape shape;

    UntypedStreamRef as_ref() const noexcept { return {values.as_const(), shape}; }
    // Audio thread. Dispatches once on the element type, then copies as StreamDataMut::copy_from; stops with
    // "copy_from element type mismatch: dst T, src U" when the types differ.
    void copy_from(const UntypedStreamRef& source) const noexcept;
};

// What a buffer needs to match a view: the channel count of uniform data, a stream shape or an event shape.
class DataShape
{
public:
    static constexpr DataShape uniform(std::uint16_t channels) noexcept { return DataShape(channels); }
    static constexpr DataShape stream(const StreamDataShape& shape) noexcept { return DataShape(shape); }
    static constexpr DataShape event(const EventShape& shape) noexcept { return DataShape(shape); }

    constexpr data_type::Timing timing() const noexcept
    {
        return static_cast<data_type::Timing>(shape_.index());
    }
    // Nothing for a shape of another timing.
    constexpr const std::uint16_t* uniform_channels() const noexcept
    {
        return std::get_if<std::uint16_t>(&shape_);
    }
    constexpr const StreamDataShape* stream_shape() const noexcept
    {
        return std::get_if<StreamDataShape>(&shape_);
    }
    constexpr const EventShape* event_shape() const noexcept { return std::get_if<EventShape>(&shape_); }

    friend constexpr bool operator==(const DataShape&, const DataShape&) noexcept = default;

private:
    template <class S> constexpr explicit DataShape(S shape) noexcept : shape_(shape) {}
    std::variant<std::uint16_t, StreamDataShape, EventShape> shape_;
};

namespace detail
{
// Where a channel lies in its backing, in elements.
struct ChannelPlace
{
    std::size_t offset;
    std::size_t frames;
    std::size_t stride;
};

enum class ChannelAccess : std::uint8_t
{
    read,
    write, // a writable channel never aliases one element over several frames
};

ChannelPlace locate_uniform_channel(std::size_t count, std::size_t index) noexcept;
// Every case of locate_stream_channel, the stops included.
ChannelPlace place_stream_channel(std::size_t backing, const StreamDataShape& shape, std::size_t index,
                                  const char* method, ChannelAccess access) noexcept;

// Channel `index` of stream data in a backing of `backing` elements; an index past the channels, a channel
// past the backing and a written broadcast stop. A channel of frames inside its backing is placed here,
// inline, since kernels ask on every block.
inline ChannelPlace locate_stream_channel(std::size_t backing, const StreamDataShape& shape,
                                          std::size_t index, const char* method,
                                          ChannelAccess access) noexcept
{
    std::size_t offset = 0;
    std::size_t last = 0;
    if (index < shape.channels && shape.frames != 0 && shape.frame_stride > 0 &&
        !__builtin_mul_overflow(index, shape.channel_stride, &offset) && offset <= backing &&
        !__builtin_mul_overflow(shape.frames - 1, shape.frame_stride, &last) && last < backing - offset)
        [[likely]]
        return {offset, shape.frames, shape.frame_stride};
    return place_stream_channel(backing, shape, index, method, access);
}

inline ChannelPlace locate_first_stream_channel(std::size_t backing, const StreamDataShape& shape) noexcept
{
    return locate_stream_channel(backing, shape, 0, "into_channel", ChannelAccess::write);
}

// StreamDataShape::span as a flag and a count: false when the count overflows.
inline bool span_of(const StreamDataShape& shape, std::size_t& total) noexcept
{
    if (shape.frames == 0 || shape.channels == 0)
    {
        total = 0;
        return true;
    }
    std::size_t across = 0;
    std::size_t along = 0;
    return !(__builtin_mul_overflow(shape.channel_stride, std::size_t{shape.channels} - 1, &across) ||
             __builtin_mul_overflow(shape.frame_stride, shape.frames - 1, &along) ||
             __builtin_add_overflow(across, along, &total) ||
             __builtin_add_overflow(total, std::size_t{1}, &total));
}

// Whether cutting frames start..end would give the view back unchanged: the whole range of a backing that
// holds exactly the shape's span. Kernels cut every view to the range the run machine already sized it to,
// so this skips the common case of the cut.
inline bool is_whole_extent(const StreamDataShape& shape, std::size_t backing, std::size_t start,
                            std::size_t end) noexcept
{
    if (start != 0 || end != shape.frames)
        return false;
    std::size_t span = 0;
    return span_of(shape, span) && span == backing;
}

// The channels of a view, one per index; `Source::channel(index)` makes each (checked per channel, never per
// element).
template <class Source> class ChannelRange
{
public:
    class iterator
    {
    public:
        auto operator*() const noexcept { return range_->source_.channel(index_); }
        iterator& operator++() noexcept { return ++index_, *this; }
        bool operator==(const iterator& other) const noexcept { return index_ == other.index_; }

    private:
        friend class ChannelRange;
        iterator(const ChannelRange* range, std::size_t index) noexcept : range_(range), index_(index) {}
        const ChannelRange* range_;
        std::size_t index_;
    };

    ChannelRange(const Source& source, std::size_t count) noexcept : source_(source), count_(count) {}
    iterator begin() const noexcept { return {this, 0}; }
    iterator end() const noexcept { return {this, count_}; }
    std::size_t size() const noexcept { return count_; }

private:
    Source source_;
    std::size_t count_;
};

template <class T> struct RefChannels;
template <class T> struct MutChannels;
} // namespace detail

// The read-only view of one port's data for a block.
class DataRef
{
public:
    constexpr DataRef() noexcept = default;
    static constexpr DataRef uniform(const ElementSlice& values) noexcept { return DataRef(values); }
    static constexpr DataRef stream(const ElementSlice& values, const StreamDataShape& shape) noexcept
    {
        return DataRef(UntypedStreamRef{values, shape});
    }
    static constexpr DataRef event(const EventDataRef& events) noexcept { return DataRef(events); }

    constexpr data_type::Timing timing() const noexcept
    {
        return static_cast<data_type::Timing>(data_.index());
    }
    // The data of one timing, or nothing when the view has another.
    constexpr const ElementSlice* uniform_values() const noexcept
    {
        return std::get_if<ElementSlice>(&data_);
    }
    constexpr const UntypedStreamRef* stream_data() const noexcept
    {
        return std::get_if<UntypedStreamRef>(&data_);
    }
    constexpr const EventDataRef* events() const noexcept { return std::get_if<EventDataRef>(&data_); }

    // Audio thread. The element type as a primitive data type.
    data_type::DataType element_type() const noexcept
    {
        if (const auto* uniform = uniform_values())
            return data_type::DataType::primitive(uniform->element_type());
        if (const auto* stream = stream_data())
            return data_type::DataType::primitive(stream->values.element_type());
        return event_element_type();
    }
    // Audio thread. Frames start to end: stream data narrowed, events outside left out, uniform data
    // unchanged.
    DataRef slice_frames(std::size_t start, std::size_t end) const noexcept
    {
        if (covers_frames(start, end))
            return *this;
        return cut_frames(start, end);
    }
    // Audio thread. Whether slice_frames(start, end) gives this view back unchanged: uniform data (a uniform
    // value holds for every frame of the block), or stream data cut to its whole extent. A kernel may then
    // read the view in place.
    bool covers_frames(std::size_t start, std::size_t end) const noexcept
    {
        if (uniform_values() != nullptr)
            return true;
        const auto* stream = stream_data();
        return stream != nullptr && detail::is_whole_extent(stream->shape, stream->values.size(), start, end);
    }
    // Audio thread. The shape a matching buffer is allocated with.
    DataShape shape() const noexcept;
    // Audio thread. Event fields: their count, lanes and type; dense data stops.
    std::size_t arity() const noexcept;
    std::uint16_t field_lanes(std::size_t index) const noexcept;
    data_type::DataType field_type(std::size_t index) const noexcept;

    // Audio thread. Typed uniform values or typed stream data of T.
    template <class T>
    requires detail::is_dense_element_v<T> Piecewise<T> as_piecewise()
    const noexcept
    {
        if (events() != nullptr)
            detail::stop(messages::piecewise_of_event);
        if (const auto* uniform = uniform_values())
            return uniform->typed<T>();
        const UntypedStreamRef& stream = *stream_data();
        return StreamDataRef<T>{stream.values.typed<T>(), stream.shape};
    }

    // Audio thread. The single value of uniform data of one channel.
    template <class T>
    requires detail::is_dense_element_v<T> T scalar()
    const noexcept
    {
        detail::check_element_type(data_type::primitive_type_of<T>, element_type().element());
        const ElementSlice* uniform = uniform_values();
        if (uniform == nullptr)
            detail::stop(messages::data_ref_not_scalar);
        if (uniform->size() != 1)
            detail::stop(messages::scalar_multi_channel);
        return uniform->typed<T>()[0];
    }

    // Audio thread. Channel `index` of uniform or stream data.
    template <class T>
    requires detail::is_dense_element_v<T> ChannelRef<T> channel(std::size_t index)
    const noexcept
    {
        if (events() != nullptr)
            detail::stop(messages::channels_of_event);
        detail::check_element_type(data_type::primitive_type_of<T>, element_type().element());
        return channel_at<T>(index);
    }

    // Audio thread. One channel per channel, channel 0 first.
    template <class T>
    requires detail::is_dense_element_v<T>
    auto iter_channels() const noexcept
    {
        if (events() != nullptr)
            detail::stop(messages::channels_of_event);
        detail::check_element_type(data_type::primitive_type_of<T>, element_type().element());
        return detail::ChannelRange<detail::RefChannels<T>>({*this}, channel_count());
    }

private:
    template <class T> friend struct detail::RefChannels;

    template <class T> ChannelRef<T> channel_at(std::size_t index) const noexcept
    {
        if (const auto* uniform = uniform_values())
        {
            detail::ChannelPlace place = detail::locate_uniform_channel(uniform->size(), index);
            return {static_cast<const T*>(uniform->data()) + place.offset, place.frames, place.stride};
        }
        const UntypedStreamRef& stream = *stream_data();
        detail::ChannelPlace place = detail::locate_stream_channel(stream.values.size(), stream.shape, index,
                                                                   "channel", detail::ChannelAccess::read);
        return {static_cast<const T*>(stream.values.data()) + place.offset, place.frames, place.stride};
    }

    std::size_t channel_count() const noexcept;
    data_type::DataType event_element_type() const noexcept;
    // slice_frames past its inline cases: a stream cut narrower, or events.
    DataRef cut_frames(std::size_t start, std::size_t end) const noexcept;

    template <class D> constexpr explicit DataRef(const D& data) noexcept : data_(data) {}
    std::variant<ElementSlice, UntypedStreamRef, EventDataRef> data_;
};

// The writable view of one port's data for a block.
class DataMut
{
public:
    constexpr DataMut() noexcept = default;
    static constexpr DataMut uniform(const ElementSliceMut& values) noexcept { return DataMut(values); }
    static constexpr DataMut stream(const ElementSliceMut& values, const StreamDataShape& shape) noexcept
    {
        return DataMut(UntypedStreamMut{values, shape});
    }
    static constexpr DataMut event(const EventDataMut& events) noexcept { return DataMut(events); }
    static constexpr DataMut event(const StructuredEventMut& events) noexcept { return DataMut(events); }

    constexpr data_type::Timing timing() const noexcept
    {
        return data_.index() >= 2 ? data_type::Timing::event : static_cast<data_type::Timing>(data_.index());
    }
    constexpr const ElementSliceMut* uniform_values() const noexcept
    {
        return std::get_if<ElementSliceMut>(&data_);
    }
    constexpr const UntypedStreamMut* stream_data() const noexcept
    {
        return std::get_if<UntypedStreamMut>(&data_);
    }
    // The atom or the structured event buffer, or nothing.
    constexpr const EventDataMut* events() const noexcept { return std::get_if<EventDataMut>(&data_); }
    constexpr const StructuredEventMut* structured_events() const noexcept
    {
        return std::get_if<StructuredEventMut>(&data_);
    }

    // Audio thread. As DataRef::element_type.
    data_type::DataType element_type() const noexcept
    {
        if (const auto* uniform = uniform_values())
            return data_type::DataType::primitive(uniform->element_type());
        if (const auto* stream = stream_data())
            return data_type::DataType::primitive(stream->values.element_type());
        return event_element_type();
    }
    // Audio thread. The channel count: uniform, the element count; stream, the shape's channels.
    std::size_t channels() const noexcept
    {
        if (const auto* uniform = uniform_values())
            return uniform->size();
        if (const auto* stream = stream_data())
            return stream->shape.channels;
        detail::stop(messages::channels_of_event);
    }
    // Audio thread. A writable view of frames start to end (an event buffer through a narrower window).
    DataMut slice_frames(std::size_t start, std::size_t end) const noexcept
    {
        if (covers_frames(start, end))
            return *this;
        return cut_frames(start, end);
    }
    // Audio thread. As DataRef::covers_frames.
    bool covers_frames(std::size_t start, std::size_t end) const noexcept
    {
        if (uniform_values() != nullptr)
            return true;
        const auto* stream = stream_data();
        return stream != nullptr && detail::is_whole_extent(stream->shape, stream->values.size(), start, end);
    }
    // Audio thread. A read-only view of frames start to end; an atom buffer must be sorted already.
    DataRef slice_frames_as_ref(std::size_t start, std::size_t end) const noexcept;
    // Audio thread. A read-only view of the same data; an atom buffer must be sorted already.
    DataRef as_ref() const noexcept;
    // Audio thread. Seals the view into a read-only one, sorting event buffers; the writable view is not
    // used afterwards.
    DataRef into_ref() const noexcept;
    // Audio thread. Appends the events of an event view that fall in this buffer's window.
    void extend_from(const DataRef& source) const noexcept;
    // Audio thread. Event fields: their count, lanes and type; dense data stops.
    std::size_t arity() const noexcept;
    std::uint16_t field_lanes(std::size_t index) const noexcept;
    data_type::DataType field_type(std::size_t index) const noexcept;

    // Audio thread. The whole backing as one writable slice of T, positions the shape skips included.
    template <class T>
    requires detail::is_dense_element_v<T> std::span<T> flat_mut()
    const noexcept
    {
        if (timing() == data_type::Timing::event)
            detail::stop(messages::flat_of_event);
        if (const auto* uniform = uniform_values())
            return uniform->typed<T>();
        return stream_data()->values.typed<T>();
    }

    // Audio thread. Typed uniform values or typed stream data of T, writable.
    template <class T>
    requires detail::is_dense_element_v<T> PiecewiseMut<T> as_piecewise_mut()
    const noexcept
    {
        if (timing() == data_type::Timing::event)
            detail::stop(messages::piecewise_of_event);
        if (const auto* uniform = uniform_values())
            return uniform->typed<T>();
        const UntypedStreamMut& stream = *stream_data();
        return StreamDataMut<T>{stream.values.typed<T>(), stream.shape};
    }
    template <class T>
    requires detail::is_dense_element_v<T> PiecewiseMut<T> into_piecewise_mut()
    const noexcept { return as_piecewise_mut<T>(); }

    // Audio thread. The single writable value of uniform data of one channel (shape checked first).
    template <class T>
    requires detail::is_dense_element_v<T> T& scalar_mut() const noexcept
    {
        const ElementSliceMut* uniform = uniform_values();
        if (uniform == nullptr)
            detail::stop(messages::data_mut_not_scalar);
        std::span<T> values = uniform->typed<T>();
        if (values.size() != 1)
            detail::stop(messages::scalar_mut_multi_channel);
        return values[0];
    }

    // Audio thread. As scalar_mut, but the element type is checked before the shape.
    template <class T>
    requires detail::is_dense_element_v<T> T& into_scalar() const noexcept
    {
        detail::check_element_type(data_type::primitive_type_of<T>, element_type().element());
        const ElementSliceMut* uniform = uniform_values();
        if (uniform == nullptr)
            detail::stop(messages::data_mut_not_scalar);
        if (uniform->size() != 1)
            detail::stop(messages::into_scalar_multi_channel);
        return uniform->typed<T>()[0];
    }

    // Audio thread. Writable channel `index`; never one element aliased over several frames.
    template <class T>
    requires detail::is_dense_element_v<T> ChannelMut<T> channel_mut(std::size_t index)
    const noexcept
    {
        if (timing() == data_type::Timing::event)
            detail::stop(messages::channels_of_event);
        detail::check_element_type(data_type::primitive_type_of<T>, element_type().element());
        return channel_at<T>(index, "channel_mut");
    }

    // Audio thread. Channel 0, taking the view.
    template <class T>
    requires detail::is_dense_element_v<T> ChannelMut<T> into_channel()
    const noexcept
    {
        if (timing() == data_type::Timing::event)
            detail::stop(messages::channels_of_event);
        detail::check_element_type(data_type::primitive_type_of<T>, element_type().element());
        if (const auto* uniform = uniform_values())
        {
            detail::ChannelPlace place = detail::locate_uniform_channel(uniform->size(), 0);
            return {static_cast<T*>(uniform->data()), place.frames, place.stride};
        }
        const UntypedStreamMut& stream = *stream_data();
        detail::ChannelPlace place = detail::locate_first_stream_channel(stream.values.size(), stream.shape);
        return {static_cast<T*>(stream.values.data()), place.frames, place.stride};
    }

    // Audio thread. One writable channel per channel, channel 0 first.
    template <class T>
    requires detail::is_dense_element_v<T>
    auto iter_channels_mut() const noexcept
    {
        if (timing() == data_type::Timing::event)
            detail::stop(messages::channels_of_event);
        detail::check_element_type(data_type::primitive_type_of<T>, element_type().element());
        return detail::ChannelRange<detail::MutChannels<T>>({*this}, channels());
    }

private:
    template <class T> friend struct detail::MutChannels;

    data_type::DataType event_element_type() const noexcept;
    // slice_frames past its inline cases: a stream cut narrower, or events.
    DataMut cut_frames(std::size_t start, std::size_t end) const noexcept;

    template <class T> ChannelMut<T> channel_at(std::size_t index, const char* method) const noexcept
    {
        if (const auto* uniform = uniform_values())
        {
            detail::ChannelPlace place = detail::locate_uniform_channel(uniform->size(), index);
            return {static_cast<T*>(uniform->data()) + place.offset, place.frames, place.stride};
        }
        const UntypedStreamMut& stream = *stream_data();
        detail::ChannelPlace place = detail::locate_stream_channel(stream.values.size(), stream.shape, index,
                                                                   method, detail::ChannelAccess::write);
        return {static_cast<T*>(stream.values.data()) + place.offset, place.frames, place.stride};
    }

    template <class D> constexpr explicit DataMut(const D& data) noexcept : data_(data) {}
    std::variant<ElementSliceMut, UntypedStreamMut, EventDataMut, StructuredEventMut> data_;
};

namespace detail
{
template <class T> struct RefChannels
{
    DataRef view;
    ChannelRef<T> channel(std::size_t index) const noexcept { return view.channel_at<T>(index); }
};
template <class T> struct MutChannels
{
    DataMut view;
    ChannelMut<T> channel(std::size_t index) const noexcept
    {
        return view.channel_at<T>(index, "channel_mut");
    }
};
} // namespace detail

static_assert(std::is_trivially_copyable_v<DataRef> && std::is_trivially_copyable_v<DataMut>,
              "views are plain values that the run machine keeps in its arena");

// The typed operations are compiled once per element type in data.cpp.
extern template class ChannelMut<bool>;
extern template class ChannelMut<std::int32_t>;
extern template class ChannelMut<std::int64_t>;
extern template class ChannelMut<float>;
extern template class ChannelMut<double>;
extern template struct StreamDataMut<bool>;
extern template struct StreamDataMut<std::int32_t>;
extern template struct StreamDataMut<std::int64_t>;
extern template struct StreamDataMut<float>;
extern template struct StreamDataMut<double>;

} // namespace tarnel::run::io
