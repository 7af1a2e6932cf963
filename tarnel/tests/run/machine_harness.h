#pragma once
// Test-only harness for the run machine: host buffers as views, one run of a pipeline with its arena, context
// and frame stack, and the block sizes every machine test runs over. Test thread.

#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/tests/support/block_sizes.h"
#include "tarnel/tests/support/host_views.h"
#include "tarnel/tests/support/program_builder.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tarnel_test
{

using namespace tarnel::run;

inline PortType f32_stream(std::optional<std::uint16_t> width = std::nullopt)
{
    return atom(PrimitiveType::f32, Timing::stream, width);
}

// One run's arena, context and frame stack.
struct MachineRun
{
    explicit MachineRun(std::size_t event_list = 8, std::size_t depth = 8)
        : arena(1 << 20), context(arena, event_list, depth)
    {
    }

    RunResult run(const Program& program, PipelineIndex pipeline, RunState& state,
                  std::vector<io::DataRef> inputs, std::vector<io::DataMut> outputs, std::size_t start,
                  std::size_t end, EventCapacity capacity = {8, 0})
    {
        inputs_ = std::move(inputs);
        outputs_ = std::move(outputs);
        return run_prepared(program, pipeline, state, start, end, capacity);
    }

    // Runs with the views of the last run(); allocates nothing itself.
    RunResult run_prepared(const Program& program, PipelineIndex pipeline, RunState& state, std::size_t start,
                           std::size_t end, EventCapacity capacity = {8, 0})
    {
        arena.reset();
        frames = ArenaList<Frame>();
        context.largest_event_span.reset();
        context.buffer_events_dropped = 0;
        return Machine::run_pipeline(program, pipeline, {inputs_, start, end}, {outputs_, start, end}, state,
                                     context, frames, capacity,
                                     CallFrame{std::nullopt, pipeline, FrameSegment{start, end}});
    }

    Arena arena;
    RunContext context;
    ArenaList<Frame> frames;

private:
    std::vector<io::DataRef> inputs_;
    std::vector<io::DataMut> outputs_;
};

// The error wrapped by `depth` PipelineFailed layers, with the call stack of each layer, outermost first.
struct Unwrapped
{
    std::vector<std::vector<CallFrame>> stacks;
    const RunError* innermost = nullptr;
};

inline Unwrapped unwrap(const RunError& error)
{
    Unwrapped out;
    const RunError* at = &error;
    while (const auto* failed = at->get_if<errors::PipelineFailed>())
    {
        out.stacks.push_back(failed->call_stack);
        at = failed->error.get();
    }
    out.innermost = at;
    return out;
}

// The bit patterns of `values`, one 64-bit word each, so that outputs compare bit for bit (NaN payloads and
// signed zeros included) rather than by value.
template <class Values> std::vector<std::uint64_t> bits_of(const Values& values)
{
    std::vector<std::uint64_t> out;
    for (auto value : values)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        out.push_back(bits);
    }
    return out;
}

inline std::shared_ptr<const Processor> add_processor()
{
    return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<11>));
}

inline std::shared_ptr<const Processor> latch_processor(PrimitiveType element, std::uint16_t channels)
{
    return std::make_shared<const Processor>(processors::Latch{channels, element, Timing::uniform});
}

} // namespace tarnel_test
