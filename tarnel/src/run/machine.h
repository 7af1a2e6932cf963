#pragma once
// The run machine: executes one pipeline of a compiled program over one frame range of a block, with nested
// calls over segments, on the audio thread. Frames, registers, argument lists and output buffers live in the
// run's arena; the only persistent data is the RunState the caller lends it.

#include "base/src/result.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/error.h"
#include "tarnel/src/run/failure_reserve.h"
#include "tarnel/src/run/index_check.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/src/run/state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarnel::run
{

class Processor;

// A list in the run's arena: a fixed capacity (the scratch lists) or, for the stacks, doubling in the arena
// when full. Elements are plain values; the arena never runs destructors.
template <class T> class ArenaList
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ArenaList() noexcept = default;
    ArenaList(Arena& arena, std::size_t capacity) noexcept : items_(arena.allocate<T>(capacity)) {}

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](std::size_t i) noexcept { return items_[i]; }
    const T& operator[](std::size_t i) const noexcept { return items_[i]; }
    T& back() noexcept { return items_[size_ - 1]; }
    std::span<T> items() const noexcept { return items_.first(size_); }
    // Where the items are kept: it moves when the list grows.
    const T* storage() const noexcept { return items_.data(); }
    void clear() noexcept { size_ = 0; }
    void pop() noexcept { --size_; }

    // Audio thread. Within the capacity fixed at construction.
    void push_within(const T& item) noexcept
    {
        base::check(size_ < items_.size(), "a scratch list stays within the pipeline's largest stage");
        items_[size_++] = item;
    }
    // Audio thread. Grows in `arena` when full.
    void push(const T& item, Arena& arena) noexcept
    {
        make_room(arena);
        items_[size_++] = item;
    }
    // Audio thread. Grows in `arena` when full, so that the next push does not.
    void make_room(Arena& arena) noexcept
    {
        if (size_ == items_.size())
        {
            std::span<T> grown = arena.allocate<T>(items_.empty() ? 4 : items_.size() * 2);
            for (std::size_t i = 0; i < size_; ++i)
                grown[i] = items_[i];
            items_ = grown;
        }
    }

private:
    std::span<T> items_;
    std::size_t size_ = 0;
};

// What a callee frame holds of its Call. The nested state left its call-state slot for the length of the
// call (the unique_ptr was released into `state`) and goes back there when the frame is popped.
struct CallLink
{
    RunState* state = nullptr;
    std::size_t slot = 0;
    std::size_t start = 0; // the segment, in the caller's frames
    std::size_t end = 0;
    // The run's arena, event list and frame list as they stood before the callee's frame was made. What the
    // callee allocates is its own until it returns (its Return copies its values into the caller's buffers),
    // so then the arena goes back to the mark, unless an event or a grown frame list took room since.
    Arena::Mark arena_mark;
    std::size_t events = 0;
    const void* frame_storage = nullptr;
};

// A frame's pipeline inputs and the frames of them it runs over.
struct FrameInputs
{
    std::span<const io::DataRef> views;
    std::size_t start = 0;
    std::size_t end = 0;
};

// Output views with the frame range a Return writes into them.
struct FrameOutputs
{
    std::span<const io::DataMut> views;
    std::size_t start = 0;
    std::size_t end = 0;
    // Per view, the source of its pre-fill over start..end when the Call left those frames unwritten (null
    // when it wrote them): the Return copies them only where its value does not cover them.
    std::span<const io::DataRef* const> pending_prefills = {};
};

// The part of a register every stage touches, kept dense apart from the views: whether and by which stage it
// was last written and, when a planned stage wrote a single element, that element itself. Any other value is
// the view in the frame's `views`; so is a held element once an interpreted stage reads it, as a copy in the
// arena, so that a view handed on never changes when the register is written again.
struct RegisterSlot
{
    enum class Form : std::uint8_t
    {
        unwritten,
        view,           // views[r] holds the value
        held,           // bits hold the one element
        held_with_view, // as held, and views[r] views a copy of it
    };

    std::uint64_t bits = 0;   // a held element in its first bytes
    std::uint32_t writer = 0; // the stage that last wrote the register (a pipeline's stages fit 32 bits)
    data_type::PrimitiveType element = data_type::PrimitiveType::unit; // of a held element
    Form form = Form::unwritten;

