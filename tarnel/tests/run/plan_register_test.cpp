// Registers that planned stages write: they hold their one element in the register itself, and a view that
// an interpreted stage takes of such a register keeps its value when the register is written again.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarnel_test
{
namespace run_plan_register_test
{

using namespace run_plan_harness;

// A held sum is passed on as a view by a ReduceFirst over no frames (its fallback), splatted, copied by a
// planned Copy, then written again and splatted again. Every value taken before the second write is the
// first sum, every one after it the second, with and without frames, as the interpreter gives them.
TEST(ExecutionPlan, ViewsOfAHeldElementKeepTheirValueWhenTheRegisterIsWrittenAgain)
{
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType i32_stream = atom(PrimitiveType::i32, Timing::stream);
    HandPipeline pipeline;
    pipeline.inputs({i32, i32_stream})
        .outputs({i32, i32, i32, i32, i32})
        .stage(process(kind_processor(11), {input(0), constant<std::int32_t>({1})}, registers({0}), {i32}))
        .stage(Stage::ReduceFirst{input(1), reg(0), RegisterIndex(1)})
        .stage(Stage::Splat{reg(0), RegisterIndex(2), 1})
        .stage(copy(reg(0), 3))
        .stage(process(kind_processor(11), {reg(0), constant<std::int32_t>({1})}, registers({0}), {i32}))
        .stage(Stage::Splat{reg(0), RegisterIndex(4), 1})
        .stage(ret({reg(1), reg(2), reg(3), reg(4), reg(0)}));
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    // The two sums and the Copy.
    ASSERT_EQ(plan.planned_stages(), 3u);

    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    std::array<std::int32_t, 1> x{};
    const std::array<std::int32_t, 4> stream{-5, 6, 7, 8};
    auto run = [&](MachineRun& runner, std::size_t end)
    {
        std::array<std::int32_t, 5> out{-1, -1, -1, -1, -1};
        std::vector<io::DataMut> outputs;
        for (std::size_t o = 0; o < out.size(); ++o)
            outputs.push_back(
                io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out).subspan(o, 1))));
        EXPECT_TRUE(runner
                        .run(program, PipelineIndex{0}, state,
                             {io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(x))),
                              io::DataRef::stream(io::ElementSlice::of(std::span<const std::int32_t>(stream)),
                                                  io::StreamDataShape::interleaved(1, stream.size()))},
                             std::move(outputs), 0, end)
                        .ok());
        return out;
    };
    for (std::int32_t value : {0, 41, -1000})
        for (std::size_t end : {std::size_t{0}, stream.size()})
        {
            SCOPED_TRACE(testing::Message() << "x " << value << ", frames " << end);
            x[0] = value;
            MachineRun planned_run;
            planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
            MachineRun plain_run;
            const std::array<std::int32_t, 5> planned = run(planned_run, end);
            const std::array<std::int32_t, 5> want{end == 0 ? value + 1 : stream[0], value + 1, value + 1,
                                                   value + 2, value + 2};
            EXPECT_EQ(planned, want);
            EXPECT_EQ(planned, run(plain_run, end));
        }
}

// A chain of planned sums or Loads into one register takes no more of the arena than a single one: each
// holds its element in the register. The outputs are the interpreter's.
TEST(ExecutionPlan, PlannedElementsTakeNothingFromTheArena)
{
    const PortType i32 = uniform(PrimitiveType::i32);
    struct Case
    {
        std::string name;
        Stage (*stage)();
        std::array<std::int32_t, 2> want; // after one stage and after nine
    };
    const Case cases[] = {
        {"sum",
         []
         {
             return process(kind_processor(11), {reg(0), constant<std::int32_t>({3})}, registers({0}),
                            {uniform(PrimitiveType::i32)});
         },
         {8, 32}},
        {"load", [] { return load(0, 0); }, {20, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::array<std::size_t, 2> bytes{};
        std::array<std::int32_t, 2> planned_out{};
        std::array<std::int32_t, 2> plain_out{};
        const std::array<std::size_t, 2> lengths{1, 9};
        for (std::size_t l = 0; l < lengths.size(); ++l)
        {
            HandPipeline pipeline;
            pipeline.inputs({i32}).outputs({i32}).memories({ElementVec::from_elements<std::int32_t>({20})});
            pipeline.stage(copy(input(0), 0));
            for (std::size_t s = 0; s < lengths[l]; ++s)
                pipeline.stage(c.stage());
            pipeline.stage(ret({reg(0)}));
            const Program program = one_pipeline(std::move(pipeline));
            const ExecutionPlan plan(program);
            ASSERT_EQ(plan.planned_stages(), lengths[l] + 1);
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            const std::array<std::int32_t, 1> x{5};
            auto run = [&](MachineRun& runner, std::int32_t& out)
            {
                EXPECT_TRUE(
                    runner
                        .run(
                            program, PipelineIndex{0}, state,
                            {io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(x)))},
                            {io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(&out, 1)))},
                            0, 4)
                        .ok());
            };
            MachineRun planned_run;
            planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
            MachineRun plain_run;
            run(planned_run, planned_out[l]);
            bytes[l] = arena_bytes_used(planned_run);
            run(plain_run, plain_out[l]);
        }
        EXPECT_EQ(planned_out, c.want);
        EXPECT_EQ(plain_out, c.want);
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

