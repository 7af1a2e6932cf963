// The execution plan's stream stages: planned stream stages against the processors' kernels over awkward
// values of every number type, and stream views the plan leaves to the interpreter.

#include "base/testing/alloc_counter.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_stream_test
{

template <std::size_t Kind> std::shared_ptr<const Processor> kind()
{
    return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<Kind>));
}

std::shared_ptr<const Processor> kind_processor(std::size_t kind_index)
{
    switch (kind_index)
    {
    case 11:
        return kind<11>();
    case 16:
        return kind<16>();
    case 22:
        return kind<22>();
    case 28:
        return kind<28>();
    case 37:
        return kind<37>();
    default:
        return kind<38>();
    }
}

// Awkward values of one number type (signed zeros, infinities, NaNs with payloads, denormals, extremes) as
// the bytes of its elements, with two of them as the constants the stages take. Only this is made per type,
// so that the check below compiles once.
struct Awkward
{
    PrimitiveType element = PrimitiveType::unit;
    std::size_t size = 0; // bytes of an element
    std::vector<unsigned char> values;
    std::vector<tarnel::data_type::ElementVec> constants;
};

template <class T> Awkward awkward()
{
    std::vector<T> values;
    if constexpr (std::is_floating_point_v<T>)
    {
        T payload_nan = std::numeric_limits<T>::quiet_NaN();
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &payload_nan, sizeof bytes);
        bytes[0] ^= 0x5a; // a NaN of another payload
        std::memcpy(&payload_nan, bytes, sizeof bytes);
        values = {T(0),
                  -T(0),
                  T(1),
                  T(-3.25),
                  std::numeric_limits<T>::infinity(),
                  -std::numeric_limits<T>::infinity(),
                  std::numeric_limits<T>::quiet_NaN(),
                  -payload_nan,
                  std::numeric_limits<T>::denorm_min(),
                  std::numeric_limits<T>::max()};
    }
    else
        values = {
            T(0), T(1), T(-1), T(7), T(-7), std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
    Awkward out{tarnel::data_type::primitive_type_of<T>,
                sizeof(T),
                std::vector<unsigned char>(values.size() * sizeof(T)),
                {tarnel::data_type::ElementVec::from_elements<T>({values[2]}),
                 tarnel::data_type::ElementVec::from_elements<T>({values[5]})}};
    std::memcpy(out.values.data(), values.data(), out.values.size());
    return out;
}

// The bits of the element at `data`, of `size` bytes.
std::uint64_t bits_at(const unsigned char* data, std::size_t size)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, size);
    return bits;
}

Program one_pipeline(HandPipeline pipeline)
{
    HandProgram p;
    p.add(pipeline.build());
    return std::move(p).build(256);
}

