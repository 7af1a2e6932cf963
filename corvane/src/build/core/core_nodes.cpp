// The HIR nodes of the core pieces.

#include "corvane/src/build/core/core_nodes.h"

#include "base/src/stop.h"

#include <string>
#include <utility>

namespace corvane::build::core::nodes
{

using tarnel::data_type::ElementVec;

// Uniform timing gives one value for the whole block, which is what an If condition such as
// `_is_running` needs; the stream types below hold a value per frame.
Ty bool_ty()
{
    return Ty::scalar(PrimitiveType::bool_, Timing::uniform);
}

Ty i32_ty()
{
    return Ty::scalar(PrimitiveType::i32, Timing::uniform);
}

Ty f32_ty()
{
    return Ty::scalar(PrimitiveType::f32, Timing::uniform);
}

// The type of the markers that FindFirst scans for their first true frame.
Ty bool_stream_ty()
{
    return Ty::scalar(PrimitiveType::bool_, Timing::stream);
}

Ty f32_stream_ty()
{
    return Ty::scalar(PrimitiveType::f32, Timing::stream);
}

Ty i64_stream_ty()
{
    return Ty::scalar(PrimitiveType::i64, Timing::stream);
}

ExprId bool_literal(HirBuilder& builder, bool value)
{
    return builder.push_expr(tarnel::hir::Literal{ElementVec::from_elements({value})});
}

ExprId i32_literal(HirBuilder& builder, std::int32_t value)
{
    return builder.push_expr(tarnel::hir::Literal{ElementVec::from_elements({value})});
}

ExprId i64_literal(HirBuilder& builder, std::int64_t value)
{
    return builder.push_expr(tarnel::hir::Literal{ElementVec::from_elements({value})});
}

ExprId f32_literal(HirBuilder& builder, float value)
{
    return builder.push_expr(tarnel::hir::Literal{ElementVec::from_elements({value})});
}

ExprId segment_length(HirBuilder& builder)
{
    return builder.push_expr(tarnel::hir::SegmentLength{});
}

ExprId sample_rate(HirBuilder& builder)
{
    return builder.push_expr(tarnel::hir::SampleRate{});
}

ExprId not_of(HirBuilder& builder, ExprId value)
{
    return builder.push_expr(
        tarnel::hir::Apply{{value}, tarnel::ops::Operator(tarnel::ops::Not{Timing::uniform}), {}});
}

// The port pins operand and result to F32 with stream timing, so `value` has to be an F32 stream,
// such as the distance that becomes a head function's position.
ExprId negate_stream(HirBuilder& builder, ExprId value)
{
    const tarnel::ops::AtomType port{PrimitiveType::f32, std::nullopt, Timing::stream};
    return builder.push_expr(
        tarnel::hir::Apply{{value}, tarnel::ops::Operator(tarnel::ops::Negate{port}), {}});
}

// Kept out of line so that the `element_at` template in the header needs no stop header; it ends
// the program and never returns to the caller.
void stop_index(std::size_t length, std::size_t index)
{
    base::fatal_stopf("index out of bounds: the len is %zu but the index is %zu", length, index);
}

// Neither block yields a value, so the If is wrapped in an Eval to stand as a statement. The else
// block is empty: a false condition changes nothing. Expressions used in `then_stmts` are pushed
// on the same builder before this call.
Stmt if_then(HirBuilder& builder, ExprId condition, std::vector<Stmt> then_stmts)
{
    return Stmt(tarnel::hir::Eval{builder.push_expr(tarnel::hir::If{
        tarnel::hir::HirBlock{std::move(then_stmts), {}}, tarnel::hir::HirBlock{}, condition})});
}

Stmt store(tarnel::hir::MemoryId memory, ExprId value)
{
    return Stmt(tarnel::hir::Store{memory, value});
}

// The callers here send 0 when a child starts and 1 when it ends; the voice path tells the reader
// which child it was.
Stmt lifecycle_report(HirBuilder& builder, std::int32_t value, const tarnel::hir::Origin& voice_path)
{
    return Stmt(tarnel::hir::EmitEvent{i32_literal(builder, value), std::nullopt, voice_path});
}

// The binding fixes the read at this place in `stmts`, so a caller that stores to the same memory
// later in the list still holds the value from before the store.
ExprId bind_load(HirBuilder& builder, std::vector<Stmt>& stmts, tarnel::hir::MemoryId memory, const Ty& ty,
                 std::string_view name)
{
    return builder.let_named_str(stmts, ty, name, builder.push_expr(tarnel::hir::Load{memory}));
}

} // namespace corvane::build::core::nodes
