// The run machine's Process, Load, Store and ResetState stages: processors over the frame's scratch lists,
// and the memories and nested states of the frame's RunState. Audio thread only; allocates from the arena.

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/run/direct_outputs.h"
#include "tarnel/src/run/index_check.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/machine_messages.h"
#include "tarnel/src/run/processor.h"

#include <cstring>
#include <optional>

namespace tarnel::run
{
namespace
{

namespace mm = machine_messages;
using data_type::PrimitiveType;

// SIZE_MAX stands for "no frame limit": data that is not a stream has no frame count to fall short
// of, so check_coverage's less-than test can never trip on it.
std::size_t stream_frames(const io::DataRef& view) noexcept
{
    const io::UntypedStreamRef* stream = view.stream_data();
    return stream == nullptr ? SIZE_MAX : stream->shape.frames;
}

std::size_t stream_frames(const io::DataMut& view) noexcept
{
    const io::UntypedStreamMut* stream = view.stream_data();
    return stream == nullptr ? SIZE_MAX : stream->shape.frames;
}

// Stops the run before the processor can index past the end of a stream. With a frame_count of 64,
// a 48-frame stream on port 1 stops and names port 1, 48 and 64; a longer stream passes, and so
// does any view without stream data. Input ports are checked before output ports, so a short input
// is the one reported when both are short.
void check_coverage(const Frame& frame) noexcept
{
    std::span<io::DataRef> inputs = frame.input_views.items();
    for (std::size_t port = 0; port < inputs.size(); ++port)
        if (std::size_t frames = stream_frames(inputs[port]); frames < frame.frame_count)
            stop_with(IoViewError::port_too_short(port, frames, frame.frame_count));
    std::span<io::DataMut> outputs = frame.output_buffers.items();
    for (std::size_t port = 0; port < outputs.size(); ++port)
        if (std::size_t frames = stream_frames(outputs[port]); frames < frame.frame_count)
            stop_with(IoViewError::port_too_short(port, frames, frame.frame_count));
}

// The processor's own result is the stage's, returned in place: one result per stage on the hot path.
template <class Registers>
RunResult process_and_seal(const Processor& processor, Registers registers, std::size_t index, Frame& frame,
                           ProcessorState* processor_state, RunContext& context) noexcept
{
    // Both ranges start at 0 and run to frame_count, so port data is addressed relative to this
    // frame. A caller's segment therefore has to arrive already offset, which caller_segment takes
    // care of.
    ProcessorCtx ctx{frame.input_views.items(),    0, frame.frame_count,
                     frame.output_buffers.items(), 0, frame.frame_count};
    RunResult processed = processor.process(ctx, processor_state, context);
    // After a failure nothing is sealed, so the stage's registers keep what they held. The buffers
    // stay in the list until the next Process stage clears it.
    if (processed)
    {
        // Register i receives buffer i: both are walked from the end.
        for (std::size_t i = registers.size(); i-- > 0;)
        {
            // back() and pop() need a non-empty list, so the walk ends as soon as the buffers run
            // out.
            if (frame.output_buffers.empty())
                break;
            // Taken by value, because pop() removes the list's entry before seal_output uses the
            // buffer.
            io::DataMut buffer = frame.output_buffers.back();
            frame.output_buffers.pop();
            seal_output(frame, registers[i], buffer, index, context);
        }
    }
    return processed;
}

// Whether `view` reaches any of the `bytes` bytes at `first`.
bool shares_memory(const io::DataRef& view, const unsigned char* first, std::size_t bytes) noexcept
{
    // Uniform values are the first candidate and a stream's values replace them. A view with
    // neither leaves the pointer null and counts as not sharing.
    const io::ElementSlice* values = view.uniform_values();
    if (const io::UntypedStreamRef* stream = view.stream_data())
        values = &stream->values;
    if (values == nullptr)
        return false;
    const auto* data = static_cast<const unsigned char*>(values->data());
    std::size_t size = values->size() * data_type::element_size(values->element_type());
    // Half-open ranges overlap when each starts before the other ends. Bytes 0 to 16 and bytes 16
    // to 32 only touch, and 16 < 16 is false, so neighbouring segments of one buffer do not count
    // as shared.
    return data < first + bytes && first < data + size;
}

// The caller's buffer over the call's segment, for a stream output that the pipeline's Returns give back
// unchanged as value `value`: the frames the Return would copy it into, zeroed unless the processor writes
// them whole. None when the register was written before in this frame (a view of that value may still be
// read), when the buffer is not an interleaved stream of the output's type and width, or when it shares
// memory with one of the frame's inputs (a Call may write in place into its register's earlier value, which
// it may also pass to its callee).
std::optional<io::DataMut> caller_segment(const ops::PortType& type, std::size_t reg, std::size_t value,
                                          const Frame& frame, const FrameOutputs& outputs,
                                          bool zeroed) noexcept
{
    const ops::AtomType* atom = type.as_atom();
    // The order matters: the bounds tests on `value` and `reg` come before anything is indexed
    // with them, and start > end is ruled out before the unsigned subtraction, which would
    // otherwise wrap to a huge length.
    if (atom == nullptr || atom->timing != data_type::Timing::stream || value >= outputs.views.size() ||
        reg >= frame.slots.size() || frame.slots[reg].written() || frame.frame_count == 0 ||
        outputs.start > outputs.end || outputs.end - outputs.start != frame.frame_count)
        return std::nullopt;
    const io::UntypedStreamMut* to = outputs.views[value].stream_data();
    std::size_t size = data_type::element_size(atom->element);
    std::uint16_t width = atom->width.value_or(1);
    // The shape is compared with an interleaved one of the buffer's own frame count, so a
    // difference can only come from its width or layout. The buffer may be longer than this
    // segment, but it must reach outputs.end and really hold frames times width elements, since
    // the pointer arithmetic below relies on both.
    if (to == nullptr || size == 0 || to->values.element_type() != atom->element ||
        to->shape != io::StreamDataShape::interleaved(width, to->shape.frames) ||
        to->shape.frames < outputs.end || to->values.size() < to->shape.frames * width)
        return std::nullopt;
    // The offset is in bytes: a start of 128 with width 2 and 4-byte elements gives 128 * 2 * 4 =
    // 1024. `count` below is in elements, so it is multiplied by the size wherever bytes are
    // needed.
    unsigned char* first = static_cast<unsigned char*>(to->values.data()) + outputs.start * width * size;
    std::size_t count = frame.frame_count * width;
    for (const io::DataRef& input : frame.inputs.views)
        if (shares_memory(input, first, count * size))
            return std::nullopt;
    // Zeroing waits until every refusal is behind it. Clearing earlier could wipe an input that
    // shares this memory, or touch a buffer that is then not used.
    if (zeroed)
        std::memset(first, 0, count * size);
    // The view carries the segment's frame count, not the whole buffer's, so its frame 0 is the
    // caller's frame outputs.start.
    return io::DataMut::stream(io::ElementSliceMut(atom->element, first, count),
                               io::StreamDataShape::interleaved(width, frame.frame_count));
}

// What a Process stage does once its inputs are in the frame's input views: its output buffers, its
// processor run over them, and their sealing into its registers.
template <class Registers>
RunResult process_pushed(const Processor& processor, std::span<const ops::PortType> output_types,
                         Registers registers, bool stateful, std::uint64_t state_slot, std::size_t index,
                         Frame& frame, RunState& state, RunContext& context, EventCapacity capacity,
                         std::uint32_t direct, const FrameOutputs* outputs) noexcept
{
    // Room for events grows with the frame: 2 per frame over 64 frames plus a base of 8 gives 136.
    // An overflow stops the run, because a wrapped result would be a small capacity that looks
    // valid.
    std::size_t events = 0;
    if (__builtin_mul_overflow(capacity.per_frame, frame.frame_count, &events) ||
        __builtin_add_overflow(events, capacity.base, &events))
        base::fatal_stop(mm::event_capacity_overflow);
    // Buffers left by a processor that failed must go first: the loop below takes its port number
    // from the list's size, and sealing pairs buffers with registers by position.
    frame.output_buffers.clear();
    std::uint32_t whole = whole_dense_outputs(processor);
    for (const ops::PortType& type : output_types)
    {
        std::size_t port = frame.output_buffers.size();
        // Bit `port` of the mask means the processor writes that output whole, so it needs no
        // zeroing. A mask of 0b101 skips it for ports 0 and 2 but not for port 1. Ports from 32 up
        // have no bit and are zeroed; the range test comes first because shifting a 32-bit value
        // by 32 or more is undefined.
        bool zeroed = port >= 32 || (whole >> port & 1u) == 0;
        // The caller's buffer saves the Return its copy.
        if (int value = returned_as(direct, port);
            value >= 0 && outputs != nullptr && port < registers.size())
            if (std::optional<io::DataMut> buffer = caller_segment(
                    type, registers[port], static_cast<std::size_t>(value), frame, *outputs, zeroed))
            {
                frame.output_buffers.push_within(*buffer);
                continue;
            }
        frame.output_buffers.push_within(
            alloc_output_buffer(context.arena, type, frame.frame_count, events, zeroed));
    }
    // A stateless processor is passed null; a stateful one gets the entry of its own slot, which
    // persists in RunState between frames.
    ProcessorState* processor_state = nullptr;
    if (stateful)
    {
        std::size_t slot = static_cast<std::size_t>(state_slot);
        check_index(slot, state.processor_states.size());
        processor_state = state.processor_states[slot].get();
    }
    // Set before the processor runs, since process receives this context.
    context.current_stage = index;
    // Has to follow both the caller's filling of input_views and the loop above, as it looks at
    // the two lists as they stand.
    check_coverage(frame);
    return process_and_seal(processor, registers, index, frame, processor_state, context);
}

} // namespace

RunResult run_process_stage(const program::Stage::Process& stage, std::size_t index, Frame& frame,
                            RunState& state, RunContext& context, const program::Pipeline& pipeline,
                            EventCapacity capacity, std::uint32_t direct,
                            const FrameOutputs* outputs) noexcept
{
    // The scratch list is shared by the stages of a frame, so views from an earlier stage have to
    // be dropped before this one's are pushed in port order.
    frame.input_views.clear();
    for (const program::StageOperand& operand : stage.inputs)
    {
        // True means the view has already been pushed. Other operands go through read_operand,
        // which can fail; that return comes before any output buffer is allocated or register
        // written.
        if (push_plain_operand(operand, frame))
            continue;
        auto view = read_operand(operand, frame, context, pipeline);
        if (!view)
            return base::fail(std::move(view).error());
        frame.input_views.push_within(*view);
    }
    return process_pushed(*stage.processor, stage.output_types, StageRegisters{stage.outputs}, stage.stateful,
                          stage.state_slot, index, frame, state, context, capacity, direct, outputs);
}

RunResult run_process_record(const InterpretedStage& record, std::span<const std::uint32_t> words,
                             std::size_t index, Frame& frame, RunState& state, RunContext& context,
                             EventCapacity capacity, std::uint32_t direct,
                             const FrameOutputs* outputs) noexcept
{
    frame.input_views.clear();
    // The words hold the operands first and the output registers right after. With 2 operands and
    // 1 output, words 0 and 1 are inputs and word 2 is the register. The span must hold at least
    // operands + outputs words. Unlike run_process_stage, this path has no read that can fail.
    for (std::uint32_t word : words.first(record.operands))
        frame.input_views.push_within(word_view(word, frame));
    return process_pushed(*record.processor, {record.output_types, record.outputs},
                          WordRegisters{words.subspan(record.operands, record.outputs)}, record.stateful,
                          record.slot, index, frame, state, context, capacity, direct, outputs);
}

io::DataRef load_memory(const data_type::ElementVec& memory, Arena& arena) noexcept
{
    if (memory.element_type() == PrimitiveType::unit)
        base::fatal_stop(mm::unit_memory);
    std::span<const std::byte> bytes = memory.bytes();
    std::size_t size = data_type::element_size(memory.element_type());
    void* copy = arena.allocate_bytes(bytes.size(), size);
    // An empty memory may have a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return io::DataRef::uniform(io::ElementSlice(memory.element_type(), copy, memory.size()));
}

// Overwrites the memory's elements in place after checking that the value fits. The order of the
// checks decides which message is reported: a stream of the wrong element type stops for its type,
// not for being a stream.
void store_memory(const io::DataRef& value, data_type::ElementVec& memory) noexcept
{
    const io::EventDataRef* events = value.events();
    if (events != nullptr && events->kind() == data_type::EventKind::structured)
        base::fatal_stop(mm::store_structured);
    PrimitiveType type = value.element_type().element();
    if (type != memory.element_type())
    {
        std::string_view input = data_type::text(type);
        std::string_view held = data_type::text(memory.element_type());
        base::fatal_stopf(mm::store_element_type, static_cast<int>(input.size()), input.data(),
                          static_cast<int>(held.size()), held.data());
    }
    if (memory.element_type() == PrimitiveType::unit)
        base::fatal_stop(mm::unit_memory);
    if (value.stream_data() != nullptr)
        base::fatal_stop(mm::store_stream);
    if (events != nullptr)
        base::fatal_stop(mm::store_event);
    // Streams and events have been turned away above, which leaves uniform data to dereference.
    const io::ElementSlice& values = *value.uniform_values();
    // Lengths must match exactly, with no repetition of a single value: one element stored to a
    // memory of four stops the run. The copy below depends on this, as it checks no bounds.
    if (values.size() != memory.size())
        base::fatal_stopf(mm::store_length, values.size(), memory.size());
    // One T serves both sides because the two element types were found equal above.
    data_type::dispatch_element_type(type,
                                     [&](auto tag)
                                     {
                                         using T = typename decltype(tag)::type;
                                         if constexpr (io::detail::is_dense_element_v<T>)
                                         {
                                             std::span<const T> from = values.typed<T>();
                                             std::span<T> to = memory.elements_mut<T>();
                                             std::copy(from.begin(), from.end(), to.begin());
                                         }
                                     });
}

void run_load_stage(const program::Stage::Load& stage, std::size_t index, Frame& frame, RunState& state,
                    Arena& arena) noexcept
{
    std::size_t memory = static_cast<std::size_t>(stage.memory);
    check_index(memory, state.memories.size());
    // A copy, so that a later Store does not change what this register holds.
    write_register(frame, stage.dest.index(), load_memory(state.memories[memory], arena), index);
}

RunResult run_store_stage(const program::Stage::Store& stage, Frame& frame, RunState& state,
                          RunContext& context, const program::Pipeline& pipeline) noexcept
{
    auto value = read_operand(stage.value, frame, context, pipeline);
    // A failed read returns before the memory is touched, so it keeps its previous contents.
    if (!value)
        return base::fail(std::move(value).error());
    std::size_t memory = static_cast<std::size_t>(stage.memory);
    check_index(memory, state.memories.size());
    store_memory(*value, state.memories[memory]);
    return {};
}

void run_reset_state_stage(const program::Stage::ResetState& stage, RunState& state,
                           const program::Program& program, const program::Pipeline& pipeline) noexcept
{
    std::size_t slot = static_cast<std::size_t>(stage.slot);
    // The slot indexes two parallel tables, the nested states here and their target pipelines
    // below. Each is checked against its own size before use, and the state must exist, since
    // reset is called through its pointer.
    check_index(slot, state.call_states.size());
    if (!state.call_states[slot])
        base::fatal_stop(mm::reset_needs_state);
    check_index(slot, pipeline.call_state_slot_targets.size());
    state.call_states[slot]->reset(program, pipeline.call_state_slot_targets[slot]);
}

} // namespace tarnel::run