// Five planned stream stages of `kind_index` on two-channel streams: two inputs, a register and a constant,
// a constant and an input, a uniform input and an input, an input and a splat of the constant. Every pair of
// awkward values meets in the two streams; the uniform input takes each awkward value in turn. The plan's
// outputs against the interpreter's, over the whole block and over a range starting later (inputs seen from
// their range's first frame).
void check_stream_kind(const Awkward& w, std::size_t kind_index)
{
    const PrimitiveType element = w.element;
    const std::size_t size = w.size;
    const PortType stream = atom(element, Timing::stream, 2);
    const PortType scalar = atom(element, Timing::uniform);
    const std::size_t n = w.values.size() / size;
    const std::size_t frames = n * n / 2;
    std::vector<unsigned char> a(n * n * size), b(n * n * size);
    for (std::size_t i = 0; i < n * n; ++i)
    {
        std::memcpy(&a[i * size], &w.values[i % n * size], size);
        std::memcpy(&b[i * size], &w.values[i / n * size], size);
    }
    for (const tarnel::data_type::ElementVec& constant_value : w.constants)
    {
        HandPipeline pipeline;
        pipeline.inputs({stream, stream, scalar}).outputs({stream, stream, stream, stream, stream});
        pipeline.stage(process(kind_processor(kind_index), {input(0), input(1)}, registers({0}), {stream}))
            .stage(process(kind_processor(kind_index), {reg(0), constant(constant_value)}, registers({1}),
                           {stream}))
            .stage(process(kind_processor(kind_index), {constant(constant_value), input(1)}, registers({2}),
                           {stream}))
            .stage(process(kind_processor(kind_index), {input(2), input(0)}, registers({3}), {stream}))
            .stage(process(kind_processor(kind_index),
                           {input(0), StageOperand::SplatConstant{*constant_value.scalar_at(0), 2}},
                           registers({4}), {stream}))
            .stage(ret({reg(0), reg(1), reg(2), reg(3), reg(4)}));
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.planned_stages(), 5u);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun planned_run;
        MachineRun plain_run;
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        std::vector<unsigned char> single(size);
        std::vector<unsigned char> planned_out(5 * n * n * size), plain_out(5 * n * n * size);
        auto run = [&](MachineRun& runner, std::vector<unsigned char>& out, std::size_t start)
        {
            std::vector<io::DataMut> outputs;
            for (std::size_t o = 0; o < 5; ++o)
                outputs.push_back(
                    io::DataMut::stream(io::ElementSliceMut(element, &out[o * n * n * size], n * n),
                                        io::StreamDataShape::interleaved(2, frames)));
            auto view = [&](const std::vector<unsigned char>& data)
            {
                return io::DataRef::stream(io::ElementSlice(element, data.data(), n * n),
                                           io::StreamDataShape::interleaved(2, frames));
            };
            return runner.run(
                program, PipelineIndex{0}, state,
                {view(a), view(b), io::DataRef::uniform(io::ElementSlice(element, single.data(), 1))},
                std::move(outputs), start, frames);
        };
        for (std::size_t start : {std::size_t{0}, std::size_t{3}})
            for (std::size_t v = 0; v < n; ++v)
            {
                std::memcpy(single.data(), &w.values[v * size], size);
                // Unlike sentinels, so that an element one run leaves unwritten shows.
                planned_out.assign(planned_out.size(), 11);
                plain_out.assign(plain_out.size(), 13);
                ASSERT_TRUE(run(plain_run, plain_out, start).ok());
                ASSERT_TRUE(run(planned_run, planned_out, start).ok());
                for (std::size_t i = 2 * start; i < 2 * frames; ++i)
                    for (std::size_t o = 0; o < 5; ++o)
                    {
                        std::size_t at = (o * n * n + i) * size;
                        ASSERT_EQ(bits_at(&planned_out[at], size), bits_at(&plain_out[at], size))
                            << "output " << o << ", element " << i << ", start " << start << ", single "
                            << bits_at(single.data(), size);
                    }
                EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
            }
        // The planned path takes nothing from the general heap.
        vessik_testing::ScopedForbidAllocation forbid;
        EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, state, 0, frames).ok());
    }
}

TEST(StreamPlan, PlannedStreamStagesComputeAsTheirKernels)
{
    const Awkward types[] = {awkward<std::int32_t>(), awkward<std::int64_t>(), awkward<float>(),
                             awkward<double>()};
    for (std::size_t kind_index : {11u, 22u, 37u, 38u, 28u, 16u})
        for (const Awkward& w : types)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind_index << ", " << debug_text(w.element));
            check_stream_kind(w, kind_index);
        }
}

struct ViewRow
{
    std::string name;
    std::size_t kind;
    std::vector<io::DataRef> inputs;
};