    bool written() const noexcept { return form != Form::unwritten; }
    bool holds_element() const noexcept { return form >= Form::held; }
};
static_assert(sizeof(RegisterSlot) == 16);

// One activation of a pipeline.
struct Frame
{
    std::span<RegisterSlot> slots;
    std::span<io::DataRef> views; // a register's view where its slot says so; raw arena memory elsewhere
    Arena* arena = nullptr;       // where a held element read as a view is copied
    ArenaList<io::DataRef> input_views;    // the running Operator stage's inputs
    ArenaList<io::DataMut> output_buffers; // buffers of an Operator or Call stage waiting to be sealed
    std::span<const io::DataRef*> pending_prefills; // per Call buffer, as FrameOutputs; empty when none
    FrameInputs inputs;
    std::int32_t* frame_count_cell = nullptr; // what SegmentLength reads
    std::optional<CallLink> call_link;        // absent for the root frame
    PipelineIndex pipeline;
    std::size_t frame_count = 0;
    std::size_t resume_point = 0;
    bool suspended = false;
};

// What a frame suspended by a Call asks for.
struct CallRequest
{
    std::span<const io::DataRef> arguments;
    PipelineIndex callee;
    std::size_t slot = 0;
    std::size_t start = 0; // relative to the caller's frames
    std::size_t end = 0;
    // Where the arena stood before the arguments were made, when they came after the Call's output
    // buffers: the arguments are then the callee's alone, and its Return gives their memory back too.
    std::optional<Arena::Mark> arguments_mark = std::nullopt;
};

// Per-frame event capacity: per_frame × frame count + base events in every event buffer of the frame.
struct EventCapacity
{
    std::size_t base = 0;
    std::size_t per_frame = 0;
};

class Machine
{
public:
    // Audio thread. Runs `pipeline` over inputs.start..inputs.end and writes its results into `outputs` over
    // the same range. `frames` is empty on entry and on return; so is the context's call stack, and every
    // nested state is back in its slot. A failure is a PipelineFailed per live frame, outermost first, built
    // in `failure_reserve` when one is lent and has room.
    static RunResult run_pipeline(const program::Program& program, PipelineIndex pipeline,
                                  const FrameInputs& inputs, const FrameOutputs& outputs,
                                  RunState& root_state, RunContext& context, ArenaList<Frame>& frames,
                                  EventCapacity capacity, const CallFrame& root_call_frame,
                                  FailureReserve* failure_reserve = nullptr) noexcept;

    // Audio thread. Runs the frame until it returns (no request), suspends on a Call (the request) or fails.
    static base::Result<std::optional<CallRequest>, RunError>
    run_frame(const program::Program& program, Frame& frame, RunState& root_state,
              const FrameOutputs& outputs, RunContext& context, EventCapacity capacity) noexcept;

    // Audio thread.
    static Frame new_frame(PipelineIndex index, const program::Pipeline& pipeline, const FrameInputs& inputs,
                           Arena& arena, std::optional<CallLink> call_link) noexcept;

    // Audio thread. Pops the top frame and call-stack entry and puts the frame's nested state back.
    static void pop_frame(ArenaList<Frame>& frames, RunState& root_state,
                          BoundedList<CallFrame>& call_stack) noexcept;
};

// Audio thread. Register `reg` of the frame takes `value`, written by stage `stage`.
inline void write_register(Frame& frame, std::size_t reg, const io::DataRef& value,
                           std::size_t stage) noexcept
{
    check_index(reg, frame.slots.size());
    frame.views[reg] = value;
    RegisterSlot& slot = frame.slots[reg];
    slot.form = RegisterSlot::Form::view;
    slot.writer = static_cast<std::uint32_t>(stage);
}

// Audio thread. Register `reg` holds the one element of type `element` in the first bytes of `bits`.
inline void hold_register(Frame& frame, std::size_t reg, data_type::PrimitiveType element, std::uint64_t bits,
                          std::size_t stage) noexcept
{
    RegisterSlot& slot = frame.slots[reg];
    slot.bits = bits;
    slot.writer = static_cast<std::uint32_t>(stage);
    slot.element = element;
    slot.form = RegisterSlot::Form::held;
}

// Audio thread. The view of written register `reg`; a held element is first copied into the arena.
const io::DataRef& register_view(const Frame& frame, std::size_t reg) noexcept;

