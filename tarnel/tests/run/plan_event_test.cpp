// Planned EmitEvents against the interpreter: the same events, drops and errors.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_event_test
{

using namespace run_plan_harness;

struct EmitRow
{
    std::string name;
    std::vector<io::DataRef> inputs;
    std::size_t event_list;
};

// A code and payload of each event, its stage, pipeline, segment and call sites, and the events dropped.
std::string describe_events(const RunContext& context)
{
    std::ostringstream out;
    for (std::size_t e = 0; e < context.emitted_events.size(); ++e)
    {
        const EmittedEvent& event = context.emitted_events[e];
        out << event.code << " at " << event.stage << " of " << event.pipeline.value << " ["
            << event.segment.start << ", " << event.segment.end << ") sites " << event.call_sites.size();
        if (event.payload)
        {
            const io::ElementSlice* values = event.payload->uniform_values();
            if (values == nullptr)
                out << " payload not uniform";
            else
            {
                out << " payload " << static_cast<int>(values->element_type()) << ':';
                const auto* bytes = static_cast<const unsigned char*>(values->data());
                for (std::size_t b = 0;
                     b < values->size() * tarnel::data_type::element_size(values->element_type()); ++b)
                    out << ' ' << static_cast<int>(bytes[b]);
            }
        }
        out << '\n';
    }
    out << "dropped " << context.events_dropped;
    return out.str();
}

// EmitEvents of a constant code with an F32 register payload, an input code without one, and a constant code
// with an F64 constant payload: the same events, in order, and the same drops and errors from the plan as
// from the interpreter, over one-element views, a payload of two channels, a missing code and a full list.
TEST(ExecutionPlan, PlannedEventsAreTheInterpretersEvents)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const PortType i32 = uniform(PrimitiveType::i32);
    HandPipeline pipeline;
    pipeline.inputs({f32, i32})
        .stage(copy(input(0), 0))
        .stage(Stage::EmitEvent{constant<std::int32_t>({5}), reg(0), {}})
        .stage(Stage::EmitEvent{input(1), std::nullopt, {}})
        .stage(Stage::EmitEvent{constant<std::int32_t>({-7}), constant<double>({0.25}), {}})
        .stage(ret());
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    ASSERT_EQ(stages.size(), 5u);
    for (std::size_t s = 1; s < 4; ++s)
        EXPECT_EQ(stages[s].action, PlannedAction::emit) << "stage " << s;
    const std::vector<float> one{-0.5f}, pair{1.0f, 2.0f};
    const std::vector<std::int32_t> code{42};
    auto f32_view = [](const std::vector<float>& values)
    { return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(values))); };
    const io::DataRef code_view =
        io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(code)));
    const std::vector<EmitRow> rows = {
        {"one-element views", {f32_view(one), code_view}, 8},
        {"a payload of two channels", {f32_view(pair), code_view}, 8},
        {"a missing code", {f32_view(one)}, 8},
        {"a list with room for two", {f32_view(one), code_view}, 2},
        {"a full list", {f32_view(one), code_view}, 0},
    };
    for (const EmitRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun planned_run(row.event_list);
        MachineRun plain_run(row.event_list);
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        RunResult plain = plain_run.run(program, PipelineIndex{0}, state, row.inputs, {}, 0, 4);
        RunResult planned = planned_run.run(program, PipelineIndex{0}, state, row.inputs, {}, 0, 4);
        ASSERT_EQ(planned.ok(), plain.ok());
        if (!plain.ok())
        {
            EXPECT_EQ(debug_text(planned.error()), debug_text(plain.error()));
        }
        EXPECT_EQ(describe_events(planned_run.context), describe_events(plain_run.context));
        EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
    }
}

} // namespace run_plan_event_test
} // namespace tarnel_test
