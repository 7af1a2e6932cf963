/*
 * Checks the events a run context records. A test pushes call frames on the context's stack, sets
 * the current stage, emits, and reads the list back; the frames and the stage have to be in place
 * first, because the event is put together from them when it is emitted. The last test breaks the
 * stack's rules and expects the process to stop.
 */
#include "base/testing/stop_pattern.h"
#include "tarnel/src/run/context.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

namespace run_context_test
{

using namespace tarnel::run;

// Nothing calls the root pipeline, so its frame has no call site; an event emitted from it alone
// has an empty path.
CallFrame root_frame()
{
    return {std::nullopt, PipelineIndex{0}, {0, 512}};
}

TEST(RunContext, EventFromRootCarriesNoCallSites)
{
    Arena arena(4096);
    RunContext ctx(arena, 4, 2);
    ctx.call_stack.push(root_frame());
    ctx.current_stage = 7;
    ctx.emit_event(42);

    ASSERT_EQ(ctx.emitted_events.size(), 1u);
    const EmittedEvent& event = ctx.emitted_events[0];
    EXPECT_TRUE(event.call_sites.empty());
    EXPECT_FALSE(event.payload.has_value());
    EXPECT_EQ(event.pipeline, PipelineIndex{0});
    EXPECT_EQ(event.stage, 7u);
    EXPECT_EQ(event.segment, (FrameSegment{0, 512}));
    EXPECT_EQ(event.code, 42);
}

TEST(RunContext, EventTwoCallsDeepCarriesOutermostSiteFirstAndInnermostSegment)
{
    Arena arena(4096);
    RunContext ctx(arena, 4, 2);
    ctx.call_stack.push(root_frame());
    // A call site names the caller's pipeline and stage: stage 3 of pipeline 0 calls pipeline 1,
    // whose stage 5 calls pipeline 2.
    ctx.call_stack.push({CallSite{PipelineIndex{0}, 3}, PipelineIndex{1}, {64, 256}});
    ctx.call_stack.push({CallSite{PipelineIndex{1}, 5}, PipelineIndex{2}, {80, 96}});
    ctx.current_stage = 1;
    {
        vessik_testing::ScopedForbidAllocation forbid;
        ctx.emit_event(-3);
    }
    ASSERT_EQ(ctx.emitted_events.size(), 1u);
    const EmittedEvent& event = ctx.emitted_events[0];
    ASSERT_EQ(event.call_sites.size(), 2u);
    EXPECT_EQ(event.call_sites[0], (CallSite{PipelineIndex{0}, 3}));
    EXPECT_EQ(event.call_sites[1], (CallSite{PipelineIndex{1}, 5}));
    EXPECT_EQ(event.pipeline, PipelineIndex{2});
    EXPECT_EQ(event.segment, (FrameSegment{80, 96}));
}

TEST(RunContext, FullListCountsDropsAndAppendsNothing)
{
    Arena arena(4096);
    // Room for two events: codes 0 and 1 are kept, while 2, 3 and 4 only raise the drop count to
    // 3.
    RunContext ctx(arena, 2, 0);
    ctx.call_stack.push(root_frame());
    vessik_testing::ScopedForbidAllocation forbid;
    for (int code = 0; code < 5; ++code)
        ctx.emit_event(code);
    EXPECT_EQ(ctx.emitted_events.size(), 2u);
    EXPECT_EQ(ctx.emitted_events[1].code, 1);
    EXPECT_EQ(ctx.events_dropped, 3u);
}

TEST(RunContextDeathTest, BrokenCallStackStops)
{
    auto no_frame = []
    {
        Arena arena(1024);
        RunContext ctx(arena, 1, 0);
        ctx.emit_event(0);
    };
    auto callee_without_site = []
    {
        Arena arena(1024);
        RunContext ctx(arena, 1, 1);
        ctx.call_stack.push(root_frame());
        // A depth of 1 holds the root and one callee, so this push fits and the stop comes from
        // emitting.
        ctx.call_stack.push({std::nullopt, PipelineIndex{1}, {0, 1}});
        ctx.emit_event(0);
    };
    auto overfull_stack = []
    {
        Arena arena(1024);
        RunContext ctx(arena, 1, 0);
        ctx.call_stack.push(root_frame());
        ctx.call_stack.push(root_frame());
    };
    EXPECT_DEATH(no_frame(), vessik_testing::stop_pattern("an event is emitted from an active call frame"));
    EXPECT_DEATH(callee_without_site(), vessik_testing::stop_pattern("a called frame has a call site"));
    EXPECT_DEATH(overfull_stack(),
                 vessik_testing::stop_pattern("a bounded run list never grows during a run"));
}

} // namespace run_context_test
