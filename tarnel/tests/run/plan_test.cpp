// The execution plan: which stages it settles, planned stages against the processors' kernels over awkward
// values of every number type, and the stages whose views at run time are not what the plan expects, which
// the interpreter runs with its own errors.

#include "base/testing/alloc_counter.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_test
{

std::shared_ptr<const Processor> kind_processor(std::size_t kind)
{
    switch (kind)
    {
    case 11:
        return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<11>));
    case 16:
        return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<16>));
    case 22:
        return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<22>));
    case 24:
        return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<24>));
    case 28:
        return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<28>));
    case 37:
        return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<37>));
    default:
        return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<38>));
    }
}

PortType uniform(PrimitiveType element, std::optional<std::uint16_t> width = std::nullopt)
{
    return atom(element, Timing::uniform, width);
}

Program one_pipeline(HandPipeline pipeline)
{
    HandProgram p;
    p.add(pipeline.build());
    return std::move(p).build(64);
}

enum class Planned
{
    no,
    scalar,
    stream,
};

struct PlanRow
{
    std::string name;
    Stage stage;
    Planned planned;
};

TEST(ExecutionPlan, SettlesTwoInputArithmeticOfUniformScalarsAndStreamsOnly)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const PortType i32 = uniform(PrimitiveType::i32);
    const std::vector<PlanRow> rows = {
        {"Add of a register and a constant",
         process(kind_processor(11), {reg(0), constant<float>({2.0f})}, registers({1}), {f32}),
         Planned::scalar},
        {"Add of two inputs", process(kind_processor(11), {input(0), input(1)}, registers({1}), {f32}),
         Planned::scalar},
        {"Sub in I32",
         process(kind_processor(28), {reg(0), constant<std::int32_t>({3})}, registers({1}), {i32}),
         Planned::scalar},
        {"Div in F64",
         process(kind_processor(16), {constant<double>({1.0}), constant<double>({3.0})}, registers({1}),
                 {uniform(PrimitiveType::f64)}),
         Planned::scalar},
        {"Min with a width of one",
         process(kind_processor(37), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::f32, 1)}),
         Planned::scalar},
        {"Pow, a kind without a direct kernel",
         process(kind_processor(24), {reg(0), input(0)}, registers({1}), {f32}), Planned::no},
        {"Add of three inputs",
         process(kind_processor(11), {reg(0), input(0), input(1)}, registers({1}), {f32}), Planned::no},
        {"a stream output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::stream)}),
         Planned::stream},
        {"a stream of two channels in I64",
         process(kind_processor(28), {reg(0), constant<std::int64_t>({2})}, registers({1}),
                 {atom(PrimitiveType::i64, Timing::stream, 2)}),
         Planned::stream},
        {"a stream of Pow",
         process(kind_processor(24), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::stream)}),
         Planned::no},
        {"an event output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::event)}),
         Planned::no},
        {"two channels",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::f32, 2)}),
         Planned::no},
        {"a Bool output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::bool_)}),
         Planned::no},
        {"a constant of two channels",
         process(kind_processor(11), {reg(0), constant<float>({1.0f, 2.0f})}, registers({1}), {f32}),
         Planned::no},
        {"a constant of another type",
         process(kind_processor(11), {reg(0), constant<std::int32_t>({1})}, registers({1}), {f32}),
         Planned::no},
        {"a segment length operand",
         process(kind_processor(11), {constant<std::int32_t>({1}), segment_length()}, registers({1}), {i32}),
         Planned::no},
        {"two outputs", process(kind_processor(11), {reg(0), input(0)}, registers({1, 2}), {f32, f32}),
         Planned::no},
        {"a stateful stage", process(kind_processor(11), {reg(0), input(0)}, registers({1}), {f32}, 0),
         Planned::no},
    };
    for (const PlanRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline pipeline;
        pipeline.inputs({f32, f32}).stage(copy(input(0), 0)).stage(row.stage).stage(ret());
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        EXPECT_EQ(plan.planned_stages(), row.planned != Planned::no ? 1u : 0u);
        std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        ASSERT_EQ(stages.size(), 3u);
        EXPECT_EQ(stages[1].kernel != nullptr, row.planned == Planned::scalar);
        EXPECT_EQ(stages[1].stream != nullptr, row.planned == Planned::stream);
        EXPECT_TRUE(plan.stages(program, PipelineIndex{1}).empty());
        const Program copied = program;
        EXPECT_TRUE(plan.stages(copied, PipelineIndex{0}).empty()) << "a plan serves only its own program";
    }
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
    else
        return {T(0), T(1), T(-1), T(7), T(-7), std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

template <class T> std::vector<std::uint64_t> bits_of(const std::vector<T>& values)
{
    std::vector<std::uint64_t> out;
    for (T value : values)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        out.push_back(bits);
    }
    return out;
}

