#pragma once
// Test-only running of the random programs (random_program.h): host data of an entry's parameters and
// outputs kept as bit patterns, and a runner of one compiled program over blocks with its own state. Shared
// by the differential tests. Test thread.

#include "tarnel/src/run/plan.h"
#include "tarnel/tests/compile/random_program.h"
#include "tarnel/tests/run/machine_harness.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace tarnel_test::random_run
{

using namespace tarnel;
using random_program::Kind;

// Host data of one entry parameter or output: 32-bit elements, one channel, kept as bit patterns.
struct HostData
{
    Kind kind;
    std::vector<float> floats;
    std::vector<std::int32_t> ints;

    io::DataRef ref(std::size_t frames) const
    {
        if (kind.element == PrimitiveType::f32)
            return view(io::ElementSlice::of(std::span<const float>(floats)), frames);
        return view(io::ElementSlice::of(std::span<const std::int32_t>(ints)), frames);
    }
    io::DataMut mut(std::size_t frames)
    {
        io::ElementSliceMut slice = kind.element == PrimitiveType::f32
                                        ? io::ElementSliceMut::of(std::span<float>(floats))
                                        : io::ElementSliceMut::of(std::span<std::int32_t>(ints));
        if (kind.timing == Timing::uniform)
            return io::DataMut::uniform(slice);
        return io::DataMut::stream(slice, io::StreamDataShape::interleaved(1, frames));
    }
    std::vector<std::uint32_t> bits() const
    {
        std::vector<std::uint32_t> out;
        for (float f : floats)
            out.push_back(std::bit_cast<std::uint32_t>(f));
        for (std::int32_t i : ints)
            out.push_back(static_cast<std::uint32_t>(i));
        return out;
    }

private:
    io::DataRef view(io::ElementSlice slice, std::size_t frames) const
    {
        if (kind.timing == Timing::uniform)
            return io::DataRef::uniform(slice);
        return io::DataRef::stream(slice, io::StreamDataShape::interleaved(1, frames));
    }
};

inline HostData input_data(random_program::Random& random, Kind kind, std::size_t frames)
{
    HostData data{kind, {}, {}};
    const std::size_t count = kind.timing == Timing::uniform ? 1 : frames;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (kind.element == PrimitiveType::f32)
            data.floats.push_back(random_program::quieted(random.any_float()));
        else
            data.ints.push_back(random.any_int());
    }
    return data;
}

inline HostData output_data(Kind kind, std::size_t frames)
{
    HostData data{kind, {}, {}};
    const std::size_t count = kind.timing == Timing::uniform ? 1 : frames;
    // A pattern no run writes by accident, the same for both programs.
    if (kind.element == PrimitiveType::f32)
        data.floats.assign(count, std::bit_cast<float>(0x7fa5a5a5u));
    else
        data.ints.assign(count, 0x5a5a5a5a);
    return data;
}

// One program with its state and its own run context, arena and frame stack; with a plan, the run uses it.
struct Runner
{
    Runner(const program::Program& program, PipelineIndex index, const ExecutionPlan* plan = nullptr)
        : program(program), index(index), state(RunState::create(program, program.pipeline(index))),
          arena(4 << 20), context(arena, 8, 16)
    {
        context.plan = plan;
    }

    RunResult run(std::vector<io::DataRef> inputs, std::vector<io::DataMut> outputs, std::size_t frames)
    {
        arena.reset();
        frames_ = ArenaList<Frame>();
        return Machine::run_pipeline(program, index, {inputs, 0, frames}, {outputs, 0, frames}, state,
                                     context, frames_, EventCapacity{8, 0},
                                     CallFrame{std::nullopt, index, FrameSegment{0, frames}});
    }

    const program::Program& program;
    PipelineIndex index;
    RunState state;
    Arena arena;
    RunContext context;
    ArenaList<Frame> frames_;
};

} // namespace tarnel_test::random_run
