#pragma once
// Test-only helpers of the execution plan's tests: processors of the kinds the plan settles, one-pipeline
// programs, awkward values of every number type, and a check of planned stages of one kind against the
// interpreter. Test thread.

#include "base/testing/alloc_counter.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarnel_test
{
// A namespace of its own, so that argument-dependent lookup from other run tests compiled in the same
// translation unit does not meet these helpers.
namespace run_plan_harness
{

template <std::size_t... Kinds> std::shared_ptr<const Processor> processor_of(std::size_t kind)
{
    std::shared_ptr<const Processor> made;
    ((kind == Kinds
      ? (made = std::make_shared<const Processor>(Processor::Payload(std::in_place_index<Kinds>))),
      0 : 0),
     ...);
    return made;
}

// The arithmetic kinds (Add 11, Div 16, Modulo 21, Mul 22, Pow 24, Sub 28, Min 37, Max 38), the truth kinds
// (All 6, None 7, Any 8, Not 9) and the comparisons (Equal 31 to GreaterOrEqual 36).
inline std::shared_ptr<const Processor> kind_processor(std::size_t kind)
{
    std::shared_ptr<const Processor> made =
        processor_of<6, 7, 8, 9, 11, 16, 21, 22, 24, 28, 31, 32, 33, 34, 35, 36, 37, 38>(kind);
    EXPECT_NE(made, nullptr) << "kind " << kind;
    return made;
}

inline PortType uniform(PrimitiveType element, std::optional<std::uint16_t> width = std::nullopt)
{
    return atom(element, Timing::uniform, width);
}

// The bytes a run takes from its arena, measured from the next allocation after it to the first of a
// fresh block.
inline std::size_t arena_bytes_used(MachineRun& run)
{
    auto* after = static_cast<std::byte*>(run.arena.allocate_bytes(1, 1));
    run.arena.reset();
    auto* first = static_cast<std::byte*>(run.arena.allocate_bytes(1, 1));
    return static_cast<std::size_t>(after - first);
}

inline Program one_pipeline(HandPipeline pipeline)
{
    HandProgram p;
    p.add(pipeline.build());
    return std::move(p).build(64);
}

// Awkward values of T as bit patterns: signed zeros, infinities, NaNs with payloads, denormals, extremes.
template <class T> std::vector<T> awkward()
{
    if constexpr (std::is_floating_point_v<T>)
        return {T(0),
                -T(0),
                T(1),
                T(-3.25),
                std::numeric_limits<T>::infinity(),
                -std::numeric_limits<T>::infinity(),
                std::numeric_limits<T>::quiet_NaN(),
                -std::numeric_limits<T>::quiet_NaN(),
                std::numeric_limits<T>::denorm_min(),
                std::numeric_limits<T>::max()};
    else if constexpr (std::is_same_v<T, bool>)
        return {false, true};
    else
        return {T(0), T(1), T(-1), T(7), T(-7), std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

// Three planned stages of `kind` into Out: two inputs, a register and a constant, a constant and an input (a
// kind of one input reads the first input, the constant, the second input); their outputs from the plan
// against the interpreter's for every pair of awkward values. A Bool output is checked under both pairs of
// sentinels, so that an output one run leaves unwritten shows whatever the result.
template <class T, class Out = T> void check_kind(std::size_t kind, bool one_input = false)
{
    const PrimitiveType element = tarnel::data_type::primitive_type_of<T>;
    const PortType port = uniform(element);
    const PortType out_port = uniform(tarnel::data_type::primitive_type_of<Out>);
    const std::vector<T> values = awkward<T>();
    // A register of the stage's own type for arithmetic, a copy of the first input for a Bool output.
    const std::uint64_t operand_register = std::is_same_v<T, Out> ? 0 : 3;
    for (T constant_value : values.size() > 5 ? std::vector<T>{values[2], values[5]} : values)
    {
        HandPipeline pipeline;
        pipeline.inputs({port, port}).outputs({out_port, out_port, out_port});
        if (one_input)
            pipeline.stage(process(kind_processor(kind), {input(0)}, registers({0}), {out_port}))
                .stage(process(kind_processor(kind), {constant<T>({constant_value})}, registers({1}),
                               {out_port}))
                .stage(process(kind_processor(kind), {input(1)}, registers({2}), {out_port}));
        else
            pipeline.stage(copy(input(0), 3))
                .stage(process(kind_processor(kind), {input(0), input(1)}, registers({0}), {out_port}))
                .stage(process(kind_processor(kind), {reg(operand_register), constant<T>({constant_value})},
                               registers({1}), {out_port}))
                .stage(process(kind_processor(kind), {constant<T>({constant_value}), input(1)},
                               registers({2}), {out_port}));
        pipeline.stage(ret({reg(0), reg(1), reg(2)}));
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        // The three stages and the Copy of the input.
        ASSERT_EQ(plan.planned_stages(), one_input ? 3u : 4u);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun planned_run;
        MachineRun plain_run;
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        // Kept for the last run's views, which the allocation check below runs again.
        std::array<T, 1> left{}, right{};
        std::array<Out, 3> planned_out{}, plain_out{};
        const std::vector<std::pair<Out, Out>> sentinels =
            std::is_same_v<Out, bool> ? std::vector<std::pair<Out, Out>>{{Out(0), Out(1)}, {Out(1), Out(0)}}
                                      : std::vector<std::pair<Out, Out>>{{Out(11), Out(13)}};
        for (T a : values)
            for (T b : values)
                for (const auto& [planned_sentinel, plain_sentinel] : sentinels)
                {
                    left[0] = a;
                    right[0] = b;
                    // Unlike sentinels, so that an output one run leaves unwritten shows.
                    planned_out.fill(planned_sentinel);
                    plain_out.fill(plain_sentinel);
                    auto run = [&](MachineRun& runner, std::array<Out, 3>& out)
                    {
                        std::vector<io::DataMut> outputs;
                        for (std::size_t o = 0; o < out.size(); ++o)
                            outputs.push_back(io::DataMut::uniform(
                                io::ElementSliceMut::of(std::span<Out>(out).subspan(o, 1))));
                        return runner.run(
                            program, PipelineIndex{0}, state,
                            {io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(left))),
                             io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(right)))},
                            std::move(outputs), 0, 4);
                    };
                    ASSERT_TRUE(run(plain_run, plain_out).ok());
                    ASSERT_TRUE(run(planned_run, planned_out).ok());
                    EXPECT_EQ(bits_of(planned_out), bits_of(plain_out))
                        << "inputs " << bits_of(left)[0] << " and " << bits_of(right)[0];
                    EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
                }
        // The planned path takes nothing from the general heap.
        vessik_testing::ScopedForbidAllocation forbid;
        EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, state, 0, 4).ok());
    }
}

} // namespace run_plan_harness
} // namespace tarnel_test