// Sub or Add of two inputs into a two-channel F32 stream of four frames, with inputs the plan does not read
// as runs or values of its own: the same outputs, or the same error with its call stacks and stage index, as
// without the plan. The longer stream is read by the plan.
TEST(StreamPlan, StreamStagesWithOtherViewsRunAsInterpreted)
{
    const std::vector<float> eight{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    const std::vector<float> twelve{1.5f, -2.0f, 3.0f, 4.0f,  5.0f,  6.0f,
                                    7.0f, 8.0f,  9.0f, 10.0f, 11.0f, 12.0f};
    const std::vector<float> pair{0.5f, -0.25f};
    const std::vector<float> nan{std::numeric_limits<float>::quiet_NaN()};
    auto stream = [](const std::vector<float>& values, io::StreamDataShape shape)
    { return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(values)), shape); };
    auto uniform = [](const std::vector<float>& values)
    { return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(values))); };
    const io::DataRef runs = stream(eight, io::StreamDataShape::interleaved(2, 4));
    const std::vector<ViewRow> rows = {
        {"a missing input", 28, {runs}},
        {"a uniform of two channels", 28, {runs, uniform(pair)}},
        {"channels one after the other", 28, {runs, stream(eight, {4, 4, 1, 2})}},
        {"a broadcast stream", 28, {runs, stream(pair, {0, 4, 0, 2})}},
        {"a stream of one channel", 28, {runs, stream(eight, io::StreamDataShape::interleaved(1, 8))}},
        {"a NaN value for Add", 11, {runs, uniform(nan)}},
        {"a NaN value first for Add", 11, {uniform(nan), runs}},
        {"a longer stream, which the plan reads",
         28,
         {runs, stream(twelve, io::StreamDataShape::interleaved(2, 6))}},
    };
    const PortType two = atom(PrimitiveType::f32, Timing::stream, 2);
    for (const ViewRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline root;
        std::vector<StageOperand> args;
        for (std::size_t i = 0; i < row.inputs.size(); ++i)
            args.push_back(input(i));
        root.inputs(std::vector<PortType>(args.size(), two)).outputs({two});
        root.stage(call(1, args, registers({0}), {two}, 0)).stage(ret({reg(0)}));
        HandPipeline callee;
        callee.inputs({two, two})
            .outputs({two})
            .stage(process(kind_processor(row.kind), {input(0), input(1)}, registers({0}), {two}))
            .stage(ret({reg(0)}));
        HandProgram p;
        p.add(root.build());
        p.add(callee.build());
        const Program program = std::move(p).build(64);
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.stages(program, PipelineIndex{1})[0].action, PlannedAction::stream);
        ASSERT_NE(plan.stages(program, PipelineIndex{1})[0].stream, nullptr);

        auto run = [&](const ExecutionPlan* with, std::vector<float>& out)
        {
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun runner;
            runner.context.plan = tarnel::run::AttachedPlan::attach(with, program);
            RunResult result = runner.run(program, PipelineIndex{0}, state, row.inputs,
                                          {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                                               io::StreamDataShape::interleaved(2, 4))},
                                          0, 4);
            return std::make_pair(result.ok() ? std::string("ok") : debug_text(result.error()),
                                  runner.context.current_stage);
        };
        std::vector<float> planned_out(8, -100.0f), plain_out(8, -100.0f);
        auto planned = run(&plan, planned_out);
        auto plain = run(nullptr, plain_out);
        EXPECT_EQ(planned, plain);
        EXPECT_EQ(plain.first != "ok", row.name == "a missing input") << plain.first;
        EXPECT_EQ(bits_of(planned_out), bits_of(plain_out));
    }
}