// Three planned stages of `kind`: two inputs, a register and a constant, a constant and an input; their
// outputs from the plan against the interpreter's for every pair of awkward values.
template <class T> void check_kind(std::size_t kind)
{
    const PrimitiveType element = tarnel::data_type::primitive_type_of<T>;
    const PortType port = uniform(element);
    const std::vector<T> values = awkward<T>();
    for (T constant_value : {values[2], values[5]})
    {
        HandPipeline pipeline;
        pipeline.inputs({port, port}).outputs({port, port, port});
        pipeline.stage(process(kind_processor(kind), {input(0), input(1)}, registers({0}), {port}))
            .stage(process(kind_processor(kind), {reg(0), constant<T>({constant_value})}, registers({1}),
                           {port}))
            .stage(process(kind_processor(kind), {constant<T>({constant_value}), input(1)}, registers({2}),
                           {port}))
            .stage(ret({reg(0), reg(1), reg(2)}));
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.planned_stages(), 3u);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun planned_run;
        MachineRun plain_run;
        planned_run.context.plan = &plan;
        // Kept for the last run's views, which the allocation check below runs again.
        std::vector<T> left(1), right(1), planned_out(3), plain_out(3);
        for (T a : values)
            for (T b : values)
            {
                left[0] = a;
                right[0] = b;
                // Unlike sentinels, so that an output one run leaves unwritten shows.
                planned_out.assign(3, T(11));
                plain_out.assign(3, T(13));
                auto run = [&](MachineRun& runner, std::vector<T>& out)
                {
                    std::vector<io::DataMut> outputs;
                    for (T& slot : out)
                        outputs.push_back(
                            io::DataMut::uniform(io::ElementSliceMut::of(std::span<T>(&slot, 1))));
                    return runner.run(program, PipelineIndex{0}, state,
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

TEST(ExecutionPlan, PlannedStagesComputeAsTheirKernels)
{
    for (std::size_t kind : {11u, 22u, 37u, 38u, 28u, 16u})
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        check_kind<std::int32_t>(kind);
        check_kind<std::int64_t>(kind);
        check_kind<float>(kind);
        check_kind<double>(kind);
    }
}

struct FallbackRow
{
    std::string name;
    std::vector<io::DataRef> arguments; // the callee's inputs, passed through the root's Call
    bool fails;
};

// A root calls a pipeline whose one stage the plan settles, Sub of its two inputs into a uniform F32. The
// views below are not two one-element F32 values, so the interpreter runs the stage: the same output or the
// same error, with its call stacks and stage indices, as a run without the plan.
TEST(ExecutionPlan, StagesWithOtherViewsRunAsInterpreted)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const std::vector<float> one{5.0f}, other{-1.5f}, pair{6.0f, -1.0f}, frames{7.0f, 8.0f, 9.0f, 10.0f};
    auto uniform_view = [](const std::vector<float>& values)
    { return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(values))); };
    const std::vector<FallbackRow> rows = {
        {"a missing input", {uniform_view(one)}, true},
        {"a uniform of two channels", {uniform_view(pair), uniform_view(one)}, false},
        {"a one-channel stream",
         {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(frames)),
                              io::StreamDataShape::interleaved(1, 4)),
          uniform_view(one)},
         false},
        {"two one-element values, which the plan runs", {uniform_view(one), uniform_view(other)}, false},
    };
    for (const FallbackRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline root;
        std::vector<StageOperand> args;
        for (std::size_t i = 0; i < row.arguments.size(); ++i)
            args.push_back(input(i));
        root.inputs(std::vector<PortType>(args.size(), f32)).outputs({f32});
        root.stage(call(1, args, registers({0}), {f32}, 0)).stage(ret({reg(0)}));
        HandPipeline callee;
        callee.inputs({f32, f32})
            .outputs({f32})
            .stage(process(kind_processor(28), {input(0), input(1)}, registers({0}), {f32}))
            .stage(ret({reg(0)}));
        HandProgram p;
        p.add(root.build());
        p.add(callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.planned_stages(), 1u);

        auto run = [&](const ExecutionPlan* with, float& out)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = with;
            RunResult result =
                runner.run(program, PipelineIndex{0}, state, row.arguments,
                           {io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(&out, 1)))}, 0, 4);
            return std::make_pair(result.ok() ? std::string("ok") : debug_text(result.error()),
                                  runner.context.current_stage);
        };
        float planned_out = -100.0f, plain_out = -100.0f;
        auto planned = run(&plan, planned_out);
        auto plain = run(nullptr, plain_out);
        EXPECT_EQ(planned, plain);
        EXPECT_EQ(plain.first != "ok", row.fails) << plain.first;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(planned_out), std::bit_cast<std::uint32_t>(plain_out));
    }
}

} // namespace run_plan_test
} // namespace tarnel_test
