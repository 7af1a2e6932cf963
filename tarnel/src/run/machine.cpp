// The run loop, frames, the call stack and the control-flow, Copy and Call stages. Audio thread only; every
// allocation comes from the run's arena except the boxed errors of a failed run without a failure reserve.

#include "tarnel/src/run/machine.h"

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/run/block_buffer.h"
#include "tarnel/src/run/direct_outputs.h"
#include "tarnel/src/run/index_check.h"
#include "tarnel/src/run/machine_messages.h"
#include "tarnel/src/run/plan.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarnel::run
{
namespace
{

namespace mm = machine_messages;
using program::Pipeline;
using program::Program;
using program::Stage;

// The alternative of a stage whose kind the run already knows (from its planned step, or from the variant
// itself), read without the variant's index: in a stage record the index sits in the last cache line, apart
// from the payload, and an interpreted stage would otherwise wait on a line it reads nothing else from.
template <class K> [[gnu::always_inline]] inline const K& known_kind(const Stage::Kind& kind) noexcept
{
    const K* payload = std::get_if<K>(&kind);
    if (payload == nullptr)
        __builtin_unreachable();
    return *payload;
}

// The index of alternative `K` in a stage's kind, which the run's dispatch names by number.
template <class K, class Kind> struct KindIndex;
template <class K, class... Kinds> struct KindIndex<K, std::variant<Kinds...>>
{
    static constexpr std::size_t value = []
    {
        std::size_t index = 0;
        (void)((std::is_same_v<K, Kinds> ? false : (++index, true)) && ...);
        return index;
    }();
};
template <class K> constexpr std::size_t kind_index_of = KindIndex<K, Stage::Kind>::value;
static_assert(kind_index_of<Stage::Copy> == 0 && kind_index_of<Stage::Process> == 1 &&
                  kind_index_of<Stage::Call> == 2 && kind_index_of<Stage::Jump> == 3 &&
                  kind_index_of<Stage::Branch> == 4 && kind_index_of<Stage::Switch> == 5 &&
                  kind_index_of<Stage::Return> == 6 && kind_index_of<Stage::ToStream> == 7 &&
                  kind_index_of<Stage::ReduceFirst> == 8 && kind_index_of<Stage::ReduceLast> == 9 &&
                  kind_index_of<Stage::ReduceAt> == 10 && kind_index_of<Stage::FindFirst> == 11 &&
                  kind_index_of<Stage::Cast> == 12 && kind_index_of<Stage::EmitEvent> == 13 &&
                  kind_index_of<Stage::Load> == 14 && kind_index_of<Stage::Store> == 15 &&
                  kind_index_of<Stage::ResetState> == 16 && kind_index_of<Stage::Splat> == 17,
              "the run machine's dispatch numbers the stage kinds in the variant's order");

// The state whose slots a frame's stages use: its call link's nested state, or the root state.
RunState& state_store(Frame& frame, RunState& root_state) noexcept
{
    return frame.call_link ? *frame.call_link->state : root_state;
}

std::size_t event_capacity_of(const Frame& frame, EventCapacity capacity) noexcept
{
    std::size_t events = 0;
    if (__builtin_mul_overflow(capacity.per_frame, frame.frame_count, &events) ||
        __builtin_add_overflow(events, capacity.base, &events)) [[unlikely]]
        base::fatal_stop(mm::event_capacity_overflow);
    return events;
}

// The outputs a callee's Return writes: the caller's pending Call buffers, seen over the call's segment.
FrameOutputs callee_outputs(const Frame& caller, const CallLink& link) noexcept
{
    std::span<const io::DataMut> buffers = caller.output_buffers.items();
    for (std::size_t port = 0; port < buffers.size(); ++port)
        if (const io::UntypedStreamMut* stream = buffers[port].stream_data();
            stream != nullptr && stream->shape.frames < caller.frame_count)
            stop_with(IoViewError::port_too_short(port, stream->shape.frames, caller.frame_count));
    if (link.start > link.end)
        stop_with(IoViewError::range_runs_backwards(link.start, link.end));
    if (link.end > caller.frame_count)
        stop_with(IoViewError::range_escapes_view(link.start, link.end, caller.frame_count));
    return {buffers, link.start, link.end, caller.pending_prefills};
}

// Whether compose_from writes every element of `destination` from `value`: a scalar fills it, and a stream
// with at least its channels and frames is copied over all of them (or the copy stops). Anything else may
// leave elements alone.
bool covers(const io::DataMut& destination, const io::DataRef& value) noexcept
{
    if (const io::ElementSlice* uniform = value.uniform_values(); uniform != nullptr && uniform->size() == 1)
        return true;
    const io::UntypedStreamMut* to = destination.stream_data();
    const io::UntypedStreamRef* from = value.stream_data();
    return to != nullptr && from != nullptr && from->shape.channels >= to->shape.channels &&
           from->shape.frames >= to->shape.frames;
}

// In the reserve's storage when it has room, so that the audio thread allocates nothing; on the heap
// otherwise.
RunError wrap_failure(RunError error, const RunContext& context, FailureReserve* reserve)
{
    std::span<const CallFrame> stack = context.call_stack.items();
    std::vector<CallFrame> frames;
    std::unique_ptr<RunError> box;
    if (reserve != nullptr && reserve->take(stack.size(), frames, box))
    {
        frames.assign(stack.begin(), stack.end());
        *box = std::move(error);
        return RunError(errors::PipelineFailed{std::move(frames), std::move(box)});
    }
    return RunError::pipeline_failed(std::vector<CallFrame>(stack.begin(), stack.end()), std::move(error));
}

struct Jumped
{
    std::size_t target;
};

base::Result<Jumped, RunError> run_branch(const Stage::Branch& stage, const Frame& frame, RunContext& context,
                                          const Pipeline& pipeline) noexcept
{
    auto condition = read_operand(stage.condition, frame, context, pipeline);
    if (!condition)
        return base::fail(std::move(condition).error());
    const io::ElementSlice* uniform = condition->uniform_values();
    if (uniform == nullptr || uniform->size() != 1)
        base::fatal_stop(mm::branch_not_scalar);
    Scalar value = *uniform->single_value();
    if (value.element_type() != data_type::PrimitiveType::bool_)
        return base::fail(RunError(errors::OperandTypeMismatch{
            OperandSite::branch_condition, DataType::primitive(data_type::PrimitiveType::bool_), value}));
    return Jumped{value.as_bool() ? stage.then_target : stage.else_target};
}

base::Result<Jumped, RunError> run_switch(const Stage::Switch& stage, const Frame& frame, RunContext& context,
                                          const Pipeline& pipeline) noexcept
{
    auto scrutinee = read_operand(stage.scrutinee, frame, context, pipeline);
    if (!scrutinee)
        return base::fail(std::move(scrutinee).error());
    const io::ElementSlice* uniform = scrutinee->uniform_values();
    if (uniform == nullptr || uniform->size() != 1)
        base::fatal_stop(mm::switch_not_scalar);
    Scalar value = *uniform->single_value();
    DataType i32 = DataType::primitive(data_type::PrimitiveType::i32);
    if (value.element_type() != data_type::PrimitiveType::i32)
        return base::fail(RunError(errors::OperandTypeMismatch{OperandSite::switch_scrutinee, i32, value}));
    // Arms after the first match are never looked at, so a bad pattern there does not fail.
    for (const Stage::SwitchArm& arm : stage.arms)
    {
        if (arm.pattern.element_type() != data_type::PrimitiveType::i32)
            return base::fail(
                RunError(errors::OperandTypeMismatch{OperandSite::switch_arm_pattern, i32, arm.pattern}));
        if (arm.pattern == value)
            return Jumped{arm.target};
    }
    return Jumped{stage.default_target};
}

RunResult run_copy(const Stage::Copy& stage, std::size_t index, Frame& frame, RunContext& context,
                   const Pipeline& pipeline) noexcept
{
    std::size_t dst = stage.dest.index();
    // A held element is copied as it is, without a view of it in the arena.
    if (const auto* reg = stage.source.as<program::StageOperand::Register>())
        if (std::size_t src = reg->index.index(); src < frame.slots.size() && frame.slots[src].written())
        {
            check_index(dst, frame.slots.size());
            copy_register(frame, dst, src, index);
            return {};
        }
    io::DataRef value;
    if (!assign_plain_operand(stage.source, frame, value))
    {
        auto read = read_operand(stage.source, frame, context, pipeline);
        if (!read)
            return base::fail(std::move(read).error());
        value = *read;
    }
    write_register(frame, dst, value, index);
    return {};
}

// What a Call's pending pre-fill points at for a fresh stream buffer that it left unzeroed over the segment:
// the Return zeroes the frames its value does not write, as a zeroed buffer would have held.
const io::DataRef unzeroed_segment;

// Writes the frames of a Call's output over the segment that its Return's value leaves: the earlier value's
// frames, or zeros in a fresh buffer.
void restore_segment(const io::DataMut& output, const io::DataRef& pending, std::size_t start,
                     std::size_t end) noexcept
{
    if (&pending != &unzeroed_segment)
    {
        compose_from(output.slice_frames(start, end), pending.slice_frames(start, end));
        return;
    }
    const io::UntypedStreamMut& stream = *output.stream_data();
    std::size_t bytes_per_frame =
        stream.shape.channels * data_type::element_size(stream.values.element_type());
    std::memset(static_cast<unsigned char*>(stream.values.data()) + start * bytes_per_frame, 0,
                (end - start) * bytes_per_frame);
}

// A fresh buffer for a stream output of a Call, zeroed outside the segment only: the segment is the callee's
// Return's to write. Null for any other output, which takes a zeroed buffer.
std::optional<io::DataMut> segment_stream_buffer(Arena& arena, const ops::PortType& port, std::size_t frames,
                                                 std::size_t start, std::size_t end,
                                                 bool zero_outside = true) noexcept
{
    const ops::AtomType* atom = port.as_atom();
    if (atom == nullptr || atom->timing != data_type::Timing::stream || start >= end || end > frames)
        return std::nullopt;
    std::size_t size = data_type::element_size(atom->element);
    std::uint16_t width = atom->width.value_or(1);
    std::size_t count = 0;
    if (size == 0 || width == 0 || __builtin_mul_overflow(frames, std::size_t{width}, &count))
        return std::nullopt;
    auto* data =
        static_cast<unsigned char*>(allocate_block_bytes(arena, Arena::byte_size(count, size), size));
    std::size_t bytes_per_frame = std::size_t{width} * size;
    // A Call over the whole frame, the common case, has nothing outside its segment: no call at all then.
    if (zero_outside && start != 0)
        std::memset(data, 0, start * bytes_per_frame);
    if (zero_outside && end != frames)
        std::memset(data + end * bytes_per_frame, 0, (frames - end) * bytes_per_frame);
    return io::DataMut::stream(io::ElementSliceMut(atom->element, data, count),
                               io::StreamDataShape::interleaved(width, frames));
}

// A Return of `count` values, each read into the view it is given by `read(i, view)`.
template <class Read>
RunResult return_values(std::size_t count, Read read, const FrameOutputs& outputs,
                        RunContext& context) noexcept
{
    // One view for every value, in the arena, written whole each time instead of zeroed first, as a Call's
    // arguments are.
    io::DataRef& value = context.arena.allocate<io::DataRef>(1)[0];
    for (std::size_t i = 0; i < count; ++i)
    {
        if (RunResult ran = read(i, value); !ran) [[unlikely]]
            return ran;
        if (i >= outputs.views.size())
            base::fatal_stopf(mm::output_not_provided, i);
        const io::DataMut& output = outputs.views[i];
        if (const io::UntypedStreamMut* stream = output.stream_data();
            stream != nullptr && (outputs.end > stream->shape.frames || outputs.start > outputs.end))
            base::fatal_stopf(mm::output_not_provided, i);
        io::DataMut segment = output.slice_frames(outputs.start, outputs.end);
        if (i < outputs.pending_prefills.size() && outputs.pending_prefills[i] != nullptr &&
            !covers(segment, value))
            restore_segment(output, *outputs.pending_prefills[i], outputs.start, outputs.end);
        compose_from(segment, value);
    }
    // Outputs without a value keep their pre-fill.
    for (std::size_t i = count; i < outputs.pending_prefills.size(); ++i)
        if (outputs.pending_prefills[i] != nullptr)
            restore_segment(outputs.views[i], *outputs.pending_prefills[i], outputs.start, outputs.end);
    return {};
}

RunResult run_return(const Stage::Return& stage, const Frame& frame, const FrameOutputs& outputs,
                     RunContext& context, const Pipeline& pipeline) noexcept
{
    return return_values(
        stage.values.size(),
        [&](std::size_t i, io::DataRef& value) -> RunResult
        {
            if (assign_plain_operand(stage.values[i], frame, value))
                return {};
            auto read = read_operand(stage.values[i], frame, context, pipeline);
            if (!read)
                return base::fail(std::move(read).error());
            std::construct_at(&value, *read);
            return {};
        },
        outputs, context);
}

// A Return from its record's words, whose inputs are present.
RunResult run_return_record(std::span<const std::uint32_t> values, const Frame& frame,
                            const FrameOutputs& outputs, RunContext& context) noexcept
{
    return return_values(
        values.size(),
        [&](std::size_t i, io::DataRef& value) -> RunResult
        {
            value = word_view(values[i], frame);
            return {};
        },
        outputs, context);
}

// The buffer of the register's earlier value, when the plan lets the Call write in place and that value is
// an interleaved stream of the output's own type and layout over the frame.
std::optional<io::DataMut> in_place_buffer(const StagePlan& plan, const io::DataRef& earlier,
                                           std::size_t frame_count) noexcept
{
    const io::UntypedStreamRef* stream = earlier.stream_data();
    if (stream == nullptr || stream->values.element_type() != plan.element ||
        data_type::element_size(plan.element) == 0 ||
        stream->shape != io::StreamDataShape::interleaved(plan.width, frame_count) ||
        stream->values.size() != frame_count * plan.width)
        return std::nullopt;
    // The plan found that no other view reaches this buffer of the run's own.
    return io::DataMut::stream(
        io::ElementSliceMut(plan.element, const_cast<void*>(stream->values.data()), stream->values.size()),
        stream->shape);
}

// What a Call does once its arguments are in the arena and its segment is read: the segment checked, its
// output buffers made, and the frame suspended on it.
template <class Registers, class MakeArguments>
base::Result<CallRequest, RunError>
request_call(MakeArguments make_arguments, std::size_t offset, std::size_t length,
             std::span<const ops::PortType> output_types, Registers registers, PipelineIndex callee,
             std::size_t call_state_slot, std::size_t index, Frame& frame, RunContext& context,
             EventCapacity capacity, const StagePlan* plan, std::uint32_t direct) noexcept;

base::Result<CallRequest, RunError> run_call(const Stage::Call& stage, std::size_t index, Frame& frame,
                                             RunContext& context, const Pipeline& pipeline,
                                             EventCapacity capacity, const StagePlan* plan,
                                             std::uint32_t direct) noexcept
{
    std::span<io::DataRef> arguments = context.arena.allocate<io::DataRef>(stage.args.size());
    for (std::size_t i = 0; i < stage.args.size(); ++i)
    {
        // Each argument is written whole either way, so it is not first zeroed: a view is the size of many
        // words, and a Call of many arguments would clear them all only to overwrite them.
        if (assign_plain_operand(stage.args[i], frame, arguments[i]))
            continue;
        auto argument = read_operand(stage.args[i], frame, context, pipeline);
        if (!argument)
            return base::fail(std::move(argument).error());
        std::construct_at(&arguments[i], *argument);
    }
    // Constants the plan has read already cannot fail, so the order of the errors stays the same.
    base::Result<std::size_t, RunError> offset =
        plan != nullptr && plan->call_offset >= 0
            ? static_cast<std::size_t>(plan->call_offset)
            : read_segment_operand(stage.offset, "offset", frame, context, pipeline);
    if (!offset)
        return base::fail(std::move(offset).error());
    base::Result<std::size_t, RunError> length =
        plan != nullptr && plan->call_length >= 0
            ? static_cast<std::size_t>(plan->call_length)
            : read_segment_operand(stage.length, "length", frame, context, pipeline);
    if (!length)
        return base::fail(std::move(length).error());
    return request_call([arguments](CallRequest& request) { request.arguments = arguments; }, *offset,
                        *length, stage.output_types, StageRegisters{stage.outputs}, stage.callee,
                        static_cast<std::size_t>(stage.call_state_slot), index, frame, context, capacity,
                        plan, direct);
}

// A Call from its record's words and its segment, whose inputs are present and whose offset and length are
// each the plan's constant or the segment length (record_segment).
base::Result<CallRequest, RunError> run_call_record(const InterpretedStage& record,
                                                    std::span<const std::uint32_t> words, std::size_t index,
                                                    Frame& frame, RunContext& context, EventCapacity capacity,
                                                    const StagePlan& plan) noexcept
{
    // Each operand is read here, as the stage's own path reads its arguments before anything else (a
    // register read before it is written stops first). A held element read as a view is copied into the
    // arena for the register to keep, so that copy is made before the arguments' mark below.
    std::span<const std::uint32_t> operands = words.first(record.operands);
    for (std::uint32_t word : operands)
        if ((word & input_word) == 0)
            register_operand(frame, word);
    const std::size_t offset =
        record.offset_is_frame_count ? frame.frame_count : static_cast<std::size_t>(plan.call_offset);
    const std::size_t length =
        record.length_is_frame_count ? frame.frame_count : static_cast<std::size_t>(plan.call_length);
    // Reading the operands cannot fail, so the arguments can come after the output buffers, which outlive
    // the callee, and go back to the arena with the callee's own memory once it returns.
    const auto make_arguments = [&](CallRequest& request)
    {
        request.arguments_mark = context.arena.mark();
        std::span<io::DataRef> arguments = context.arena.allocate<io::DataRef>(operands.size());
        for (std::size_t i = 0; i < arguments.size(); ++i)
            arguments[i] = word_view(operands[i], frame);
        request.arguments = arguments;
    };
    return request_call(make_arguments, offset, length, {record.output_types, record.outputs},
                        WordRegisters{words.subspan(record.operands, record.outputs)},
                        PipelineIndex{record.callee}, record.slot, index, frame, context, capacity, &plan,
                        record.direct);
}

template <class Registers, class MakeArguments>
base::Result<CallRequest, RunError>
request_call(MakeArguments make_arguments, std::size_t offset, std::size_t length,
             std::span<const ops::PortType> output_types, Registers registers, PipelineIndex callee,
             std::size_t call_state_slot, std::size_t index, Frame& frame, RunContext& context,
             EventCapacity capacity, const StagePlan* plan, std::uint32_t direct) noexcept
{
    if (offset > frame.frame_count || frame.frame_count - offset < length)
        return base::fail(RunError(errors::InvalidSegmentRange{offset, length, frame.frame_count}));

    std::size_t events = event_capacity_of(frame, capacity);
    std::size_t outputs = std::min(registers.size(), output_types.size());
    frame.output_buffers.clear();
    frame.pending_prefills = {};
    auto set_pending = [&](std::size_t i, const io::DataRef* source)
    {
        if (frame.pending_prefills.empty())
        {
            frame.pending_prefills = context.arena.allocate<const io::DataRef*>(outputs);
            for (const io::DataRef*& pending : frame.pending_prefills)
                pending = nullptr;
        }
        frame.pending_prefills[i] = source;
    };
    for (std::size_t i = 0; i < outputs; ++i)
    {
        std::size_t reg = registers[i];
        check_index(reg, frame.slots.size());
        // No stage reads the register, so what the frames hold around the callee's segment is never seen.
        if (unread_call_output(direct, i))
            if (std::optional<io::DataMut> buffer = segment_stream_buffer(
                    context.arena, output_types[i], frame.frame_count, offset, offset + length, false))
            {
                frame.output_buffers.push_within(*buffer);
                continue;
            }
        // Frames outside the segment keep the register's earlier value, but never this Call's own result
        // from an earlier turn of a loop. The segment's frames are left to the callee's Return, which
        // copies them only where its value does not write them (the register is not sealed before then).
        if (const RegisterSlot& slot = frame.slots[reg]; slot.written() && slot.writer != index)
        {
            const io::DataRef& earlier = register_view(frame, reg);
            if (plan != nullptr && plan->call_in_place)
                if (std::optional<io::DataMut> buffer = in_place_buffer(*plan, earlier, frame.frame_count))
                {
                    frame.output_buffers.push_within(*buffer);
                    continue;
                }
            bool skipped = false;
            frame.output_buffers.push_within(alloc_prefilled_buffer(context.arena, output_types[i],
                                                                    frame.frame_count, events, earlier,
                                                                    &skipped, offset, offset + length));
            if (skipped)
                set_pending(i, &earlier);
        }
        else if (std::optional<io::DataMut> buffer = segment_stream_buffer(
                     context.arena, output_types[i], frame.frame_count, offset, offset + length))
        {
            frame.output_buffers.push_within(*buffer);
            set_pending(i, &unzeroed_segment);
        }
        else
            frame.output_buffers.push_within(
                alloc_output_buffer(context.arena, output_types[i], frame.frame_count, events));
    }
    frame.resume_point = index;
    frame.suspended = true;
    CallRequest request{{}, callee, call_state_slot, offset, offset + length};
    make_arguments(request);
    return request;
}

// Whether a Call's record and plan give its offset and length without reading an operand that may fail.
bool record_segment(const InterpretedStage& record, const StagePlan& plan) noexcept
{
    return (record.offset_is_frame_count || plan.call_offset >= 0) &&
           (record.length_is_frame_count || plan.call_length >= 0);
}

// Seals the buffers of the Call the frame was suspended on into its output registers.
// `steps` are the pipeline's planned steps, or empty.
void resume_after_call(Frame& frame, const Pipeline& pipeline, std::span<const PlannedStep> steps,
                       RunContext& context) noexcept
{
    frame.suspended = false;
    // Buffer i was made for register i (request_call pairs them from the front), so a register past the
    // buffers keeps its value, whichever way the Call ran.
    auto seal = [&](auto registers)
    {
        for (std::size_t i = std::min(registers.size(), frame.output_buffers.size()); i-- > 0;)
        {
            io::DataMut buffer = frame.output_buffers.back();
            frame.output_buffers.pop();
            seal_output(frame, registers[i], buffer, frame.resume_point, context);
        }
    };
    // A Call with a record names its registers there, whichever way it ran.
    if (frame.resume_point < steps.size() && steps[frame.resume_point].kind == kind_index_of<Stage::Call> &&
        steps[frame.resume_point].record != no_record)
    {
        const InterpretedStage& record = context.plan->records()[steps[frame.resume_point].record];
        seal(WordRegisters{context.plan->words().subspan(record.words + record.operands, record.outputs)});
        return;
    }
    const Stage::Call* call = nullptr;
    if (frame.resume_point < pipeline.stages.size())
    {
        const Stage::Kind& kind = pipeline.stages[frame.resume_point].kind;
        if (steps.empty())
            call = std::get_if<Stage::Call>(&kind);
        else if (steps[frame.resume_point].kind == kind_index_of<Stage::Call>)
            call = &known_kind<Stage::Call>(kind);
    }
    if (call == nullptr)
        base::fatal_stop(mm::suspended_on_call);
    seal(StageRegisters{call->outputs});
}

// Bytes per element of `type`, as element_size gives them, from a constant of the machine word instead of a
// table that the compiler builds on the stack at every call of a planned stage.
constexpr std::size_t planned_element_size(data_type::PrimitiveType type) noexcept
{
    return (std::size_t{0x848410} >> (4 * data_type::code(type))) & 0xf;
}
static_assert(
    []
    {
        for (data_type::PrimitiveType type : data_type::all_primitive_types)
            if (planned_element_size(type) != data_type::element_size(type))
                return false;
        return true;
    }());

// Copies one element of `size` bytes (as planned_element_size gives them) by a copy of fixed size.
[[gnu::always_inline]] inline void copy_element(void* to, const void* from, std::size_t size) noexcept
{
    switch (size)
    {
    case 1:
        std::memcpy(to, from, 1);
        break;
    case 4:
        std::memcpy(to, from, 4);
        break;
    case 8:
        std::memcpy(to, from, 8);
        break;
    default:
        std::memcpy(to, from, size);
    }
}

// The view a planned register or input operand reads, or null when the register is unwritten or holds an
// element (its slot is read first) or the input missing.
[[gnu::always_inline]] inline const io::DataRef* planned_view(const PlannedOperand& operand,
                                                              const Frame& frame) noexcept
{
    if (operand.source == PlannedOperand::Source::reg)
        return frame.slots[operand.index].form == RegisterSlot::Form::view ? &frame.views[operand.index]
                                                                           : nullptr;
    return operand.index < frame.inputs.views.size() ? &frame.inputs.views[operand.index] : nullptr;
}

// The element a planned operand reads, or null when its view at run time is not one element of the plan's
// type (or the register is unwritten, or the input missing): the interpreter then runs the stage with its
// stops and errors.
[[gnu::always_inline]] inline const void* planned_element(const PlannedOperand& operand, const Frame& frame,
                                                          data_type::PrimitiveType element) noexcept
{
    if (operand.source == PlannedOperand::Source::constant)
        return &operand.bits;
    if (operand.source == PlannedOperand::Source::segment_length)
        return element == data_type::PrimitiveType::i32 ? frame.frame_count_cell : nullptr;
    if (operand.source == PlannedOperand::Source::reg)
        if (const RegisterSlot& slot = frame.slots[operand.index]; slot.holds_element())
            return slot.element == element ? &slot.bits : nullptr;
    const io::DataRef* view = planned_view(operand, frame);
    if (view == nullptr)
        return nullptr;
    const io::ElementSlice* uniform = view->uniform_values();
    if (uniform == nullptr || uniform->size() != 1 || uniform->element_type() != element)
        return nullptr;
    return uniform->data();
}

// A planned uniform scalar stage: what the processor's path leaves behind (the stage index in the context,
// the one element in the output register) from one kernel call; false, with nothing done, when an operand is
// not what the plan expects. A Cast leaves the context's stage alone, as its own path does.
bool run_planned_stage(const StagePlan& plan, std::size_t index, Frame& frame, RunContext& context,
                       bool sets_stage = true) noexcept
{
    const void* a = planned_element(plan.operands[0], frame, plan.operand_element);
    if (a == nullptr)
        return false;
    const void* b = planned_element(plan.operands[1], frame, plan.operand_element);
    if (b == nullptr)
        return false;
    std::uint64_t result = 0; // room for the widest element
    if (!plan.kernel(a, b, &result))
        return false;
    if (plan.else_target != 0)
        for (const PlannedOperand& operand :
             context.plan->folded_operands().subspan(plan.memory, plan.else_target))
        {
            const void* more = planned_element(operand, frame, plan.operand_element);
            std::uint64_t folded = 0;
            if (more == nullptr || !plan.kernel(&result, more, &folded))
                return false;
            result = folded;
        }
    if (sets_stage)
        context.current_stage = index;
    hold_register(frame, plan.output, plan.element, result, index);
    return true;
}

// A planned EmitEvent: the event its own path publishes, the payload copied into the arena as one uniform
// element; false, with nothing done, when the code or payload is not one element of the plan's type or no
// frame is active. A full list drops the event before any operand is read, as the stage's own path does.
bool run_planned_emit(const StagePlan& plan, std::size_t index, const Frame& frame,
                      RunContext& context) noexcept
{
    if (context.emitted_events.is_full())
    {
        ++context.events_dropped;
        return true;
    }
    const void* code = planned_element(plan.operands[0], frame, data_type::PrimitiveType::i32);
    if (code == nullptr || context.call_stack.empty())
        return false;
    std::optional<io::DataRef> payload;
    if (plan.width != 0)
    {
        const void* value = planned_element(plan.operands[1], frame, plan.element);
        if (value == nullptr)
            return false;
        io::DataMut copy = alloc_atom_events(context.arena, io::DataShape::uniform(1), plan.element);
        copy_element(copy.uniform_values()->data(), value, planned_element_size(plan.element));
        payload = copy.into_ref();
    }
    std::int32_t value;
    std::memcpy(&value, code, sizeof value);
    std::span<const CallSite> sites =
        copy_call_sites(context.call_stack, context.arena, std::source_location::current());
    const CallFrame& top = context.call_stack[context.call_stack.size() - 1];
    context.emitted_events.push(EmittedEvent{payload, sites, top.pipeline, index, top.segment, value});
    return true;
}

// A planned Copy: what the source register holds, the input's view, the segment length, or the constant the
// plan holds (a splat's viewed as the interpreter broadcasts it over the frame); false, with nothing done,
// when the register is unwritten or the input missing.
bool run_planned_copy(const StagePlan& plan, std::size_t index, Frame& frame) noexcept
{
    const PlannedOperand& source = plan.operands[0];
    if (source.source == PlannedOperand::Source::reg)
    {
        if (!frame.slots[source.index].written())
            return false;
        copy_register(frame, plan.output, source.index, index);
    }
    else if (source.source == PlannedOperand::Source::input)
    {
        if (source.index >= frame.inputs.views.size())
            return false;
        write_register(frame, plan.output, input_view(frame, source.index), index);
    }
    else if (source.source == PlannedOperand::Source::segment_length)
        hold_register(frame, plan.output, data_type::PrimitiveType::i32,
                      static_cast<std::uint32_t>(*frame.frame_count_cell), index);
    else if (plan.width != 0)
        write_register(frame, plan.output,
                       io::DataRef::stream(io::ElementSlice(plan.element, &plan.operands[0].bits,
                                                            frame.frame_count == 0 ? 0 : 1),
                                           {0, frame.frame_count, 0, plan.width}),
                       index);
    else
        hold_register(frame, plan.output, plan.element, plan.operands[0].bits, index);
    return true;
}

// The planned one-element memory in `state`, or null when the state's memory is not what the plan expects.
data_type::ElementVec* planned_cell(const StagePlan& plan, RunState& state) noexcept
{
    if (plan.memory >= state.memories.size())
        return nullptr;
    data_type::ElementVec& memory = state.memories[plan.memory];
    return memory.element_type() == plan.element && memory.size() == 1 ? &memory : nullptr;
}

// A planned Load: the one element held in the register, a copy as load_memory makes one; false, with nothing
// done, when the memory is not what the plan expects.
bool run_planned_load(const StagePlan& plan, std::size_t index, Frame& frame, RunState& state) noexcept
{
    const data_type::ElementVec* memory = planned_cell(plan, state);
    if (memory == nullptr)
        return false;
    std::uint64_t bits = 0;
    copy_element(&bits, memory->bytes().data(), planned_element_size(plan.element));
    hold_register(frame, plan.output, plan.element, bits, index);
    return true;
}

// A planned Store: the value's one element into the memory, as store_memory writes it; false, with nothing
// done, when the value or the memory is not what the plan expects.
bool run_planned_store(const StagePlan& plan, const Frame& frame, RunState& state) noexcept
{
    data_type::ElementVec* memory = planned_cell(plan, state);
    if (memory == nullptr)
        return false;
    const void* value = planned_element(plan.operands[0], frame, plan.element);
    if (value == nullptr)
        return false;
    // The state owns the memory's bytes and lends them to the run: only its own stages write them.
    copy_element(const_cast<std::byte*>(memory->bytes().data()), value, planned_element_size(plan.element));
    return true;
}

// An operand of a planned stream stage as the kernel reads it: a run of the stage's elements, or a single
// value.
struct StreamOperand
{
    const void* data = nullptr;
    bool value = false;
};

// Whether the one element at `data` is a NaN of `element`.
bool is_nan_element(const void* data, data_type::PrimitiveType element) noexcept
{
    if (element == data_type::PrimitiveType::f32)
    {
        float x;
        std::memcpy(&x, data, sizeof x);
        return x != x;
    }
    if (element == data_type::PrimitiveType::f64)
    {
        double x;
        std::memcpy(&x, data, sizeof x);
        return x != x;
    }
    return false;
}

// What a planned stream operand reads: a one-element uniform value of the plan's type, or the frame's range
// of an interleaved stream of the plan's type and width that reaches over it (an input seen from the frame's
// first frame, as the interpreter cuts it); false for anything else, which the interpreter runs with its
// stops and errors.
[[gnu::always_inline]] inline bool planned_stream_operand(const PlannedOperand& operand, const Frame& frame,
                                                          const StagePlan& plan, StreamOperand& read) noexcept
{
    if (operand.source == PlannedOperand::Source::constant)
    {
        read = {&operand.bits, true};
        return true;
    }
    if (operand.source == PlannedOperand::Source::segment_length)
    {
        read = {frame.frame_count_cell, true};
        return plan.element == data_type::PrimitiveType::i32;
    }
    if (operand.source == PlannedOperand::Source::reg)
        if (const RegisterSlot& slot = frame.slots[operand.index]; slot.holds_element())
        {
            read = {&slot.bits, true};
            return slot.element == plan.element;
        }
    const io::DataRef* view = planned_view(operand, frame);
    if (view == nullptr)
        return false;
    std::size_t first = operand.source == PlannedOperand::Source::input ? frame.inputs.start : 0;
    if (const io::ElementSlice* uniform = view->uniform_values())
    {
        if (uniform->size() != 1 || uniform->element_type() != plan.element)
            return false;
        read = {uniform->data(), true};
        return true;
    }
    const io::UntypedStreamRef* stream = view->stream_data();
    if (stream == nullptr || stream->values.element_type() != plan.element ||
        stream->shape.channels != plan.width || stream->shape.channel_stride != 1 ||
        stream->shape.frame_stride != plan.width || stream->shape.frames < first + frame.frame_count ||
        stream->values.size() < (first + frame.frame_count) * plan.width)
        return false;
    std::size_t size = planned_element_size(plan.element);
    read = {static_cast<const unsigned char*>(stream->values.data()) + first * plan.width * size, false};
    return true;
}

// Both operands of a planned two-operand stage, as the plan expects them and not both single values, and the
// stream form they make; nullopt for anything else, which the interpreter runs.
[[gnu::always_inline]] inline std::optional<StreamForm>
planned_operand_pair(const StagePlan& plan, const Frame& frame, StreamOperand& a, StreamOperand& b) noexcept
{
    if (!planned_stream_operand(plan.operands[0], frame, plan, a) ||
        !planned_stream_operand(plan.operands[1], frame, plan, b) || (a.value && b.value))
        return std::nullopt;
    return a.value ? StreamForm::value_run : (b.value ? StreamForm::run_value : StreamForm::runs);
}

// A planned stream stage: what the processor's path leaves behind (the stage index in the context, a buffer
// of the frame's elements from the arena sealed into the output register) from one kernel loop; false, with
// nothing done, when an operand is not what the plan expects, both are single values, the stage has fewer
// than two elements (where the kernel reads a run as a single value), or a single NaN would leave the bits to
// the processor's kernel.
bool run_planned_stream_stage(const StagePlan& plan, std::size_t index, Frame& frame,
                              RunContext& context) noexcept
{
    const std::size_t n = frame.frame_count * plan.width;
    if (n < 2)
        return false;
    StreamOperand a;
    StreamOperand b;
    const std::optional<StreamForm> form = planned_operand_pair(plan, frame, a, b);
    if (!form)
        return false;
    if (plan.nan_value_declines && ((a.value && is_nan_element(a.data, plan.element)) ||
                                    (b.value && is_nan_element(b.data, plan.element))))
        return false;
    std::size_t size = planned_element_size(plan.element);
    void* out = allocate_block_bytes(context.arena, Arena::byte_size(n, size), size);
    plan.stream(*form, a.data, b.data, out, n);
    context.current_stage = index;
    write_register(frame, plan.output,
                   io::DataRef::stream(io::ElementSlice(plan.element, out, n),
                                       io::StreamDataShape::interleaved(plan.width, frame.frame_count)),
                   index);
    return true;
}

// A planned stream stage whose value only callees that never read it receive: what its path leaves behind
// but the value (the stage index in the context, the register written, with an empty view); false, with
// nothing done, when the stream stage would not run from its plan, so that the interpreter computes it with
// its errors.
bool run_elided_stream_stage(const StagePlan& plan, std::size_t index, Frame& frame,
                             RunContext& context) noexcept
{
    StreamOperand a;
    StreamOperand b;
    if (frame.frame_count * plan.width < 2 || !planned_operand_pair(plan, frame, a, b))
        return false;
    context.current_stage = index;
    write_register(frame, plan.output, io::DataRef(), index);
    return true;
}

// One stage of a planned chain as the tile loop runs it: its kernel, the form it reads its operands in, the
// operand that is not the chain's (a run from its first element, or a single value) and which side it is on.
// Left uninitialised until the chain's stages are read, so that a short chain writes only its own links.
struct ChainLink
{
    StreamKernel kernel;
    const void* other;
    bool other_value;
    bool other_first;
    StreamForm form;
};

// What the last stage of a chain of `count` stages from `index` leaves behind: its index in the context and
// the block `out` sealed into its register.
void finish_chain(const StagePlan* plans, std::size_t count, std::size_t index, Frame& frame,
                  RunContext& context, void* out, std::size_t n) noexcept
{
    const std::size_t last = index + count - 1;
    const StagePlan& first = plans[0];
    context.current_stage = last;
    write_register(frame, plans[count - 1].output,
                   io::DataRef::stream(io::ElementSlice(first.element, out, n),
                                       io::StreamDataShape::interleaved(first.width, frame.frame_count)),
                   last);
}

// A settled chain (settle_chain) of `count` stages from `index` over `n` elements of `size` bytes: its loop
// over the block from the first stage's run, or over what the first stage's kernel wrote; false, with
// nothing done, when the first stage would not run from its plan. The constants were checked when the plan
// was made, so nothing else is read.
bool run_settled_chain(const StagePlan* plans, std::size_t count, std::size_t index, Frame& frame,
                       RunContext& context, std::size_t size) noexcept
{
    const StagePlan& first = plans[0];
    const SettledChain& chain = context.plan->settled_chains()[first.then_target];
    const ChainStep* chain_steps = context.plan->chain_steps().data() + chain.first_step;
    const std::size_t n = frame.frame_count * first.width;
    const void* from = nullptr;
    StreamOperand a;
    StreamOperand b;
    std::optional<StreamForm> form;
    if (chain.run_operand < 2)
    {
        if (!planned_stream_operand(first.operands[chain.run_operand], frame, first, a) || a.value)
            return false;
        from = a.data;
    }
    else
    {
        form = planned_operand_pair(first, frame, a, b);
        if (!form || (first.nan_value_declines && ((a.value && is_nan_element(a.data, first.element)) ||
                                                   (b.value && is_nan_element(b.data, first.element)))))
            return false;
    }
    void* out = allocate_block_bytes(context.arena, Arena::byte_size(n, size), size);
    if (form)
    {
        first.stream(*form, a.data, b.data, out, n);
        from = out;
    }
    chain.kernel(from, out, n, chain_steps, chain.steps);
    finish_chain(plans, count, index, frame, context, out, n);
    return true;
}

// A planned chain of `count` stream stages from stage `index` (plan_stream_chains): what the last stage's
// path leaves behind (its index in the context, a buffer of the frame's elements sealed into its register),
// every stage's kernel run over a tile of the block after the one before, the tiles between them on the
// stack; false, with nothing done, when any stage would not run from its plan. The registers between the
// stages, which only the next stage reads, are never written. Each kernel maps element to element, so running
// it over tiles gives the bits it gives over the whole block.
bool run_planned_chain(const StagePlan* plans, std::size_t count, std::size_t index, Frame& frame,
                       RunContext& context) noexcept
{
    const StagePlan& first = plans[0];
    const std::size_t n = frame.frame_count * first.width;
    if (n < 2 || count < 2 || count > max_chain_stages)
        return false;
    const std::size_t size = planned_element_size(first.element);
    if (first.then_target != no_settled_chain)
        return run_settled_chain(plans, count, index, frame, context, size);
    StreamOperand a;
    StreamOperand b;
    const std::optional<StreamForm> first_form = planned_operand_pair(first, frame, a, b);
    if (!first_form || (first.nan_value_declines && ((a.value && is_nan_element(a.data, first.element)) ||
                                                     (b.value && is_nan_element(b.data, first.element)))))
        return false;
    ChainLink links[max_chain_stages];
    for (std::size_t i = 1; i < count; ++i)
    {
        const StagePlan& plan = plans[i];
        ChainLink& link = links[i];
        // The plan made sure exactly one operand reads the register of the stage before.
        link.other_first = !(plan.operands[0].source == PlannedOperand::Source::reg &&
                             plan.operands[0].index == plans[i - 1].output);
        StreamOperand other;
        if (!planned_stream_operand(plan.operands[link.other_first ? 0 : 1], frame, plan, other) ||
            (plan.nan_value_declines && other.value && is_nan_element(other.data, plan.element)))
            return false;
        link.kernel = plan.stream;
        link.other = other.data;
        link.other_value = other.value;
        link.form = !other.value ? StreamForm::runs
                                 : (link.other_first ? StreamForm::value_run : StreamForm::run_value);
    }
    auto* out =
        static_cast<unsigned char*>(allocate_block_bytes(context.arena, Arena::byte_size(n, size), size));
    // Two tiles, written in turn, stay in the first-level cache beside the stages' other runs, and are long
    // enough that a block of thousands of frames makes few calls per stage (with 2 KiB tiles, a block of 4096
    // F32 elements ran a third slower than sixteen whole-block passes). A line apart beyond their length, so
    // that a store to one and a load from the other never share their low twelve address bits.
    constexpr std::size_t tile_bytes = 8192;
    alignas(block_alignment) unsigned char tiles[2][tile_bytes + block_alignment];
    const std::size_t tile = tile_bytes / size;
    auto at = [](const void* data, bool value, std::size_t offset) noexcept
    { return value ? data : static_cast<const unsigned char*>(data) + offset; };
    for (std::size_t start = 0; start < n;)
    {
        std::size_t length = std::min(tile, n - start);
        // A kernel reads a run of one element as a single value: the last tile never holds one alone.
        if (n - start - length == 1)
            --length;
        const std::size_t offset = start * size;
        first.stream(*first_form, at(a.data, a.value, offset), at(b.data, b.value, offset), tiles[0], length);
        for (std::size_t i = 1; i < count; ++i)
        {
            const ChainLink& link = links[i];
            const void* chained = tiles[(i - 1) & 1];
            void* into = i + 1 == count ? out + offset : tiles[i & 1];
            const void* other = at(link.other, link.other_value, offset);
            link.kernel(link.form, link.other_first ? other : chained, link.other_first ? chained : other,
                        into, length);
        }
        start += length;
    }
    finish_chain(plans, count, index, frame, context, out, n);
    return true;
}

// A planned ReduceAt: the source's element at the index clamped into the frame (its only element when it
// is one), held in the output register; false, with nothing done, when the frame has no frames or an
// operand is not what the plan expects.
bool run_planned_reduce_at(const StagePlan& plan, std::size_t index, Frame& frame) noexcept
{
    const std::size_t n = frame.frame_count;
    if (n == 0)
        return false;
    const void* at = planned_element(plan.operands[1], frame, data_type::PrimitiveType::i32);
    if (at == nullptr)
        return false;
    StreamOperand source;
    if (!planned_stream_operand(plan.operands[0], frame, plan, source))
        return false;
    std::int32_t chosen;
    std::memcpy(&chosen, at, sizeof chosen);
    const std::size_t frame_index =
        source.value || chosen <= 0 ? 0 : std::min(static_cast<std::size_t>(chosen), n - 1);
    const std::size_t size = planned_element_size(plan.element);
    std::uint64_t bits = 0;
    copy_element(&bits, static_cast<const unsigned char*>(source.data) + frame_index * size, size);
    hold_register(frame, plan.output, plan.element, bits, index);
    return true;
}

// A planned search: what the comparison and the FindFirst after it leave behind (the comparison's stage
// index in the context, the index found held in the FindFirst's register), without the
// comparison's stream; false, with nothing done, when an operand is not what the plan expects, both are
// single values or the frame has no frames.
bool run_planned_find(const StagePlan& plan, std::size_t index, Frame& frame, RunContext& context) noexcept
{
    const std::size_t n = frame.frame_count;
    if (n == 0)
        return false;
    StreamOperand a;
    StreamOperand b;
    const std::optional<StreamForm> form = planned_operand_pair(plan, frame, a, b);
    if (!form)
        return false;
    // A frame has at most INT32_MAX frames, so the index and the miss both fit.
    const auto found = static_cast<std::int32_t>(plan.find(*form, a.data, b.data, n, plan.memory != 0));
    context.current_stage = index;
    hold_register(frame, plan.output, data_type::PrimitiveType::i32, static_cast<std::uint32_t>(found),
                  index + 1);
    return true;
}

} // namespace

Frame Machine::new_frame(PipelineIndex index, const Pipeline& pipeline, const FrameInputs& inputs,
                         Arena& arena, std::optional<CallLink> call_link) noexcept
{
    std::size_t frame_count = inputs.end < inputs.start ? 0 : inputs.end - inputs.start;
    if (frame_count > static_cast<std::size_t>(INT32_MAX))
        base::fatal_stop(mm::frame_count_range);
    std::int32_t* frame_count_cell = arena.allocate<std::int32_t>(1).data();
    *frame_count_cell = static_cast<std::int32_t>(frame_count);
    std::size_t registers = static_cast<std::size_t>(pipeline.register_count);
    // The arena hands out raw memory: every slot starts unwritten (all zero bytes); a view is written before
    // it is read, so the views stay untouched until then.
    static_assert(std::is_trivially_copyable_v<RegisterSlot> &&
                  RegisterSlot::Form{} == RegisterSlot::Form::unwritten);
    std::span<RegisterSlot> slots = arena.allocate_zeroed<RegisterSlot>(registers);
    std::span<io::DataRef> views = arena.allocate<io::DataRef>(registers);
    ArenaList<io::DataRef> input_views(arena, static_cast<std::size_t>(pipeline.max_stage_operands));
    ArenaList<io::DataMut> output_buffers(arena, static_cast<std::size_t>(pipeline.max_stage_outputs));
    // Built in one initialiser, each member written once, rather than cleared whole and then assigned.
    return Frame{.slots = slots,
                 .views = views,
                 .arena = &arena,
                 .input_views = input_views,
                 .output_buffers = output_buffers,
                 .pending_prefills = {},
                 .inputs = inputs,
                 .frame_count_cell = frame_count_cell,
                 .call_link = call_link,
                 .pipeline = index,
                 .frame_count = frame_count,
                 .resume_point = 0,
                 .suspended = false};
}

void Machine::pop_frame(ArenaList<Frame>& frames, RunState& root_state,
                        BoundedList<CallFrame>& call_stack) noexcept
{
    base::check(!frames.empty(), mm::frame_to_pop);
    std::optional<CallLink> link = frames.back().call_link;
    frames.pop();
    if (!call_stack.empty())
        call_stack.pop();
    if (!link)
        return;
    RunState& store = frames.empty() ? root_state : state_store(frames.back(), root_state);
    check_index(link->slot, store.call_states.size());
    // Back under an owner: an unexpected occupant is dropped by the reset.
    store.call_states[link->slot].reset(link->state);
}

base::Result<std::optional<CallRequest>, RunError>
Machine::run_frame(const Program& program, Frame& frame, RunState& root_state, const FrameOutputs& outputs,
                   RunContext& context, EventCapacity capacity) noexcept
{
    const Pipeline& pipeline = program.pipeline(frame.pipeline);
    RunState& state = state_store(frame, root_state);
    event_capacity_of(frame, capacity);
    std::size_t pc = 0;
    const std::size_t stage_count = pipeline.stages.size();
    std::span<const StagePlan> plan;
    std::span<const PlannedStep> steps;
    std::span<const std::uint32_t> direct;
    if (context.plan != nullptr)
    {
        plan = context.plan->stages(program, frame.pipeline);
        steps = context.plan->steps(program, frame.pipeline);
        direct = context.plan->direct_outputs(program, frame.pipeline);
    }
    if (plan.size() != stage_count || steps.size() != stage_count)
    {
        plan = {};
        steps = {};
    }
    if (direct.size() != stage_count)
        direct = {};
    std::span<const InterpretedStage> records;
    std::span<const std::uint32_t> words;
    if (!steps.empty())
    {
        records = context.plan->records();
        words = context.plan->words();
    }
    if (frame.suspended)
    {
        resume_after_call(frame, pipeline, steps, context);
        pc = frame.resume_point + 1;
    }
    while (pc < stage_count)
    {
        std::size_t next = pc + 1;
        std::size_t kind_index;
        const InterpretedStage* record = nullptr;
        // A planned stage runs from its plan alone, so that a run of them never reads the stages themselves;
        // one whose views are not what the plan expects falls through to the stage's own path. Either way
        // the run goes on past the Jumps that follow it.
        if (!steps.empty())
        {
            const PlannedStep step = steps[pc];
            next = step.next;
            kind_index = step.kind;
            if (step.record != no_record)
                record = &records[step.record];
            const StagePlan& planned = plan[pc];
            bool ran = false;
            switch (step.action)
            {
            case PlannedAction::none:
                break;
            case PlannedAction::scalar:
                ran = run_planned_stage(planned, pc, frame, context);
                break;
            case PlannedAction::tested_scalar:
                ran = run_planned_stage(planned, pc, frame, context);
                // The Branch it goes on to would read the Bool just held and jump on it.
                if (ran)
                {
                    bool taken;
                    std::memcpy(&taken, &frame.slots[planned.output].bits, sizeof taken);
                    next = taken ? plan[next].then_target : plan[next].else_target;
                }
                break;
            case PlannedAction::stream:
                ran = run_planned_stream_stage(planned, pc, frame, context);
                break;
            case PlannedAction::chain:
                ran = run_planned_chain(&planned, planned.memory, pc, frame, context);
                // Otherwise each stage runs on its own, this one from its plan if it can.
                if (!ran)
                {
                    next = pc + 1;
                    ran = run_planned_stream_stage(planned, pc, frame, context);
                }
                break;
            case PlannedAction::cast:
                ran = run_planned_stage(planned, pc, frame, context, false);
                break;
            case PlannedAction::load:
                ran = run_planned_load(planned, pc, frame, state);
                break;
            case PlannedAction::store:
                ran = run_planned_store(planned, frame, state);
                break;
            case PlannedAction::copy:
                ran = run_planned_copy(planned, pc, frame);
                break;
            case PlannedAction::branch:
                if (const void* condition =
                        planned_element(planned.operands[0], frame, data_type::PrimitiveType::bool_))
                {
                    bool taken;
                    std::memcpy(&taken, condition, sizeof taken);
                    next = taken ? planned.then_target : planned.else_target;
                    ran = true;
                }
                break;
            case PlannedAction::switch_:
                if (const void* scrutinee =
                        planned_element(planned.operands[0], frame, data_type::PrimitiveType::i32))
                {
                    std::int32_t value;
                    std::memcpy(&value, scrutinee, sizeof value);
                    next = planned.then_target;
                    for (const PlannedArm& arm :
                         context.plan->switch_arms().subspan(planned.memory, planned.else_target))
                        if (arm.pattern == value)
                        {
                            next = arm.target;
                            break;
                        }
                    ran = true;
                }
                break;
            case PlannedAction::jump:
                next = planned.then_target;
                ran = true;
                break;
            case PlannedAction::emit:
                ran = run_planned_emit(planned, pc, frame, context);
                break;
            case PlannedAction::reduce_at:
                ran = run_planned_reduce_at(planned, pc, frame);
                break;
            case PlannedAction::elide:
                ran = run_elided_stream_stage(planned, pc, frame, context);
                break;
            case PlannedAction::find:
                ran = run_planned_find(planned, pc, frame, context);
                // Interpreted, the comparison goes on to its FindFirst.
                if (!ran)
                    next = pc + 1;
                break;
            }
            if (ran)
            {
                pc = next;
                continue;
            }
        }
        else
            kind_index = pipeline.stages[pc].kind.index();
        const Stage::Kind& kind = pipeline.stages[pc].kind;
        switch (kind_index)
        {
        case 0:
            if (RunResult ran = run_copy(known_kind<Stage::Copy>(kind), pc, frame, context, pipeline); !ran)
                [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 1:
            // Only a called frame's outputs are buffers of the run's own that no input can reach.
            if (record != nullptr && words_present(words.subspan(record->words, record->operands), frame))
            {
                if (RunResult ran = run_process_record(
                        *record, words.subspan(record->words, record->operands + record->outputs), pc, frame,
                        state, context, capacity, frame.call_link ? record->direct : 0, &outputs);
                    !ran) [[unlikely]]
                    return base::fail(std::move(ran).error());
            }
            else if (RunResult ran = run_process_stage(
                         known_kind<Stage::Process>(kind), pc, frame, state, context, pipeline, capacity,
                         direct.empty() || !frame.call_link ? 0 : direct[pc], &outputs);
                     !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 2:
        {
            // A segment operand that may fail is read, with its errors, by the stage's own path.
            auto request =
                record != nullptr && record_segment(*record, plan[pc]) &&
                        words_present(words.subspan(record->words, record->operands), frame)
                    ? run_call_record(*record,
                                      words.subspan(record->words, record->operands + record->outputs), pc,
                                      frame, context, capacity, plan[pc])
                    : run_call(known_kind<Stage::Call>(kind), pc, frame, context, pipeline, capacity,
                               plan.empty() ? nullptr : &plan[pc], direct.empty() ? 0 : direct[pc]);
            if (!request)
                return base::fail(std::move(request).error());
            return std::optional<CallRequest>(*request);
        }
        case 3:
            next = static_cast<std::size_t>(known_kind<Stage::Jump>(kind).target);
            break;
        case 4:
        {
            auto jumped = run_branch(known_kind<Stage::Branch>(kind), frame, context, pipeline);
            if (!jumped)
                return base::fail(std::move(jumped).error());
            next = static_cast<std::size_t>(jumped->target);
            break;
        }
        case 5:
        {
            auto jumped = run_switch(known_kind<Stage::Switch>(kind), frame, context, pipeline);
            if (!jumped)
                return base::fail(std::move(jumped).error());
            next = static_cast<std::size_t>(jumped->target);
            break;
        }
        case 6:
        {
            RunResult returned =
                record != nullptr && words_present(words.subspan(record->words, record->operands), frame)
                    ? run_return_record(words.subspan(record->words, record->operands), frame, outputs,
                                        context)
                    : run_return(known_kind<Stage::Return>(kind), frame, outputs, context, pipeline);
            if (!returned)
                return base::fail(std::move(returned).error());
            return std::optional<CallRequest>();
        }
        case 7:
            if (RunResult ran =
                    run_to_stream_stage(known_kind<Stage::ToStream>(kind), pc, frame, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 8:
            if (RunResult ran = run_reduce_first_stage(known_kind<Stage::ReduceFirst>(kind), pc, frame,
                                                       context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 9:
            if (RunResult ran =
                    run_reduce_last_stage(known_kind<Stage::ReduceLast>(kind), pc, frame, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 10:
            if (RunResult ran =
                    run_reduce_at_stage(known_kind<Stage::ReduceAt>(kind), pc, frame, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 11:
            if (RunResult ran =
                    run_find_first_stage(known_kind<Stage::FindFirst>(kind), pc, frame, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 12:
            if (RunResult ran = run_cast_stage(known_kind<Stage::Cast>(kind), pc, frame, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 13:
            if (RunResult ran =
                    run_emit_event_stage(known_kind<Stage::EmitEvent>(kind), pc, frame, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 14:
            run_load_stage(known_kind<Stage::Load>(kind), pc, frame, state, context.arena);
            break;
        case 15:
            if (RunResult ran =
                    run_store_stage(known_kind<Stage::Store>(kind), frame, state, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        case 16:
            run_reset_state_stage(known_kind<Stage::ResetState>(kind), state, program, pipeline);
            break;
        case 17:
            if (RunResult ran = run_splat_stage(known_kind<Stage::Splat>(kind), pc, frame, context, pipeline);
                !ran) [[unlikely]]
                return base::fail(std::move(ran).error());
            break;
        default:
            base::fatal_stopf("the run machine has no handler for %.*s stages",
                              static_cast<int>(pipeline.stages[pc].kind_name().size()),
                              pipeline.stages[pc].kind_name().data());
        }
        pc = next;
    }
    base::fatal_stop(mm::no_return);
}

RunResult Machine::run_pipeline(const Program& program, PipelineIndex pipeline, const FrameInputs& inputs,
                                const FrameOutputs& outputs, RunState& root_state, RunContext& context,
                                ArenaList<Frame>& frames, EventCapacity capacity,
                                const CallFrame& root_call_frame, FailureReserve* failure_reserve) noexcept
{
    context.call_stack.push(root_call_frame);
    frames.push(new_frame(pipeline, program.pipeline(pipeline), inputs, context.arena, std::nullopt),
                context.arena);
    for (;;)
    {
        Frame& top = frames.back();
        FrameOutputs frame_outputs = outputs;
        if (frames.size() > 1)
        {
            base::check(top.call_link.has_value(), mm::callee_has_link);
            frame_outputs = callee_outputs(frames[frames.size() - 2], *top.call_link);
        }
        auto ran = run_frame(program, top, root_state, frame_outputs, context, capacity);
        if (!ran)
        {
            RunError error = std::move(ran).error();
            while (!frames.empty())
            {
                error = wrap_failure(std::move(error), context, failure_reserve);
                pop_frame(frames, root_state, context.call_stack);
            }
            return base::fail(std::move(error));
        }
        if (!ran->has_value())
        {
            const std::optional<CallLink> link = top.call_link;
            pop_frame(frames, root_state, context.call_stack);
            if (frames.empty())
                return {};
            // The callee's registers, scratch lists and buffers are dead: the next callee reuses their memory
            // while it is still in cache, instead of each call taking fresh lines of the arena.
            if (link && link->events == context.emitted_events.size() &&
                link->frame_storage == frames.storage())
                context.arena.rewind(link->arena_mark);
            continue;
        }
        const CallRequest& request = **ran;
        RunState& store = state_store(top, root_state);
        check_index(request.slot, store.call_states.size());
        std::unique_ptr<RunState>& slot = store.call_states[request.slot];
        if (!slot)
            base::fatal_stop(mm::call_needs_state);
        base::check(!context.call_stack.empty(), mm::segment_from_active_frame);
        std::size_t base_frame = context.call_stack.back().segment.start;
        context.call_stack.push(
            CallFrame{CallSite{top.pipeline, top.resume_point}, request.callee,
                      FrameSegment{base_frame + request.start, base_frame + request.end}});
        const Pipeline& callee = program.pipeline(request.callee);
        // The state leaves its slot for the length of the call; pop_frame puts it back, also on failure.
        // The arguments' mark holds only while nothing that outlives the callee came after it: a frame list
        // grown here does.
        const void* storage = frames.storage();
        frames.make_room(context.arena);
        const Arena::Mark mark = request.arguments_mark && frames.storage() == storage
                                     ? *request.arguments_mark
                                     : context.arena.mark();
        CallLink link{slot.release(),  request.slot, request.start,
                      request.end,     mark,         context.emitted_events.size(),
                      frames.storage()};
        FrameInputs callee_inputs{request.arguments, request.start, request.end};
        frames.push(new_frame(request.callee, callee, callee_inputs, context.arena, link), context.arena);
    }
}

} // namespace tarnel::run