// Add, Mul, Sub, Min, Add, Max, Div and Sub of F32 streams, each but the first reading the one before on
// either side, the other operand an input run, a constant, a uniform input or a splat: one chain, run over
// tiles. Its outputs and stage index against the interpreter's, for block lengths about a tile's (2048
// elements) and one past it, with every awkward value (NaNs of two payloads among them) in the runs and as
// the uniform input, whose NaN makes Add decline and the stages run one by one. When another stage reads a
// link's register the chain ends before that link.
TEST(StreamPlan, ChainedStreamStagesComputeAsEachStageAlone)
{
    const Awkward w = awkward<float>();
    const std::size_t kinds = w.values.size() / sizeof(float);
    const tarnel::data_type::ElementVec half = tarnel::data_type::ElementVec::from_elements<float>({0.5f});
    const tarnel::data_type::ElementVec three = tarnel::data_type::ElementVec::from_elements<float>({-3.0f});
    struct Row
    {
        std::uint16_t width;
        bool also_return_link; // the Return reads the third stage's register as well
    };
    for (const Row row : {Row{1, false}, Row{2, false}, Row{1, true}})
    {
        const PortType stream = atom(PrimitiveType::f32, Timing::stream, row.width);
        const PortType scalar = atom(PrimitiveType::f32, Timing::uniform);
        HandPipeline pipeline;
        std::vector<PortType> outputs{stream};
        std::vector<StageOperand> returned{reg(7)};
        if (row.also_return_link)
        {
            outputs.push_back(stream);
            returned.push_back(reg(2));
        }
        pipeline.inputs({stream, stream, scalar}).outputs(outputs);
        pipeline.stage(process(kind_processor(11), {input(0), constant(half)}, registers({0}), {stream}))
            .stage(process(kind_processor(22), {constant(three), reg(0)}, registers({1}), {stream}))
            .stage(process(kind_processor(28), {reg(1), input(1)}, registers({2}), {stream}))
            .stage(process(kind_processor(37), {input(2), reg(2)}, registers({3}), {stream}))
            .stage(process(kind_processor(11), {reg(3), input(2)}, registers({4}), {stream}))
            .stage(process(kind_processor(38),
                           {StageOperand::SplatConstant{*three.scalar_at(0), row.width}, reg(4)},
                           registers({5}), {stream}))
            .stage(process(kind_processor(16), {input(1), reg(5)}, registers({6}), {stream}))
            .stage(process(kind_processor(28), {reg(6), constant(half)}, registers({7}), {stream}))
            .stage(ret(returned));
        HandProgram p;
        p.add(pipeline.build());
        const Program program = std::move(p).build(4096);
        const ExecutionPlan plan(program);
        ASSERT_EQ(plan.planned_stages(), 8u);
        const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
        const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        if (row.also_return_link)
        {
            EXPECT_EQ(steps[0].action, PlannedAction::chain);
            EXPECT_EQ(stages[0].memory, 3u);
            EXPECT_EQ(steps[0].next, 3u);
            EXPECT_EQ(steps[3].action, PlannedAction::chain);
            EXPECT_EQ(stages[3].memory, 5u);
            EXPECT_EQ(steps[3].next, 8u);
        }
        else
        {
            EXPECT_EQ(steps[0].action, PlannedAction::chain);
            EXPECT_EQ(stages[0].memory, 8u);
            EXPECT_EQ(steps[0].next, 8u);
        }
        for (const std::size_t frames : {std::size_t{1}, std::size_t{64}, std::size_t{1024},
                                         std::size_t{1025}, std::size_t{2049}, std::size_t{2200}})
        {
            SCOPED_TRACE(testing::Message() << "width " << row.width << ", frames " << frames
                                            << ", link returned " << row.also_return_link);
            const std::size_t n = frames * row.width;
            std::vector<float> a(n), b(n);
            for (std::size_t i = 0; i < n; ++i)
            {
                std::memcpy(&a[i], &w.values[i % kinds * sizeof(float)], sizeof(float));
                std::memcpy(&b[i], &w.values[(i / kinds + 3 * i) % kinds * sizeof(float)], sizeof(float));
            }
            RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
            MachineRun planned_run;
            MachineRun plain_run;
            planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
            float single = 0.0f;
            auto run = [&](MachineRun& runner, std::vector<float>& out)
            {
                std::vector<io::DataMut> views;
                for (std::size_t o = 0; o < outputs.size(); ++o)
                    views.push_back(
                        io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out).subspan(o * n, n)),
                                            io::StreamDataShape::interleaved(row.width, frames)));
                auto view = [&](const std::vector<float>& data)
                {
                    return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(data)),
                                               io::StreamDataShape::interleaved(row.width, frames));
                };
                return runner.run(
                    program, PipelineIndex{0}, state,
                    {view(a), view(b),
                     io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(&single, 1)))},
                    std::move(views), 0, frames);
            };
            // Unlike sentinels, so that an element one run leaves unwritten shows.
            std::vector<float> planned_out, plain_out;
            for (std::size_t v = 0; v < kinds; ++v)
            {
                std::memcpy(&single, &w.values[v * sizeof(float)], sizeof(float));
                planned_out.assign(outputs.size() * n, 11.0f);
                plain_out.assign(outputs.size() * n, 13.0f);
                ASSERT_TRUE(run(plain_run, plain_out).ok());
                ASSERT_TRUE(run(planned_run, planned_out).ok());
                ASSERT_EQ(bits_of(planned_out), bits_of(plain_out)) << "single " << single;
                EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
            }
            // The chain takes nothing from the general heap.
            vessik_testing::ScopedForbidAllocation forbid;
            EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, state, 0, frames).ok());
        }
    }
}

