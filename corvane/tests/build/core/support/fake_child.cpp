// Fake child clip functions.

#include "corvane/tests/build/core/support/fake_child.h"

#include "corvane/src/build/core/core_nodes.h"
#include "tarnel/src/hir/module.h"

namespace corvane_test
{

using namespace corvane::build::core::nodes;
using tarnel::hir::Cast;
using tarnel::hir::EmitEvent;
using tarnel::hir::HirBuilder;

namespace
{

// Builds two HIR functions whose results are simple arithmetic on their inputs, so expected values
// can be worked out by hand. Both take the four clip parameters first and x last, and both hand
// their instance key to report_first, which binds the key's frame 0 as a uniform value and emits
// it under the given event code. The child keeps no state of its own, while the head function
// carries a counter cell.
void report_first(HirBuilder& builder, std::int32_t code, tarnel::hir::ExprId stream, const Ty& scalar_ty)
{
    const tarnel::hir::ExprId first = builder.let_in_body(
        scalar_ty, builder.push_expr(tarnel::hir::ReduceFirst{stream, i64_literal(builder, 0)}), "first");
    builder.push_stmt(EmitEvent{i32_literal(builder, code), first, {}});
}

} // namespace

tarnel::hir::HirFunction fake_child(const ChildScript& script)
{
    HirBuilder builder("fake_child", {f32_stream_ty(), i32_ty(), f32_stream_ty()});
    const ExprId distance = builder.add_param(f32_stream_ty(), "body_dist");
    // Arguments are matched by position, so the unread trigger key and tempo still have to be
    // declared in their places.
    builder.add_param(i64_stream_ty(), "trigger_key");
    const ExprId key = builder.add_param(i64_stream_ty(), "instance_key");
    builder.add_param(f32_stream_ty(), "tempo");
    const ExprId x = builder.add_param(f32_stream_ty(), "x");
    report_first(builder, child_key_event, key, Ty::scalar(PrimitiveType::i64, Timing::uniform));

    // With body_length 100, a distance of -30 leaves a tail of 70, and a distance of -100 leaves
    // 0.
    const ExprId to_tail = builder.let_in_body(
        f32_stream_ty(),
        element_wise<tarnel::ops::Add>(builder, PrimitiveType::f32, Timing::stream,
                                       {distance, f32_literal(builder, script.body_length)}),
        "to_tail");
    // The distance keeps falling after the tail has run out; the clamp holds the result at 0
    // instead of letting it go negative.
    const ExprId tail =
        builder.let_in_body(f32_stream_ty(),
                            element_wise<tarnel::ops::Max>(builder, PrimitiveType::f32, Timing::stream,
                                                           {to_tail, f32_literal(builder, 0.0f)}),
                            "tail");
    // The stage is one value per block, taken from the block's first frame, so a block that
    // crosses end_at midway still reports 2.
    const ExprId first = builder.let_in_body(
        f32_ty(), builder.push_expr(tarnel::hir::ReduceFirst{distance, f32_literal(builder, 0.0f)}), "first");
    // The comparison is strict: with end_at -64, a block starting at -63 is still going, and one
    // starting at exactly -64 has ended.
    const ExprId going =
        builder.let_in_body(bool_ty(),
                            element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::f32, Timing::uniform,
                                                                {f32_literal(builder, script.end_at), first}),
                            "going");
    const ExprId going_i32 = builder.let_in_body(
        i32_ty(), builder.push_expr(Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, going}),
        "going_i32");
    const ExprId stage =
        builder.let_in_body(i32_ty(),
                            element_wise<tarnel::ops::Mul>(builder, PrimitiveType::i32, Timing::uniform,
                                                           {going_i32, i32_literal(builder, 2)}),
                            "stage");
    // Mixes the input with the distance so that a wrong value of either shows: x 0.5 at distance
    // -3 gives 3.5.
    const ExprId output = builder.let_in_body(
        f32_stream_ty(),
        element_wise<tarnel::ops::Sub>(builder, PrimitiveType::f32, Timing::stream, {x, distance}), "output");
    // The order here must match the result types given to the builder: tail, stage, output.
    return std::move(builder).finish({tail, stage, output});
}

tarnel::hir::HirFunction fake_head_function()
{
    HirBuilder builder("fake_head_duration", {f32_stream_ty()});
    builder.add_param(f32_stream_ty(), "pos");
    builder.add_param(i64_stream_ty(), "trigger_key");
    const ExprId key = builder.add_param(i64_stream_ty(), "instance_key");
    builder.add_param(f32_stream_ty(), "tempo");
    const ExprId seconds = builder.add_param(f32_stream_ty(), "x");
    // The cell starts at 0 and lives across blocks, so the count shows how often the function
    // really ran.
    const tarnel::hir::MemoryId calls = builder.add_index_memory(0, "calls");
    const ExprId before = bind_load(builder, builder.body_stmts(), calls, i32_ty(), "calls_v");
    const ExprId count =
        builder.let_in_body(i32_ty(),
                            element_wise<tarnel::ops::Add>(builder, PrimitiveType::i32, Timing::uniform,
                                                           {before, i32_literal(builder, 1)}),
                            "count");
    // The event below carries the incremented count, so the first call from fresh state reports 1,
    // not 0.
    builder.push_stmt(store(calls, count));
    builder.push_stmt(EmitEvent{i32_literal(builder, head_call_event), count, {}});
    report_first(builder, head_key_event, key, Ty::scalar(PrimitiveType::i64, Timing::uniform));
    return std::move(builder).finish({seconds});
}

} // namespace corvane_test
