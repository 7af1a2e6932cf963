#pragma once
// The HIR nodes the shared core pieces and the loop body write: types, literals and operator applications
// with their port signatures. Internal to the core compilers' sources; it includes the heavy HIR headers, so
// it stays out of every public header. Build thread.

#include "tarnel/src/hir/builder.h"
#include "tarnel/src/ops/operator.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::build::core::nodes
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::HirBuilder;
using tarnel::hir::Stmt;
using tarnel::hir::Ty;

// The largest finite f32: a tail that is not in sight yet.
inline constexpr float f32_max = 3.4028235e38f;

Ty bool_ty();
Ty i32_ty();
Ty f32_ty();
Ty bool_stream_ty();
Ty f32_stream_ty();
Ty i64_stream_ty();

// Unbound one-element literals.
ExprId bool_literal(HirBuilder& builder, bool value);
ExprId i32_literal(HirBuilder& builder, std::int32_t value);
ExprId i64_literal(HirBuilder& builder, std::int64_t value);
ExprId f32_literal(HirBuilder& builder, float value);
ExprId segment_length(HirBuilder& builder);
ExprId sample_rate(HirBuilder& builder);

// An element-wise operator over `args`, each one channel of `element` with `timing`; a comparison gives a
// Bool of that timing. Unbound.
template <class Op>
ExprId element_wise(HirBuilder& builder, PrimitiveType element, Timing timing, std::vector<ExprId> args)
{
    const tarnel::ops::AtomType port{element, std::nullopt, timing};
    tarnel::ops::ElementWiseSignature signature{std::vector<tarnel::ops::AtomType>(args.size(), port), port};
    return builder.push_expr(tarnel::hir::Apply{
        std::move(args), tarnel::ops::Operator(Op{std::move(signature)}), tarnel::hir::StateKey(0)});
}

// Not of a uniform Bool; Negate of an F32 stream. Unbound.
ExprId not_of(HirBuilder& builder, ExprId value);
ExprId negate_stream(HirBuilder& builder, ExprId value);

// The element at `index`; an index past the end is a broken build and stops with the index error.
[[noreturn]] void stop_index(std::size_t length, std::size_t index);
template <class T> const T& element_at(const std::vector<T>& values, std::size_t index)
{
    if (index >= values.size())
        stop_index(values.size(), index);
    return values[index];
}

// Statement forms.
Stmt if_then(HirBuilder& builder, ExprId condition, std::vector<Stmt> then_stmts);
Stmt store(tarnel::hir::MemoryId memory, ExprId value);
Stmt lifecycle_report(HirBuilder& builder, std::int32_t value, const tarnel::hir::Origin& voice_path);

// Binds a read of `memory` of type `ty` under `name` in `stmts`.
ExprId bind_load(HirBuilder& builder, std::vector<Stmt>& stmts, tarnel::hir::MemoryId memory, const Ty& ty,
                 std::string_view name);

} // namespace corvane::build::core::nodes