// One-element memories of T: a planned Load holds the element in its register, a planned Store writes the
// held element into a second memory, a second Load holds it again, and the Return reads both registers as
// views. Every byte of every awkward value (the eight of an I64 or F64 among them) comes back, as the
// interpreter gives it.
template <class T> void check_held_round_trip()
{
    const PrimitiveType element = tarnel::data_type::primitive_type_of<T>;
    const PortType port = uniform(element);
    const std::vector<T> values = awkward<T>();
    for (std::size_t v = 0; v < values.size(); ++v)
    {
        SCOPED_TRACE(testing::Message() << "value " << v);
        // The second memory starts as another value, so that a Store that writes nothing shows.
        const T other = values[(v + 1) % values.size()];
        HandPipeline pipeline;
        pipeline.outputs({port, port})
            .memories({ElementVec::from_elements<T>({values[v]}), ElementVec::from_elements<T>({other})})
            .stage(load(0, 0))
            .stage(store(reg(0), 1))
            .stage(load(1, 1))
            .stage(ret({reg(0), reg(1)}));
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.planned_stages(), 3u);
        auto run = [&](MachineRun& runner)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            std::array<T, 2> out{other, other};
            std::vector<io::DataMut> outputs;
            for (std::size_t o = 0; o < out.size(); ++o)
                outputs.push_back(
                    io::DataMut::uniform(io::ElementSliceMut::of(std::span<T>(out).subspan(o, 1))));
            EXPECT_TRUE(runner.run(program, PipelineIndex{0}, state, {}, std::move(outputs), 0, 2).ok());
            return out;
        };
        MachineRun planned_run;
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        MachineRun plain_run;
        const std::array<T, 2> want{values[v], values[v]};
        const std::array<T, 2> planned = run(planned_run);
        const std::array<T, 2> plain = run(plain_run);
        EXPECT_EQ(std::memcmp(planned.data(), want.data(), sizeof want), 0);
        EXPECT_EQ(std::memcmp(plain.data(), want.data(), sizeof want), 0);
    }
}

TEST(ExecutionPlan, HeldElementsOfEveryTypeKeepAllTheirBytes)
{
    const std::pair<const char*, void (*)()> types[] = {
        {"Bool", check_held_round_trip<bool>},        {"I32", check_held_round_trip<std::int32_t>},
        {"I64", check_held_round_trip<std::int64_t>}, {"F32", check_held_round_trip<float>},
        {"F64", check_held_round_trip<double>},
    };
    for (const auto& [name, check] : types)
    {
        SCOPED_TRACE(name);
        check();
    }
}

