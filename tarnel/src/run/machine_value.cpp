// The run machine's value stages (ToStream, Splat, Cast, EmitEvent) and its reductions and search
// (ReduceFirst, ReduceLast, ReduceAt, FindFirst). Audio thread only; every buffer comes from the run's arena.

#include "base/src/stop.h"
#include "tarnel/src/data_type/conversion.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/run/index_check.h"
#include "tarnel/src/run/io/event_appends.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/machine_messages.h"
#include "tarnel/src/run/value_registers.h"

#include <algorithm>
#include <cstring>

namespace tarnel::run
{
namespace
{

namespace mm = machine_messages;
using data_type::PrimitiveType;
using program::Stage;

// Uniform and stream data answer false. Cast and EmitEvent ask this before they take the value's
// element type or allocate a copy for it.
bool is_structured(const io::DataRef& value) noexcept
{
    const io::EventDataRef* events = value.events();
    return events != nullptr && events->kind() == data_type::EventKind::structured;
}

// Cast of uniform or stream data: element by element; a single stored element is converted once.
template <class From, class To>
void cast_dense(const io::DataRef& source, const io::DataMut& result, std::size_t frames) noexcept
{
    // A uniform result is filled without `frames`, which matters for streams alone.
    if (const io::ElementSlice* uniform = source.uniform_values())
    {
        std::span<const From> in = uniform->typed<From>();
        std::span<To> out = result.uniform_values()->typed<To>();
        if (in.size() == 1)
            std::fill(out.begin(), out.end(), data_type::convert_element<To>(in[0]));
        else
            data_type::convert_elements<From, To>(in, out);
        return;
    }
    if (const io::UntypedStreamRef* stream = source.stream_data())
    {
        // The result is interleaved, so frame f of channel c sits at f * channels + c: with 2
        // channels, frame 3 of channel 1 is element 7. The source may have another layout, which
        // is why it is read through channel views below.
        std::span<To> out = result.stream_data()->values.typed<To>();
        std::size_t channels = stream->shape.channels;
        // A single stored element (a broadcast one-channel stream) is converted once.
        if (stream->values.size() == 1)
        {
            std::fill(out.begin(), out.end(),
                      data_type::convert_element<To>(stream->values.typed<From>()[0]));
            return;
        }
        for (std::size_t c = 0; c < channels; ++c)
        {
            io::ChannelRef<From> in = source.channel<From>(c);
            // With a stride of 0 each frame reads the same element, and a single frame is repeated
            // in the same way, so one conversion covers the whole channel. An empty channel must
            // not read in[0]; its loop condition keeps it from writing anything.
            if (in.stride() == 0 || in.frames() == 1)
            {
                To value = in.frames() == 0 ? To{} : data_type::convert_element<To>(in[0]);
                for (std::size_t f = 0; f < frames && in.frames() != 0; ++f)
                    out[f * channels + c] = value;
                continue;
            }
            // Bounded by both sides, so a source longer than this frame is cut at `frames` and a
            // shorter one is not read past its end.
            std::size_t count = std::min(frames, in.frames());
            for (std::size_t f = 0; f < count; ++f)
                out[f * channels + c] = data_type::convert_element<To>(in[f]);
        }
    }
}

// Cast: the converting loops of one (From, To) pair of the table.
template <class From, class To>
void cast_values(const io::DataRef& source, const io::DataMut& result, std::size_t frames) noexcept
{
    // Without dense elements on both sides there are no values to convert, and an event cast
    // carries over just the events' offsets.
    constexpr bool dense = io::detail::is_dense_element_v<From> && io::detail::is_dense_element_v<To>;
    if constexpr (dense)
        if (source.events() == nullptr)
        {
            cast_dense<From, To>(source, result, frames);
            return;
        }
    const io::EventDataRef& events = *source.events();
    const io::EventDataMut& into = *result.events();
    std::size_t lanes = events.lanes();
    // Lanes are the elements per event, the factor in the value positions below, so a count of
    // zero is refused up front.
    if (lanes == 0)
        base::fatal_stop(mm::zero_chunk);
    io::EventAppends appends(into.envelope());
    // The bulk path: when the whole run of events is admitted at once, their values form one block
    // and convert in a single call. `first` is the place of the first event, so with first 3, 4
    // lanes and 2 events, 8 values land from element 12 on.
    if (std::size_t first = appends.admit_all(events.offsets().data(), events.count(), events.origin());
        first != io::EventEnvelopeMut::rejected)
    {
        if constexpr (dense)
        {
            const std::size_t values = events.count() * lanes;
            data_type::convert_elements<From, To>(events.values().typed<From>().subspan(0, values),
                                                  into.values().typed<To>().subspan(first * lanes, values));
        }
        return;
    }
    // When the run is not admitted as a whole, events are tried one at a time, and a rejected one
    // loses its values without ending the loop.
    for (std::size_t e = 0; e < events.count(); ++e)
    {
        // Offsets are made relative to the view's origin: offset 130 with origin 128 is admitted
        // at 2. `index` can fall behind `e` after a rejection, so the source is addressed by `e`
        // and the result by `index`.
        std::size_t index = appends.admit(events.offsets()[e] - events.origin());
        if constexpr (dense)
            if (index != io::EventEnvelopeMut::rejected)
            {
                std::span<const From> in = events.values().typed<From>().subspan(e * lanes, lanes);
                std::span<To> out = into.values().typed<To>().subspan(index * lanes, lanes);
                data_type::convert_elements<From, To>(in, out);
            }
    }
}

// Audio thread. The one value of channel `c` of a channel view, by byte copy.
template <class T> void copy_first(const io::DataRef& source, std::size_t c, void* to) noexcept
{
    // An empty channel has no first value to copy, so it stops before data() is read.
    io::ChannelRef<T> channel = source.channel<T>(c);
    if (channel.frames() == 0)
        base::fatal_stop(mm::to_stream_dense);
    std::memcpy(to, channel.data(), sizeof(T));
}

} // namespace

RunResult run_to_stream_stage(const Stage::ToStream& stage, std::size_t index, Frame& frame,
                              RunContext& context, const program::Pipeline& pipeline) noexcept
{
    auto read = read_operand(stage.source, frame, context, pipeline);
    if (!read)
        return base::fail(std::move(read).error());
    const io::DataRef& source = *read;
    // The source's channel count becomes the width of the new stream, and a width of zero is
    // refused before the buffer is allocated.
    std::size_t channels = channels_of(source);
    PrimitiveType type = source.element_type().element();
    if (type == PrimitiveType::unit)
    {
        std::string_view name = data_type::debug_text(type);
        base::fatal_stopf(mm::to_stream_unit, static_cast<int>(name.size()), name.data());
    }
    if (channels == 0)
        base::fatal_stop(mm::zero_chunk);
    // A stream of distinct frames has no one value per channel to repeat; copying its first frame would
    // publish wrong data.
    if (const io::UntypedStreamRef* stream = source.stream_data();
        stream != nullptr && stream->shape.frames > 1 && stream->shape.frame_stride != 0)
        base::fatal_stop(mm::to_stream_dense);
    io::DataMut buffer = alloc_atom_events(context.arena,
                                           io::DataShape::stream(io::StreamDataShape::interleaved(
                                               static_cast<std::uint16_t>(channels), frame.frame_count)),
                                           type);
    std::size_t size = data_type::element_size(type);
    auto* out = static_cast<unsigned char*>(buffer.stream_data()->values.data());
    // The first chunk takes the source's values; every later chunk copies the first.
    if (frame.frame_count > 0)
    {
        data_type::dispatch_element_type(type,
                                         [&](auto tag)
                                         {
                                             using T = typename decltype(tag)::type;
                                             if constexpr (io::detail::is_dense_element_v<T>)
                                                 for (std::size_t c = 0; c < channels; ++c)
                                                     copy_first<T>(source, c, out + c * size);
                                         });
        // Starts at 1 so that memcpy never copies a chunk onto itself. Two channels holding a, b
        // over three frames become a b a b a b.
        for (std::size_t f = 1; f < frame.frame_count; ++f)
            std::memcpy(out + f * channels * size, out, channels * size);
    }
    write_register(frame, stage.dest.index(), buffer.into_ref(), index);
    return {};
}

RunResult run_splat_stage(const Stage::Splat& stage, std::size_t index, Frame& frame, RunContext& context,
                          const program::Pipeline& pipeline) noexcept
{
    auto read = read_operand(stage.source, frame, context, pipeline);
    if (!read)
        return base::fail(std::move(read).error());
    const io::ElementSlice* scalar = read->uniform_values();
    // One uniform element is required; streams, events and wider uniform values stop here, so the
    // loop below can copy from the same address each time.
    if (scalar == nullptr || scalar->size() != 1)
        base::fatal_stop(mm::splat_not_scalar);
    PrimitiveType type = scalar->element_type();
    io::DataMut buffer = alloc_atom_events(context.arena, io::DataShape::uniform(stage.channels), type);
    std::size_t size = data_type::element_size(type);
    auto* out = static_cast<unsigned char*>(buffer.uniform_values()->data());
    // Copies bytes, so no dispatch on the element type is needed: 0.5 splat to 4 channels is four
    // copies of its bytes. An element size of zero leaves nothing to copy. The result stays
    // uniform, unlike that of ToStream.
    for (std::size_t c = 0; c < stage.channels && size != 0; ++c)
        std::memcpy(out + c * size, scalar->data(), size);
    write_register(frame, stage.dest.index(), buffer.into_ref(), index);
    return {};
}

RunResult run_cast_stage(const Stage::Cast& stage, std::size_t index, Frame& frame, RunContext& context,
                         const program::Pipeline& pipeline) noexcept
{
    auto read = read_operand(stage.source, frame, context, pipeline);
    if (!read)
        return base::fail(std::move(read).error());
    const io::DataRef& source = *read;
    if (is_structured(source))
        base::fatal_stop(mm::structured_element);
    PrimitiveType from = source.element_type().element();
    PrimitiveType to = stage.to.element;
    // This runtime test has to agree with has_conversion_v in the dispatch below. That one merely
    // skips a pair it lacks, which would publish a result nobody converted into.
    if (!data_type::has_conversion(from, to))
        base::fatal_stopf(mm::cast_pair, data_type::pair_debug_text(from, to).c_str());
    // The result keeps the kind of its source: uniform, stream or event.
    io::DataMut result;
    if (const io::ElementSlice* uniform = source.uniform_values())
        result = alloc_atom_events(context.arena,
                                   io::DataShape::uniform(static_cast<std::uint16_t>(uniform->size())), to);
    else if (const io::UntypedStreamRef* stream = source.stream_data())
        result = alloc_atom_events(context.arena,
                                   io::DataShape::stream(io::StreamDataShape::interleaved(
                                       stream->shape.channels, frame.frame_count)),
                                   to);
    else
    {
        // The third kind, so events() is not null here. The result is sized from the source's
        // event count and lanes.
        const io::EventDataRef& events = *source.events();
        result = alloc_atom_events(
            context.arena, io::DataShape::event(io::EventShape{false, events.lanes(), events.count()}), to);
    }
    // Two nested dispatches turn the runtime pair of types into one cast_values instantiation. The
    // compile-time test keeps pairs without a conversion from being instantiated at all.
    data_type::dispatch_element_type(from,
                                     [&](auto from_tag)
                                     {
                                         using From = typename decltype(from_tag)::type;
                                         data_type::dispatch_element_type(
                                             to,
                                             [&](auto to_tag)
                                             {
                                                 using To = typename decltype(to_tag)::type;
                                                 if constexpr (data_type::has_conversion_v<From, To>)
                                                     cast_values<From, To>(source, result, frame.frame_count);
                                             });
                                     });
    write_register(frame, stage.dest.index(), result.into_ref(), index);
    return {};
}

RunResult run_emit_event_stage(const Stage::EmitEvent& stage, std::size_t index, const Frame& frame,
                               RunContext& context, const program::Pipeline& pipeline) noexcept
{
    // A full list drops the event before any operand is read, so a dropped event costs no reads.
    if (context.emitted_events.is_full())
    {
        ++context.events_dropped;
        return {};
    }
    auto code = read_operand(stage.frame, frame, context, pipeline);
    // A failed read, here or for the payload, ends the stage with nothing emitted and nothing
    // counted as dropped.
    if (!code)
        return base::fail(std::move(code).error());
    std::int32_t value = code->scalar<std::int32_t>();
    // Stays empty when the stage has no payload, and the event is then published with its code
    // alone.
    std::optional<io::DataRef> payload;
    if (stage.payload)
    {
        auto read = read_operand(*stage.payload, frame, context, pipeline);
        if (!read)
            return base::fail(std::move(read).error());
        const io::DataRef& source = *read;
        if (is_structured(source))
            base::fatal_stop(mm::structured_element);
        // Streams are refused, so the payload is uniform data or unstructured events, and the else
        // branch below may dereference events().
        if (source.stream_data() != nullptr)
            base::fatal_stop(mm::emit_stream_payload);
        PrimitiveType type = source.element_type().element();
        io::DataMut copy;
        if (const io::ElementSlice* uniform = source.uniform_values())
            copy = alloc_atom_events(
                context.arena, io::DataShape::uniform(static_cast<std::uint16_t>(uniform->size())), type);
        else
        {
            const io::EventDataRef& events = *source.events();
            copy = alloc_atom_events(
                context.arena, io::DataShape::event(io::EventShape{false, events.lanes(), events.count()}),
                type);
        }
        // A copy: a later write of the payload's register must not change the published event.
        compose_from(copy, source);
        payload = copy.into_ref();
    }
    // An event is attributed to the innermost call, so there has to be one; on an empty stack,
    // size() - 1 below would wrap around.
    if (context.call_stack.empty())
        base::fatal_stop(mm::emit_from_frame);
    // The sites are copied into the arena because the live call stack goes on changing after this
    // stage, while the event has to keep the path it was emitted from.
    std::span<const CallSite> sites =
        copy_call_sites(context.call_stack, context.arena, std::source_location::current());
    const CallFrame& top = context.call_stack[context.call_stack.size() - 1];
    // The pipeline and segment come from the innermost call frame, and `index` is the stage within
    // that pipeline. The push relies on the is_full test at the top of the stage for its room.
    context.emitted_events.push(EmittedEvent{payload, sites, top.pipeline, index, top.segment, value});
    return {};
}

} // namespace tarnel::run
