// How the run machine reads operands and writes values: the nine operand forms, segment operands, the write
// rule compose_from, output buffers and their sealing into registers. Audio thread only; views are never
// copies except where a value must be made (a scalar's one element, a parameter).

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/run/block_buffer.h"
#include "tarnel/src/run/index_check.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/machine_messages.h"

#include <cstring>

namespace tarnel::run
{
namespace
{

namespace mm = machine_messages;
using data_type::PrimitiveType;
using program::StageOperand;

// Called before a constant, splat, stream constant or parameter is turned into a view, so none of
// those views is built over unit elements.
void check_not_unit(PrimitiveType type) noexcept
{
    if (type == PrimitiveType::unit) [[unlikely]]
        base::fatal_stop(mm::unit_value);
}

// One element holding the scalar's value, in the arena (a Bool is one byte 0 or 1; the other types keep
// their bit pattern in the low bytes).
io::ElementSlice scalar_element(const Scalar& value, Arena& arena) noexcept
{
    std::size_t size = data_type::element_size(value.element_type());
    // The element's size doubles as its alignment. A size of 0 is no valid alignment, so 1 stands
    // in for it.
    void* element = arena.allocate_bytes(size, size == 0 ? 1 : size);
    std::uint64_t bits = value.bits();
    // The lowest byte goes first: an i32 of 258 (0x0102) is stored as 2, 1, 0, 0. Bytes of the
    // 64-bit pattern beyond the element's size are left out.
    for (std::size_t i = 0; i < size; ++i)
        static_cast<unsigned char*>(element)[i] = static_cast<unsigned char>(bits >> (8 * i));
    return io::ElementSlice(value.element_type(), element, 1);
}

// Every frame and channel shows the one element.
io::DataRef broadcast_stream(const io::ElementSlice& element, std::size_t frames,
                             std::uint16_t channels) noexcept
{
    // Without frames or channels the slice is cut to length 0, so no element can be read through
    // it, while the shape still reports the frames and channels asked for.
    if (frames == 0 || channels == 0)
        return io::DataRef::stream(io::ElementSlice(element.element_type(), element.data(), 0),
                                   {0, frames, 0, channels});
    // The zeros in the shape are strides: frame f of channel c lies at f * 0 + c * 0 = 0, which
    // stays inside the one-element slice however long the stream is.
    return io::DataRef::stream(element, {0, frames, 0, channels});
}

// Points at the frame's own count cell instead of making an element, so reading the segment length
// takes nothing from the arena. The view depends on that cell staying in place.
io::DataRef segment_length_view(const Frame& frame) noexcept
{
    return io::DataRef::uniform(io::ElementSlice(PrimitiveType::i32, frame.frame_count_cell, 1));
}

// The one way to a register for plain_operand, read_operand and stream_repeat. It returns a
// reference, and a view is copied only when the caller stores it.
[[gnu::always_inline]] inline const io::DataRef& register_value(const Frame& frame,
                                                                const StageOperand::Register& reg) noexcept
{
    return register_operand(frame, reg.index.index());
}

// Parameters are kept as Scalars, while a view needs bytes to point at, so each read places a new
// element in the arena. The index is checked before the parameter is touched.
io::DataRef parameter_view(std::uint32_t index, RunContext& context) noexcept
{
    check_index(index, context.parameters.size());
    const Scalar& value = context.parameters[index];
    check_not_unit(value.element_type());
    return io::DataRef::uniform(scalar_element(value, context.arena));
}

// Builds event data that holds no events but still carries the type the port declares: a list of
// field types for a structured port, or element and lanes for an atom.
io::DataRef empty_event(const ops::PortType& type, Arena& arena) noexcept
{
    if (const std::vector<ops::FieldType>* fields = type.as_structured())
    {
        std::span<DataType> declared = arena.allocate<DataType>(fields->size());
        for (std::size_t i = 0; i < fields->size(); ++i)
        {
            const ops::FieldType& field = (*fields)[i];
            // Only a width given as 0 stops the run. A field with no width is legal and is passed
            // on as such to from_width.
            if (field.width && *field.width == 0)
                base::fatal_stop(mm::zero_lanes);
            declared[i] = DataType::from_width(field.element, field.width);
        }
        return io::DataRef::event(io::EventDataRef::declared(declared));
    }
    // A type that is not structured is taken to be an atom, so the pointer is used without a test.
    const ops::AtomType& atom = *type.as_atom();
    if (atom.timing != data_type::Timing::event)
    {
        std::string_view timing = data_type::debug_text(atom.timing);
        base::fatal_stopf(mm::empty_event_timing, static_cast<int>(timing.size()), timing.data());
    }
    // A missing width means one lane; a width written as 0 stays 0 and stops below.
    std::uint16_t lanes = atom.width.value_or(1);
    if (lanes == 0)
        base::fatal_stop(mm::zero_lanes);
    // This function returns a plain view and has no way to hand an error back, so a refused type
    // ends the run here.
    auto events = io::EventDataRef::empty_atom(atom.element, lanes);
    if (!events)
        events.error().stop();
    return io::DataRef::event(*events);
}

// Views the constant's table in place and cuts it to the frame's length, starting at frame 0 every
// time. With 2 channels and 64 frames the view covers the first 128 interleaved elements.
io::DataRef stream_constant(const program::StreamConstantEntry& entry, std::size_t frames) noexcept
{
    const data_type::ElementVec& values = entry.repeated;
    check_not_unit(values.element_type());
    io::ElementSlice slice(values.element_type(), values.bytes().data(), values.size());
    auto channels = static_cast<std::uint16_t>(entry.channel_count);
    io::StreamDataShape shape =
        io::StreamDataShape::interleaved(channels, static_cast<std::size_t>(entry.frame_count));
    return io::DataRef::stream(slice, shape).slice_frames(0, frames);
}

// Resolves the inner source to a single value and shows it on each frame of a one-channel stream.
// A missing pipeline input comes back as a RunError, while a source that is not uniform or has
// several channels ends the run.
base::Result<io::DataRef, RunError> stream_repeat(const StageOperand::StreamRepeatOf& repeat,
                                                  const Frame& frame, RunContext& context) noexcept
{
    io::DataRef source;
    const char* source_name = "register";
    if (const auto* reg = std::get_if<StageOperand::Register>(&repeat.source))
    {
        source = register_value(frame, *reg);
        if (source.uniform_values() == nullptr)
            base::fatal_stop(mm::repeat_register_uniform);
    }
    else if (const auto* input = std::get_if<StageOperand::PipelineInput>(&repeat.source))
    {
        source_name = "pipeline input";
        if (input->index >= frame.inputs.views.size())
            return base::fail(RunError(errors::MissingInput{static_cast<std::size_t>(input->index)}));
        // The view is taken without the cut to the frame's input range that input_view makes,
        // because only a uniform is accepted and a uniform has no frames to cut.
        source = frame.inputs.views[input->index];
        if (source.uniform_values() == nullptr)
            base::fatal_stop(mm::repeat_input_uniform);
    }
    else if (const auto* param = std::get_if<StageOperand::Parameter>(&repeat.source))
        source = parameter_view(param->index, context);
    else
        source = segment_length_view(frame);
    // The pointer cannot be null here: registers and inputs were tested above, and parameters and
    // the segment length are built as uniforms.
    const io::ElementSlice& values = *source.uniform_values();
    // Parameters and the segment length hold exactly one element, so only the two sources that
    // source_name can describe reach this stop.
    if (values.size() != 1)
        base::fatal_stopf(mm::repeat_multi_channel, source_name);
    return broadcast_stream(values, frame.frame_count, 1);
}

template <class T> void fill_stream(const io::UntypedStreamMut& stream, T value) noexcept
{
    io::StreamDataMut<T>{stream.values.typed<T>(), stream.shape}.fill(value);
}

// Writes one value over a whole destination. The order of the tests matters: structured events go
// first, since they have no single element type to compare, and atom events come after the
// comparison, so a wrong type on an event destination is reported as a type mismatch.
void fill_with_scalar(const io::DataMut& destination, const io::ElementSlice& source) noexcept
{
    if (destination.structured_events() != nullptr)
        base::fatal_stop(mm::event_scalar_fill);
    PrimitiveType expected = destination.element_type().element();
    if (expected != source.element_type())
    {
        std::string_view want = data_type::text(expected);
        std::string_view got = data_type::text(source.element_type());
        base::fatal_stopf(mm::fill_element_type, static_cast<int>(want.size()), want.data(),
                          static_cast<int>(got.size()), got.data());
    }
    if (destination.events() != nullptr)
        base::fatal_stop(mm::event_scalar_fill);
    std::size_t size = data_type::element_size(expected);
    if (const io::ElementSliceMut* uniform = destination.uniform_values())
    {
        // A uniform of any channel count is filled, one copy of the value per channel. Elements of
        // size 0 have nothing to copy.
        for (std::size_t c = 0; c < uniform->size() && size != 0; ++c)
            std::memcpy(static_cast<unsigned char*>(uniform->data()) + c * size, source.data(), size);
        return;
    }
    const io::UntypedStreamMut& stream = *destination.stream_data();
    // Unlike a uniform, a stream takes a scalar only with a single channel: a 2-channel uniform
    // gets the value twice, a 2-channel stream stops.
    if (stream.shape.channels > 1)
        base::fatal_stopf(mm::scalar_fill_channels, static_cast<std::size_t>(stream.shape.channels));
    // The element type is known only at run time, so the dispatch picks the typed fill. The source
    // can be read as T because its type was compared with the destination's above.
    data_type::dispatch_element_type(expected,
                                     [&](auto tag)
                                     {
                                         using T = typename decltype(tag)::type;
                                         if constexpr (io::detail::is_dense_element_v<T>)
                                             fill_stream<T>(stream, *static_cast<const T*>(source.data()));
                                     });
}

// The view refers to the constant's own bytes, one element per channel, so it costs no arena space
// and must not outlive the constant.
io::DataRef constant_view(const data_type::ElementVec& values) noexcept
{
    check_not_unit(values.element_type());
    return io::DataRef::uniform(
        io::ElementSlice(values.element_type(), values.bytes().data(), values.size()));
}

} // namespace

// Shows a pipeline input as the current frame sees it, limited to the range from inputs.start up
// to but not including inputs.end. The index is not checked here, so callers compare it with the
// number of views first.
io::DataRef input_view(const Frame& frame, std::size_t index) noexcept
{
    const io::DataRef& view = frame.inputs.views[index];
    // A stream that already spans exactly the frame's range needs no cut.
    if (const io::UntypedStreamRef* stream = view.stream_data();
        stream != nullptr && frame.inputs.start == 0 && stream->shape.frames == frame.inputs.end)
        return view;
    // With start 64 and end 128, frame 0 of the result is frame 64 of the input and the result has
    // 64 frames.
    return view.slice_frames(frame.inputs.start, frame.inputs.end);
}

namespace
{

// The operand forms read without a result, each view handed to `sink`.
template <class Sink>
[[gnu::always_inline]] inline bool plain_operand(const StageOperand& operand, const Frame& frame,
                                                 Sink sink) noexcept
{
    // The case numbers are positions in the operand's variant and must match the order of its
    // alternatives, here and in read_operand. If the order changed, std::get would throw inside a
    // noexcept function and end the program.
    switch (operand.kind.index())
    {
    case 0:
        sink(constant_view(std::get<StageOperand::Constant>(operand.kind).values));
        return true;
    case 4:
    {
        std::uint64_t index = std::get<StageOperand::PipelineInput>(operand.kind).index;
        // A missing input is answered with false, not with an error. The caller then goes to
        // read_operand, which meets the same index again and reports MissingInput.
        if (index >= frame.inputs.views.size())
            return false;
        sink(input_view(frame, static_cast<std::size_t>(index)));
        return true;
    }
    case 5:
        sink(register_value(frame, std::get<StageOperand::Register>(operand.kind)));
        return true;
    default:
        return false;
    }
}

} // namespace

// Appends the view to frame.input_views. On false nothing was appended, and the operand still has
// to be read through read_operand.
bool push_plain_operand(const StageOperand& operand, Frame& frame) noexcept
{
    return plain_operand(operand, frame,
                         [&frame](const io::DataRef& view) { frame.input_views.push_within(view); });
}

// Sets `view` only when it returns true; on false the caller's view keeps its former value.
bool assign_plain_operand(const StageOperand& operand, const Frame& frame, io::DataRef& view) noexcept
{
    return plain_operand(operand, frame, [&view](const io::DataRef& read) { view = read; });
}

// Handles every operand form, including those plain_operand declines. The only error it can return
// is a missing pipeline input, named directly or through StreamRepeatOf; other broken rules stop
// the run.
base::Result<io::DataRef, RunError> read_operand(const StageOperand& operand, const Frame& frame,
                                                 RunContext& context,
                                                 const program::Pipeline& pipeline) noexcept
{
    switch (operand.kind.index())
    {
    case 0:
        return constant_view(std::get<StageOperand::Constant>(operand.kind).values);
    case 1:
    {
        std::uint64_t index = std::get<StageOperand::StreamConstant>(operand.kind).index;
        // The index comes from the program and is checked against the table before it is used.
        check_index(static_cast<std::size_t>(index), pipeline.stream_constants.size());
        return stream_constant(pipeline.stream_constants[index], frame.frame_count);
    }
    case 2:
    {
        const auto& splat = std::get<StageOperand::SplatConstant>(operand.kind);
        check_not_unit(splat.value.element_type());
        // One arena element serves the whole splat, whatever the number of frames and channels.
        return broadcast_stream(scalar_element(splat.value, context.arena), frame.frame_count,
                                splat.channels);
    }
    case 3:
        return empty_event(std::get<StageOperand::EmptyEvent>(operand.kind).type, context.arena);
    case 4:
    {
        std::uint64_t index = std::get<StageOperand::PipelineInput>(operand.kind).index;
        if (index >= frame.inputs.views.size())
            return base::fail(RunError(errors::MissingInput{static_cast<std::size_t>(index)}));
        return input_view(frame, static_cast<std::size_t>(index));
    }
    case 5:
        return register_value(frame, std::get<StageOperand::Register>(operand.kind));
    case 6:
        return segment_length_view(frame);
    case 7:
        return parameter_view(std::get<StageOperand::Parameter>(operand.kind).index, context);
    // Everything that is not listed above is taken to be StreamRepeatOf, so a new operand form
    // needs its own case before this one.
    default:
        return stream_repeat(std::get<StageOperand::StreamRepeatOf>(operand.kind), frame, context);
    }
}

// Reads an operand as a frame count, which must be a single i32 of at least 0. `kind` goes into
// the errors to tell which operand was refused. Unsuitable values are returned as errors and do
// not stop the run.
base::Result<std::size_t, RunError> read_segment_operand(const StageOperand& operand, std::string_view kind,
                                                         const Frame& frame, RunContext& context,
                                                         const program::Pipeline& pipeline) noexcept
{
    // The segment length is already a count, so it skips the view and the range test.
    if (operand.as<StageOperand::SegmentLength>() != nullptr)
        return frame.frame_count;
    auto not_scalar = [&] { return base::fail(RunError(errors::SegmentOperandNotScalar{kind})); };
    // Splats, stream constants, empty events and StreamRepeatOf are refused by form, before a read
    // could take arena space for them.
    if (operand.as<StageOperand::Constant>() == nullptr &&
        operand.as<StageOperand::PipelineInput>() == nullptr &&
        operand.as<StageOperand::Register>() == nullptr && operand.as<StageOperand::Parameter>() == nullptr)
        return not_scalar();
    io::DataRef view;
    // Constants, registers and inputs that exist are settled here. Parameters, and inputs out of
    // range, take the longer way through read_operand, the latter to get their error.
    if (!assign_plain_operand(operand, frame, view))
    {
        auto read = read_operand(operand, frame, context, pipeline);
        if (!read)
            return base::fail(std::move(read).error());
        view = *read;
    }
    const io::ElementSlice* uniform = view.uniform_values();
    // A register or input can hold a stream, events or several channels, which the test on the
    // form cannot see.
    if (uniform == nullptr || uniform->size() != 1)
        return not_scalar();
    Scalar value = *uniform->single_value();
    // The type is tested first, so as_i32 is called only on an i32. A value of 0 is accepted and
    // gives an empty segment; -1 is refused.
    if (value.element_type() != PrimitiveType::i32 || value.as_i32() < 0)
        return base::fail(RunError(errors::InvalidSegmentOperandValue{kind, value}));
    return static_cast<std::size_t>(value.as_i32());
}

// The one rule for writing a value into a buffer: a single uniform value fills the destination,
// and anything else must have the destination's timing. Uniforms and streams are copied, while
// events are handed to extend_from.
void compose_from(const io::DataMut& destination, const io::DataRef& source) noexcept
{
    // Tested before the timings are compared, because a single value may also fill a one-channel
    // stream, which the comparison would turn away.
    if (const io::ElementSlice* uniform = source.uniform_values(); uniform != nullptr && uniform->size() == 1)
    {
        fill_with_scalar(destination, *uniform);
        return;
    }
    // Past this test both sides have the same timing, which is why the source's pointers are used
    // below without a null test.
    if (destination.timing() != source.timing())
    {
        std::string_view dst = data_type::debug_text(destination.timing());
        std::string_view src = data_type::debug_text(source.timing());
        base::fatal_stopf(mm::compose_timing, static_cast<int>(dst.size()), dst.data(),
                          static_cast<int>(src.size()), src.data());
    }
    if (const io::ElementSliceMut* uniform = destination.uniform_values())
        uniform->copy_from(*source.uniform_values());
    else if (const io::UntypedStreamMut* stream = destination.stream_data())
    {
        // A called processor that wrote its output straight into the caller's buffer leaves nothing to copy.
        const io::UntypedStreamRef& from = *source.stream_data();
        // All four must agree before the copy is left out. The same start address with another
        // shape or size would describe a different set of elements.
        if (from.values.data() == stream->values.data() && from.shape == stream->shape &&
            from.values.element_type() == stream->values.element_type() &&
            from.values.size() == stream->values.size())
            return;
        stream->copy_from(from);
    }
    else
        destination.extend_from(source);
}

// Makes the buffer a stage writes its output into. `zeroed` reaches only the dense path; a caller
// that passes false must write every element before the buffer is read, since the memory then
// holds no defined values.
io::DataMut alloc_output_buffer(Arena& arena, const ops::PortType& port, std::size_t frames,
                                std::size_t events, bool zeroed) noexcept
{
    // Dense atom ports, the common case, go straight to the arena: zeroed elements in the allocator's
    // layout (one per channel, or interleaved frames). Unit elements and overflowing sizes take the general
    // path with its stops.
    if (const ops::AtomType* atom = port.as_atom();
        atom != nullptr && atom->timing != data_type::Timing::event)
    {
        std::uint16_t width = atom->width.value_or(1);
        std::size_t size = data_type::element_size(atom->element);
        std::size_t count = width;
        bool stream = atom->timing == data_type::Timing::stream;
        if (stream && frames == 0)
            count = 0;
        // For a stream the multiplication also sets `count`: 64 frames of 2 channels give 128
        // elements. If it overflows, `count` is not used and the general path below takes over.
        if (size != 0 && (!stream || !__builtin_mul_overflow(frames, std::size_t{width}, &count)))
        {
            std::size_t bytes = Arena::byte_size(count, size);
            // Streams ask block_buffer_alignment for their alignment, whereas the few elements of
            // a uniform need only their own size.
            const std::size_t alignment = stream ? block_buffer_alignment(bytes, size) : size;
            io::ElementSliceMut values(atom->element,
                                       zeroed ? arena.allocate_zeroed_bytes(bytes, alignment)
                                              : arena.allocate_bytes(bytes, alignment),
                                       count);
            if (!stream)
                return io::DataMut::uniform(values);
            return io::DataMut::stream(values, io::StreamDataShape::interleaved(width, frames));
        }
    }
    // Structured ports, event atoms, unit elements and overflowing sizes arrive here. A field
    // declared with 0 lanes is stopped before anything is allocated for it.
    if (const std::vector<ops::FieldType>* fields = port.as_structured())
        for (const ops::FieldType& field : *fields)
            if (field.width && *field.width == 0)
                base::fatal_stop(mm::zero_lanes);
    return alloc_event_payload(arena, port, frames, events);
}

// Allocates an output buffer that starts as a copy of `source`. The caller may name a range of
// frames to leave out; `*skip` becomes true only if they were left out, and those frames then hold
// undefined values until the caller writes them. `*skip` is never set to false here, so the caller
// must do that beforehand.
io::DataMut alloc_prefilled_buffer(Arena& arena, const ops::PortType& port, std::size_t frames,
                                   std::size_t events, const io::DataRef& source, bool* skip,
                                   std::size_t skip_start, std::size_t skip_end) noexcept
{
    // A stream of the buffer's own layout and type is copied whole, so the buffer needs no zeroing first.
    const ops::AtomType* atom = port.as_atom();
    const io::UntypedStreamRef* stream = source.stream_data();
    if (atom != nullptr && atom->timing == data_type::Timing::stream && stream != nullptr &&
        stream->values.element_type() == atom->element)
    {
        std::uint16_t width = atom->width.value_or(1);
        std::size_t size = data_type::element_size(atom->element);
        std::size_t count = 0;
        // The shape must be exactly the buffer's interleaved one. A broadcast or otherwise strided
        // source does not lie in memory as one run and goes through compose_from instead.
        if (size != 0 && !__builtin_mul_overflow(frames, std::size_t{width}, &count) &&
            stream->shape == io::StreamDataShape::interleaved(width, frames) &&
            stream->values.size() == count)
        {
            std::size_t bytes = Arena::byte_size(count, size);
            void* data = allocate_block_bytes(arena, bytes, size);
            // An empty range, or one that ends past the buffer, is ignored: everything is copied
            // and `*skip` is left as it was.
            if (skip != nullptr && skip_start < skip_end && skip_end <= frames)
            {
                // Interleaved frames: the skipped frames are one run of elements.
                std::size_t head = skip_start * width * size;
                // For 64 frames of 2 channels with 4-byte elements, skipping frames 16 to 48 gives
                // head 128 and tail 384 out of 512 bytes, so bytes 0 to 127 and 384 to 511 are
                // copied.
                std::size_t tail = skip_end * width * size;
                if (head != 0)
                    std::memcpy(data, stream->values.data(), head);
                if (tail != bytes)
                    std::memcpy(static_cast<unsigned char*>(data) + tail,
                                static_cast<const unsigned char*>(stream->values.data()) + tail,
                                bytes - tail);
                *skip = true;
            }
            else if (bytes != 0)
                std::memcpy(data, stream->values.data(), bytes);
            return io::DataMut::stream(io::ElementSliceMut(atom->element, data, count),
                                       io::StreamDataShape::interleaved(width, frames));
        }
    }
    // compose_from writes every element from a single value or from a stream of at least the buffer's
    // channels and frames (or stops), so such a source needs no zeroing first.
    const io::ElementSlice* single = source.uniform_values();
    bool whole = single != nullptr && single->size() == 1;
    // A stream source with fewer channels or frames than the buffer leaves `whole` false, so the
    // buffer is zeroed first and no element is left undefined.
    if (stream != nullptr && atom != nullptr && atom->timing == data_type::Timing::stream)
        whole = stream->shape.channels >= atom->width.value_or(1) && stream->shape.frames >= frames;
    io::DataMut buffer = alloc_output_buffer(arena, port, frames, events, !whole);
    compose_from(buffer, source);
    return buffer;
}

// Turns a finished buffer into the value of register `reg`. For events it first adds to the run's
// record of drops and of the largest need for capacity.
void seal_output(Frame& frame, std::size_t reg, const io::DataMut& buffer, std::size_t stage,
                 RunContext& context) noexcept
{
    // Dense data has no events to count and seals as its plain read view.
    if (const io::ElementSliceMut* uniform = buffer.uniform_values())
    {
        write_register(frame, reg, io::DataRef::uniform(uniform->as_const()), stage);
        return;
    }
    if (const io::UntypedStreamMut* stream = buffer.stream_data())
    {
        write_register(frame, reg, io::DataRef::stream(stream->values.as_const(), stream->shape), stage);
        return;
    }
    std::optional<std::size_t> count, dropped, capacity;
    if (const io::EventDataMut* atom = buffer.events())
        count = atom->count(), dropped = atom->dropped(), capacity = atom->capacity();
    else if (const io::StructuredEventMut* structured = buffer.structured_events())
        count = structured->count(), dropped = structured->dropped(), capacity = structured->capacity();
    if (count)
    {
        // Adds up the drops of every event buffer sealed with this context.
        context.buffer_events_dropped += *dropped;
        std::uint64_t offered = *dropped + *count;
        // The span is how far the offered events went past the capacity. With capacity 8, 8 kept
        // and 3 dropped it is 11 - 8 = 3; with 2 kept and none dropped it is -6, which is why the
        // subtraction is signed.
        std::int64_t span = static_cast<std::int64_t>(offered) - static_cast<std::int64_t>(*capacity);
        // An equal span keeps the earlier record.
        if (!context.largest_event_span || context.largest_event_span->span < span)
            context.largest_event_span = EventSpan{span, offered, frame.frame_count};
    }
    write_register(frame, reg, buffer.into_ref(), stage);
}

// Refuses a register that has not been written before asking for its view. register_view makes no
// such test and would show whatever the slot holds.
const io::DataRef& unviewed_register(const Frame& frame, std::size_t reg) noexcept
{
    if (!frame.slots[reg].written())
        base::fatal_stop(mm::read_before_write);
    return register_view(frame, reg);
}

// Gives the view of a register, building it on first demand when the slot holds only the value's
// bits. The frame is const, yet its slot and view entries are changed. The reference names the
// entry in frame.views, not a separate view.
const io::DataRef& register_view(const Frame& frame, std::size_t reg) noexcept
{
    RegisterSlot& slot = frame.slots[reg];
    if (slot.form == RegisterSlot::Form::held)
    {
        // A copy of its own: the slot's bits change when the register is written again, the copy never.
        std::size_t size = data_type::element_size(slot.element);
        void* copy = frame.arena->allocate_bytes(size, size);
        std::memcpy(copy, &slot.bits, size);
        frame.views[reg] = io::DataRef::uniform(io::ElementSlice(slot.element, copy, 1));
        // Marks the view as built, so later reads return it at once and do not allocate another
        // element.
        slot.form = RegisterSlot::Form::held_with_view;
    }
    return frame.views[reg];
}

} // namespace tarnel::run
