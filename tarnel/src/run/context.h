#pragma once
// What a run carries while it runs: the per-run context with its bounded emitted-event list, and the views a
// processor gets for one stage run. Built by the runner; used only on the audio thread during the run.

#include "base/src/stop.h"
#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/error.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/plan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <vector>

namespace tarnel::run
{

// One event reported by a running program, from a processor or an EmitEvent stage, in emission order.
struct EmittedEvent
{
    std::optional<io::DataRef> payload;   // sealed copy in the run's arena; absent for processor events
    std::span<const CallSite> call_sites; // in the run's arena, outermost first; empty from the root
    PipelineIndex pipeline;
    std::size_t stage = 0;
    FrameSegment segment;
    std::int32_t code = 0;
};

// The largest overflow of an event buffer sealed during the run: events offered beyond capacity (negative
// when room was left), with the events offered and the frame count of the buffer's frame.
struct EventSpan
{
    std::int64_t span = 0;
    std::uint64_t offered = 0;
    std::uint64_t frame_count = 0;
};

// A list whose capacity is fixed before the run, so appending never touches the general heap. Its room is
// its own (reserved off the audio thread) or storage lent by the caller, such as the run's arena.
template <class T> class BoundedList
{
public:
    explicit BoundedList(std::size_t capacity = 0)
        : owned_(capacity == 0 ? nullptr : new T[capacity]), items_(owned_.get(), capacity)
    {
    }
    // Audio thread. Over `storage`, which outlives the list; nothing is allocated.
    explicit BoundedList(std::span<T> storage) noexcept : items_(storage) {}

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return items_.size(); }
    bool is_full() const noexcept { return size_ == items_.size(); }
    bool empty() const noexcept { return size_ == 0; }
    std::span<const T> items() const noexcept { return items_.first(size_); }
    const T& operator[](std::size_t i) const noexcept { return items_[i]; }
    T& back() noexcept { return items_[size_ - 1]; }

    // Audio thread. The caller checks is_full() first; the reserved room is never exceeded.
    void push(const T& item) noexcept
    {
        base::check(!is_full(), "a bounded run list never grows during a run");
        items_[size_++] = item;
    }
    void pop() noexcept { --size_; }
    // Audio thread. Keeps the reserved room.
    void clear() noexcept { size_ = 0; }

private:
    std::unique_ptr<T[]> owned_;
    std::span<T> items_;
    std::size_t size_ = 0;
};

struct RunContext
{
    // `event_capacity` emitted events and calls `max_call_depth` deep are reserved here, off the audio
    // thread.
    RunContext(Arena& run_arena, std::size_t event_capacity, std::size_t max_call_depth)
        : arena(run_arena), call_stack(max_call_depth + 1), emitted_events(event_capacity)
    {
    }
    // Audio thread. Both lists over the caller's storage (the run's arena): `call_stack` holds the deepest
    // call plus one entry, `emitted_events` the run's event capacity. Nothing is allocated.
    RunContext(Arena& run_arena, std::span<EmittedEvent> event_storage,
               std::span<CallFrame> call_storage) noexcept
        : arena(run_arena), call_stack(call_storage), emitted_events(event_storage)
    {
    }

    // Audio thread. Records an event of the processor being run; a full list counts it as dropped.
    void emit_event(std::int32_t code, std::source_location where = std::source_location::current()) noexcept;

    std::optional<EventSpan> largest_event_span;
    void* host = nullptr; // the runner's data for native processors, passed through untouched
    // The plan attached to the program being run, or none to interpret every stage; a plan of another
    // program is not used.
    AttachedPlan plan;
    Arena& arena;
    std::span<const data_type::Scalar> parameters;
    BoundedList<CallFrame> call_stack; // one entry per live frame, the root first
    BoundedList<EmittedEvent> emitted_events;
    std::size_t current_stage = 0;
    std::uint64_t buffer_events_dropped = 0;
    std::uint64_t events_dropped = 0;
};

// Audio thread. The call site of every frame above the root, outermost first, copied into the arena.
std::span<const CallSite> copy_call_sites(const BoundedList<CallFrame>& call_stack, Arena& arena,
                                          std::source_location where) noexcept;

// The views of one Operator stage run. The lists are the frame's scratch lists: a processor reads every input
// and writes every output over its range and keeps no reference after it returns.
struct ProcessorCtx
{
    std::span<const io::DataRef> inputs;
    std::size_t input_start = 0;
    std::size_t input_end = 0;
    std::span<io::DataMut> outputs;
    std::size_t output_start = 0;
    std::size_t output_end = 0;
};

} // namespace tarnel::run