// A chain whose links each take a constant is settled, its steps run in registers. Every kind of link
// (Add, Mul, Sub, Div, Min, Max), on either side of the running value, against every awkward value that is
// not NaN, follows a first stage that takes a constant too (on the link's side), multiplies by one (so the
// link meets every awkward value itself), adds two input runs (its own kernel, then the steps) or reads a
// uniform input (which the chain declines, each stage then running alone); another link after it. F32 and
// F64, one and two channels, over block lengths around the loop's vectors: the outputs and stage index
// against the interpreter's, bit for bit, and nothing from the general heap.
template <class T> void check_settled_chains()
{
    const Awkward w = awkward<T>();
    const std::size_t kinds = w.values.size() / sizeof(T);
    std::vector<T> constants;
    for (std::size_t v = 0; v < kinds; ++v)
    {
        T value;
        std::memcpy(&value, &w.values[v * sizeof(T)], sizeof(T));
        if (value == value)
            constants.push_back(value);
    }
    struct Link
    {
        std::size_t kind;
        bool running_left;
        T constant;
    };
    std::vector<Link> links;
    for (std::size_t kind_index : {11u, 22u, 28u, 16u, 37u, 38u})
        for (bool running_left : {true, false})
            for (T c : constants)
                links.push_back({kind_index, running_left, c});
    auto constant_of = [](T value)
    { return constant(tarnel::data_type::ElementVec::from_elements<T>({value})); };
    enum class First
    {
        same_link,
        times_one,
        two_runs,
        uniform,
    };
    for (const First first : {First::same_link, First::times_one, First::two_runs, First::uniform})
        for (const std::uint16_t width : {std::uint16_t{1}, std::uint16_t{2}})
        {
            const PortType stream = atom(w.element, Timing::stream, width);
            const PortType scalar = atom(w.element, Timing::uniform);
            HandPipeline pipeline;
            std::vector<StageOperand> returned;
            auto link_stage = [&](const Link& link, StageOperand running, std::uint64_t out)
            {
                std::vector<StageOperand> operands{running, constant_of(link.constant)};
                if (!link.running_left)
                    std::swap(operands[0], operands[1]);
                return process(kind_processor(link.kind), operands, registers({out}), {stream});
            };
            for (std::size_t j = 0; j < links.size(); ++j)
            {
                const std::uint64_t r = 3 * j;
                switch (first)
                {
                case First::same_link:
                    pipeline.stage(link_stage(links[j], input(0), r));
                    break;
                case First::times_one:
                    pipeline.stage(
                        process(kind_processor(22), {input(0), constant_of(T(1))}, registers({r}), {stream}));
                    break;
                case First::two_runs:
                    pipeline.stage(
                        process(kind_processor(11), {input(0), input(1)}, registers({r}), {stream}));
                    break;
                case First::uniform:
                    pipeline.stage(link_stage(links[j], input(2), r));
                    break;
                }
                pipeline.stage(link_stage(links[j], reg(r), r + 1))
                    .stage(link_stage(links[(j + 1) % links.size()], reg(r + 1), r + 2));
                returned.push_back(reg(r + 2));
            }
            pipeline.inputs({stream, stream, scalar})
                .outputs(std::vector<PortType>(links.size(), stream))
                .stage(ret(returned));
            HandProgram p;
            p.add(pipeline.build());
            const Program program = std::move(p).build(4096);
            const ExecutionPlan plan(program);
            ASSERT_EQ(plan.settled_chains().size(), links.size());
            const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
            for (std::size_t j = 0; j < links.size(); ++j)
            {
                ASSERT_EQ(plan.steps(program, PipelineIndex{0})[3 * j].action, PlannedAction::chain);
                const SettledChain& chain = plan.settled_chains()[stages[3 * j].then_target];
                EXPECT_EQ(chain.steps, first == First::two_runs ? 2u : 3u);
            }
            for (const std::size_t frames : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{31},
                                             std::size_t{64}, std::size_t{65}, std::size_t{100}})
            {
                SCOPED_TRACE(testing::Message() << "first stage " << static_cast<int>(first) << ", width "
                                                << width << ", frames " << frames);
                const std::size_t n = frames * width;
                std::vector<T> a(n), b(n);
                for (std::size_t i = 0; i < n; ++i)
                {
                    std::memcpy(&a[i], &w.values[i % kinds * sizeof(T)], sizeof(T));
                    std::memcpy(&b[i], &w.values[(i / kinds + 3 * i) % kinds * sizeof(T)], sizeof(T));
                }
                T single = T(-3.25);
                RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
                MachineRun planned_run;
                MachineRun plain_run;
                planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
                auto run = [&](MachineRun& runner, std::vector<T>& out)
                {
                    std::vector<io::DataMut> views;
                    for (std::size_t o = 0; o < links.size(); ++o)
                        views.push_back(
                            io::DataMut::stream(io::ElementSliceMut::of(std::span<T>(out).subspan(o * n, n)),
                                                io::StreamDataShape::interleaved(width, frames)));
                    auto view = [&](const std::vector<T>& data)
                    {
                        return io::DataRef::stream(io::ElementSlice::of(std::span<const T>(data)),
                                                   io::StreamDataShape::interleaved(width, frames));
                    };
                    return runner.run(
                        program, PipelineIndex{0}, state,
                        {view(a), view(b),
                         io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(&single, 1)))},
                        std::move(views), 0, frames);
                };
                // Unlike sentinels, so that an element one run leaves unwritten shows.
                std::vector<T> planned_out(links.size() * n, T(11)), plain_out(links.size() * n, T(13));
                ASSERT_TRUE(run(plain_run, plain_out).ok());
                ASSERT_TRUE(run(planned_run, planned_out).ok());
                const std::vector<std::uint64_t> planned_bits = bits_of(planned_out);
                const std::vector<std::uint64_t> plain_bits = bits_of(plain_out);
                for (std::size_t i = 0; i < planned_bits.size(); ++i)
                    ASSERT_EQ(planned_bits[i], plain_bits[i])
                        << "chain " << i / n << " (kind " << links[i / n].kind << ", running "
                        << (links[i / n].running_left ? "left" : "right") << ", constant "
                        << links[i / n].constant << "), element " << i % n << ", input " << a[i % n];
                EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
                vessik_testing::ScopedForbidAllocation forbid;
                EXPECT_TRUE(planned_run.run_prepared(program, PipelineIndex{0}, state, 0, frames).ok());
            }
        }
}

