// The loop accumulation's stops: a numeric output that is not F32, and an event output that is not
// event-timed.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/loop/loop_body.h"

#include <gtest/gtest.h>

namespace build_core_loop_loop_body_death_test
{

using namespace corvane::build::core::nodes;
using vessik_testing::stop_pattern;

// Hands one output of a chosen type to the loop's accumulation in a fresh builder and expects the
// process to stop with a given message. The value passed in is an i32 literal whatever the type
// under test, so a message such as "got f64 Uniform" shows that the stop looks at the declared
// type, not at the value.
void accumulate(const Ty& ty)
{
    HirBuilder builder("loop", {});
    const tarnel::hir::VarId accumulator = builder.declare_mutable("loop_acc_out0", ty);
    corvane::build::core::loop::accumulate_loop_outputs(builder, builder.body_stmts(), {accumulator},
                                                        {i32_literal(builder, 0)}, {ty}, "cur_acc");
}

TEST(LoopBodyDeathTest, StopsOnOutputsTheBuildNeverRoutes)
{
    // A tuple is expected to get past the float check and stop at the event merge instead, because
    // its timing is stream.
    const Ty pair = Ty::tuple({tarnel::hir::Atom{PrimitiveType::i32, std::nullopt},
                               tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}},
                              Timing::stream);
    struct Case
    {
        const char* name;
        Ty ty;
        const char* message;
    };
    const Case cases[] = {
        {"an I32 stream", Ty::scalar(PrimitiveType::i32, Timing::stream),
         "Loop numeric instance outputs must be float-typed; got i32 Stream"},
        {"an F64 uniform", Ty::scalar(PrimitiveType::f64, Timing::uniform),
         "Loop numeric instance outputs must be float-typed; got f64 Uniform"},
        {"a structured stream", pair, "EventMerge inputs must be event-timed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH runs the call in a child process, so one stop does not end the loop over
        // the cases.
        EXPECT_DEATH(accumulate(c.ty), stop_pattern(c.message));
    }
}

} // namespace build_core_loop_loop_body_death_test