// Audio thread. As register_view, for a register that is not holding a view; stops when it is unwritten.
const io::DataRef& unviewed_register(const Frame& frame, std::size_t reg) noexcept;

// Audio thread. What a Register operand of register `reg` reads: its view, or the view of its held element;
// stops when the register is unwritten.
[[gnu::always_inline]] inline const io::DataRef& register_operand(const Frame& frame,
                                                                  std::size_t reg) noexcept
{
    check_index(reg, frame.slots.size());
    if (frame.slots[reg].form == RegisterSlot::Form::view) [[likely]]
        return frame.views[reg];
    return unviewed_register(frame, reg);
}

// Audio thread. What an interpreted record's operand word reads, as its Register or PipelineInput operand
// does; an input word's input exists (words_present).
[[gnu::always_inline]] inline io::DataRef word_view(std::uint32_t word, const Frame& frame) noexcept;

// Audio thread. Whether every input an interpreted record's operand words name exists: otherwise the stage
// runs from the stage itself, whose path reads a missing input with its error.
inline bool words_present(std::span<const std::uint32_t> operands, const Frame& frame) noexcept
{
    for (std::uint32_t word : operands)
        if ((word & input_word) != 0 && (word & ~input_word) >= frame.inputs.views.size())
            return false;
    return true;
}

// The output registers of a Process or Call: its stage's, or its record's words.
struct StageRegisters
{
    std::span<const program::RegisterIndex> list;
    std::size_t size() const noexcept { return list.size(); }
    std::size_t operator[](std::size_t i) const noexcept { return static_cast<std::size_t>(list[i].index()); }
};
struct WordRegisters
{
    std::span<const std::uint32_t> list;
    std::size_t size() const noexcept { return list.size(); }
    std::size_t operator[](std::size_t i) const noexcept { return list[i]; }
};

// Audio thread. Register `to` takes what register `from`, which is written, holds, written by `stage`.
inline void copy_register(Frame& frame, std::size_t to, std::size_t from, std::size_t stage) noexcept
{
    const RegisterSlot& source = frame.slots[from];
    if (source.holds_element())
        hold_register(frame, to, source.element, source.bits, stage);
    else
        write_register(frame, to, frame.views[from], stage);
}

// Audio thread. The view an operand reads in `frame`.
base::Result<io::DataRef, RunError> read_operand(const program::StageOperand& operand, const Frame& frame,
                                                 RunContext& context,
                                                 const program::Pipeline& pipeline) noexcept;

// Audio thread. Pushes the view of a Constant, Register or present PipelineInput operand onto the frame's
// input views, as read_operand reads it but without building a result; false (nothing pushed) for every other
// operand, which read_operand reads.
bool push_plain_operand(const program::StageOperand& operand, Frame& frame) noexcept;
// Audio thread. As push_plain_operand, into `view`.
bool assign_plain_operand(const program::StageOperand& operand, const Frame& frame,
                          io::DataRef& view) noexcept;

// Audio thread. Input `index` of the frame, which exists, over the frame's range, as an operand reads it.
io::DataRef input_view(const Frame& frame, std::size_t index) noexcept;

inline io::DataRef word_view(std::uint32_t word, const Frame& frame) noexcept
{
    if ((word & input_word) != 0)
        return input_view(frame, word & ~input_word);
    return register_operand(frame, word);
}

// Audio thread. A Call's offset or length; `kind` is "offset" or "length".
base::Result<std::size_t, RunError> read_segment_operand(const program::StageOperand& operand,
                                                         std::string_view kind, const Frame& frame,
                                                         RunContext& context,
                                                         const program::Pipeline& pipeline) noexcept;

// Audio thread. Writes `source` into `destination` over the destination's frames; a scalar fills it.
void compose_from(const io::DataMut& destination, const io::DataRef& source) noexcept;

// Audio thread. Turns a filled output buffer into the value of register `reg`, written by stage `stage`,
// counting the dropped events and the span of event buffers.
void seal_output(Frame& frame, std::size_t reg, const io::DataMut& buffer, std::size_t stage,
                 RunContext& context) noexcept;