TEST(StreamPlan, SettledChainsComputeAsEachStageAlone)
{
    if (tarnel::run::chain_kernel(PrimitiveType::f32) == nullptr)
        GTEST_SKIP() << "the processor has no AVX2, so no chain is settled";
    {
        SCOPED_TRACE("F32");
        check_settled_chains<float>();
    }
    {
        SCOPED_TRACE("F64");
        check_settled_chains<double>();
    }
}

// A chain with a link the loop cannot take is left to run stage by stage: a NaN constant, an I32 stream,
// a link whose other operand is an input run or a uniform input.
TEST(StreamPlan, ChainsWithOtherLinksAreNotSettled)
{
    const tarnel::data_type::ElementVec nan =
        tarnel::data_type::ElementVec::from_elements<float>({std::numeric_limits<float>::quiet_NaN()});
    const tarnel::data_type::ElementVec half = tarnel::data_type::ElementVec::from_elements<float>({0.5f});
    const tarnel::data_type::ElementVec seven =
        tarnel::data_type::ElementVec::from_elements<std::int32_t>({7});
    struct Row
    {
        std::string name;
        PrimitiveType element;
        StageOperand other;
        bool settled;
    };
    const Row rows[] = {
        {"a constant", PrimitiveType::f32, constant(half), true},
        {"a NaN constant", PrimitiveType::f32, constant(nan), false},
        {"an I32 constant", PrimitiveType::i32, constant(seven), false},
        {"an input run", PrimitiveType::f32, input(1), false},
        {"a uniform input", PrimitiveType::f32, input(2), false},
    };
    for (const Row& row : rows)
        for (std::size_t kind_index : {11u, 37u})
        {
            SCOPED_TRACE(testing::Message() << row.name << ", kind " << kind_index);
            const PortType stream = atom(row.element, Timing::stream);
            HandPipeline pipeline;
            pipeline.inputs({stream, stream, atom(row.element, Timing::uniform)})
                .outputs({stream})
                .stage(process(kind_processor(kind_index), {input(0), input(1)}, registers({0}), {stream}))
                .stage(process(kind_processor(kind_index), {reg(0), row.other}, registers({1}), {stream}))
                .stage(ret({reg(1)}));
            HandProgram p;
            p.add(pipeline.build());
            const Program program = std::move(p).build(64);
            const ExecutionPlan plan(program);
            ASSERT_EQ(plan.steps(program, PipelineIndex{0})[0].action, PlannedAction::chain);
            const bool settled = tarnel::run::chain_kernel(PrimitiveType::f32) != nullptr && row.settled;
            EXPECT_EQ(plan.stages(program, PipelineIndex{0})[0].then_target != tarnel::run::no_settled_chain,
                      settled);
            EXPECT_EQ(plan.settled_chains().size(), settled ? 1u : 0u);
        }
}

} // namespace run_plan_stream_test
} // namespace tarnel_test
