// Every stop of the timeline clock with its exact text: broken guarantees of the compiler and the run
// machine, never bad input.

#include "corvane/src/ops/position.h"
#include "corvane/src/ops/timeline_clock.h"

#include "corvane/tests/ops/harness.h"
#include "tarnel/src/ops/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane_test
{
namespace ops_timeline_clock_death_test
{

// A one-channel uniform Bool output; vector<bool> has no span.
struct ActiveFlag
{
    std::array<bool, 1> values{false};
    DataMut mut() { return DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<bool>(values))); }
};

Processor clock_processor()
{
    return processor_of(tarnel::ops::Operator(tarnel::ops::TimelineClock{
                            std::make_shared<const tarnel::ops::TimelineData>(), 0, 4.0}),
                        48000.0f);
}

// One frame of the clock with `outputs` of its three outputs and `state` as its state.
void run_clock(std::size_t outputs, ProcessorState* state)
{
    HostStream<float> body(1, 1), head(1, 1), tempo(1, 1, 120.0f), end(1, 1);
    ActiveFlag active;
    HostUniform<float> playhead({0.0f, 0.0f});
    std::vector<DataRef> inputs{body.ref(), head.ref(), tempo.ref()};
    std::vector<DataMut> views{end.mut(), active.mut(), playhead.mut()};
    views.resize(outputs, end.mut());
    tarnel::run::Arena arena(1 << 12);
    tarnel::run::RunContext context(arena, 4, 4);
    corvane::ops::RunHost host;
    context.host = &host;
    tarnel::run::ProcessorCtx ctx{inputs, 0, 1, views, 0, 1};
    (void)corvane::ops::process_timeline_clock(clock_processor(), ctx, state, context);
}

TEST(TimelineClockDeathTest, StopsWithExactMessage)
{
    install_test_engine_kinds();
    struct StopCase
    {
        const char* name;
        std::function<void()> stop;
        std::string message;
    };
    const std::vector<StopCase> cases{
        {"no state", [] { run_clock(3, nullptr); }, "TimelineClock must have state"},
        {"another kind's state",
         []
         {
             corvane::ops::PositionState other;
             run_clock(3, &other);
         },
         "Could not downcast TimelineClock state"},
        {"two outputs",
         []
         {
             corvane::ops::TimelineClockState clock;
             run_clock(2, &clock);
         },
         "three clock outputs"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace ops_timeline_clock_death_test
} // namespace corvane_test