// The stage handlers of the processor, memory and state stages (machine_state.cpp). Audio thread.
// `direct` is the stage's entry of the plan's direct outputs, 0 for none; the outputs it names are written
// straight into `outputs`, the frame's own as its Return writes them, where they allow it.
RunResult run_process_stage(const program::Stage::Process& stage, std::size_t index, Frame& frame,
                            RunState& state, RunContext& context, const program::Pipeline& pipeline,
                            EventCapacity capacity, std::uint32_t direct = 0,
                            const FrameOutputs* outputs = nullptr) noexcept;
// As run_process_stage, from the stage's record and its words (its operands, then its outputs), whose
// inputs are present.
RunResult run_process_record(const InterpretedStage& record, std::span<const std::uint32_t> words,
                             std::size_t index, Frame& frame, RunState& state, RunContext& context,
                             EventCapacity capacity, std::uint32_t direct,
                             const FrameOutputs* outputs) noexcept;
void run_load_stage(const program::Stage::Load& stage, std::size_t index, Frame& frame, RunState& state,
                    Arena& arena) noexcept;
RunResult run_store_stage(const program::Stage::Store& stage, Frame& frame, RunState& state,
                          RunContext& context, const program::Pipeline& pipeline) noexcept;
void run_reset_state_stage(const program::Stage::ResetState& stage, RunState& state,
                           const program::Program& program, const program::Pipeline& pipeline) noexcept;

// The value stages (machine_value.cpp) and the reductions and search (machine_reduce.cpp). Audio thread.
RunResult run_to_stream_stage(const program::Stage::ToStream& stage, std::size_t index, Frame& frame,
                              RunContext& context, const program::Pipeline& pipeline) noexcept;
RunResult run_splat_stage(const program::Stage::Splat& stage, std::size_t index, Frame& frame,
                          RunContext& context, const program::Pipeline& pipeline) noexcept;
RunResult run_cast_stage(const program::Stage::Cast& stage, std::size_t index, Frame& frame,
                         RunContext& context, const program::Pipeline& pipeline) noexcept;
RunResult run_emit_event_stage(const program::Stage::EmitEvent& stage, std::size_t index, const Frame& frame,
                               RunContext& context, const program::Pipeline& pipeline) noexcept;
RunResult run_reduce_first_stage(const program::Stage::ReduceFirst& stage, std::size_t index, Frame& frame,
                                 RunContext& context, const program::Pipeline& pipeline) noexcept;
RunResult run_reduce_last_stage(const program::Stage::ReduceLast& stage, std::size_t index, Frame& frame,
                                RunContext& context, const program::Pipeline& pipeline) noexcept;
RunResult run_reduce_at_stage(const program::Stage::ReduceAt& stage, std::size_t index, Frame& frame,
                              RunContext& context, const program::Pipeline& pipeline) noexcept;
RunResult run_find_first_stage(const program::Stage::FindFirst& stage, std::size_t index, Frame& frame,
                               RunContext& context, const program::Pipeline& pipeline) noexcept;

// Audio thread. A uniform view of a copy of the memory's values in the arena.
io::DataRef load_memory(const data_type::ElementVec& memory, Arena& arena) noexcept;
// Audio thread. Copies a uniform value of the memory's element type and length into it.
void store_memory(const io::DataRef& value, data_type::ElementVec& memory) noexcept;

// Audio thread. An output buffer for `port` in a frame of `frames` frames holding up to `events` events. A
// dense buffer is left unzeroed when `zeroed` is false, for a writer that sets every element.
io::DataMut alloc_output_buffer(Arena& arena, const ops::PortType& port, std::size_t frames,
                                std::size_t events, bool zeroed = true) noexcept;

// Audio thread. Bit i set: the processor sets every element of its dense output i over the stage's range
// whenever it succeeds (the element-wise kinds' output 0, the engine kinds' declared outputs), so that buffer
// needs no zeroing. Defined with the kernels.
std::uint32_t whole_dense_outputs(const Processor& processor) noexcept;
// Audio thread. As alloc_output_buffer, then written from `source` as compose_from writes it. When `skip` is
// given and the source is a stream of the buffer's own layout, the frames skip_start..skip_end are left
// unwritten and *skip is set; the caller writes them.
io::DataMut alloc_prefilled_buffer(Arena& arena, const ops::PortType& port, std::size_t frames,
                                   std::size_t events, const io::DataRef& source, bool* skip = nullptr,
                                   std::size_t skip_start = 0, std::size_t skip_end = 0) noexcept;

} // namespace tarnel::run