// A Call over frames [2, 6) writes a register that a planned stage left holding one element: the frames
// outside the segment keep that element, as the interpreter keeps them.
TEST(ExecutionPlan, ACallKeepsAHeldElementOutsideItsSegment)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    struct Case
    {
        std::string name;
        Stage earlier;
    };
    const Case cases[] = {
        {"a Load", load(0, 0)},
        {"a Copy of a constant", copy(constant<float>({3.5f}), 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandProgram p;
        HandPipeline root;
        root.outputs({f32_stream()}).memories({ElementVec::from_elements<float>({3.5f})});
        p.add(root.stage(c.earlier)
                  .stage(Stage::Call{constant<std::int32_t>({2}),
                                     constant<std::int32_t>({4}),
                                     {},
                                     registers({0}),
                                     {f32_stream()},
                                     {},
                                     PipelineIndex{1},
                                     0})
                  .stage(ret({reg(0)}))
                  .build());
        p.add(HandPipeline().outputs({f32}).stage(ret({constant<float>({-5.0f})})).build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.planned_stages(), 1u);
        const std::vector<float> want{3.5f, 3.5f, -5.0f, -5.0f, -5.0f, -5.0f, 3.5f, 3.5f};
        for (bool planned : {true, false})
        {
            SCOPED_TRACE(planned ? "planned" : "interpreted");
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            HostStream<float> out(1, want.size(), -99.0f);
            MachineRun run;
            if (planned)
                run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
            RunResult result = run.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 0, want.size());
            ASSERT_TRUE(result) << debug_text(result.error());
            EXPECT_EQ(out.values, want);
        }
    }
}

// The plan copies a constant operand's element and names a memory by its index, keeping no pointer into the
// program or the state: a one-element constant or memory holds its element inside itself, so such a pointer
// would not survive their storage moving. Between runs the stages, each stage's operands and the memories
// move to new storage, and the planned run goes on giving what the interpreter gives and what the sums say.
TEST(ExecutionPlan, RunsOnWhenTheStagesAndMemoriesMoveBetweenRuns)
{
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType f32 = uniform(PrimitiveType::f32);
    HandPipeline pipeline;
    pipeline.inputs({i32})
        .outputs({i32, f32})
        .memories({ElementVec::from_elements<std::int32_t>({20}), ElementVec::from_elements<float>({0.5f})})
        .stage(load(0, 0))
        .stage(process(kind_processor(11), {reg(0), input(0)}, registers({1}), {i32}))
        .stage(process(kind_processor(11), {reg(1), constant<std::int32_t>({3})}, registers({1}), {i32}))
        .stage(store(reg(1), 0))
        .stage(load(1, 2))
        .stage(process(kind_processor(11), {constant<float>({0.25f}), reg(2)}, registers({3}), {f32}))
        .stage(store(reg(3), 1))
        .stage(ret({reg(1), reg(3)}));
    Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    ASSERT_EQ(stages.size(), 8u);
    for (std::size_t s : {std::size_t{2}, std::size_t{5}})
    {
        EXPECT_EQ(stages[s].action, PlannedAction::scalar) << "stage " << s;
        EXPECT_TRUE(stages[s].operands[0].source == PlannedOperand::Source::constant ||
                    stages[s].operands[1].source == PlannedOperand::Source::constant)
            << "stage " << s;
    }
    for (std::size_t s : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{6}})
        EXPECT_NE(stages[s].action, PlannedAction::none) << "stage " << s;

    RunState planned_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    RunState plain_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    MachineRun plain_run;
    std::array<std::int32_t, 1> x{};
    auto run = [&](MachineRun& runner, RunState& state)
    {
        std::pair<std::int32_t, float> out{-1, -1.0f};
        RunResult result =
            runner.run(program, PipelineIndex{0}, state,
                       {io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(x)))},
                       {io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(&out.first, 1))),
                        io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(&out.second, 1)))},
                       0, 4);
        EXPECT_TRUE(result) << debug_text(result.error());
        return out;
    };
    // Reserving past the capacity moves every element to a new block and frees the old one.
    auto move_storage = [](auto& items) { items.reserve(items.capacity() + 1); };
    std::int32_t counter = 20;
    float level = 0.5f;
    for (std::int32_t value : {5, -7, 100, 0})
    {
        SCOPED_TRACE(testing::Message() << "x " << value);
        x[0] = value;
        counter += value + 3;
        level += 0.25f;
        const std::pair<std::int32_t, float> planned = run(planned_run, planned_state);
        EXPECT_EQ(planned, std::make_pair(counter, level));
        EXPECT_EQ(planned, run(plain_run, plain_state));
        std::vector<Stage>& stages_held = program.pipelines[0]->stages;
        move_storage(stages_held);
        for (Stage& stage : stages_held)
            if (Stage::Process* process = stage.as<Stage::Process>())
                move_storage(process->inputs);
        move_storage(planned_state.memories);
        move_storage(plain_state.memories);
        ASSERT_EQ(plan.stages(program, PipelineIndex{0}).size(), 8u);
    }
}

} // namespace run_plan_register_test
} // namespace tarnel_test
