#pragma once
// The small emitters the build's binding and modulator steps share: the types they name, single-value
// literals and an operator application let-bound under a name. Internal to the build's sources; includes
// the heavy HIR headers, so it stays out of every public header. Build thread.

#include "tarnel/src/hir/builder.h"
#include "tarnel/src/ops/operator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::build::nodes
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::HirBuilder;
using tarnel::hir::Ty;

inline Ty stream_ty(PrimitiveType element)
{
    return Ty::scalar(element, Timing::stream);
}
// The type most builders' values have.
inline const Ty f32s = stream_ty(PrimitiveType::f32);
inline Ty uniform_ty(PrimitiveType element)
{
    return Ty::scalar(element, Timing::uniform);
}
inline tarnel::ops::AtomType port(PrimitiveType element, Timing timing = Timing::stream)
{
    return tarnel::ops::AtomType{element, std::nullopt, timing};
}

// An unbound literal of one value.
template <class T> ExprId literal(HirBuilder& builder, T value)
{
    return builder.push_expr(tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({value})});
}

// The value of `id` when it is a literal of exactly one T; none otherwise.
template <class T> std::optional<T> single_literal(const HirBuilder& builder, ExprId id)
{
    const auto* lit = builder.exprs()[id.index()].as<tarnel::hir::Literal>();
    if (lit == nullptr || lit->value.size() != 1 ||
        lit->value.element_type() != tarnel::data_type::primitive_type_of<T>)
        return std::nullopt;
    return lit->value.elements<T>()[0];
}

// An element-wise operator over `inputs` ports of one element and timing.
template <class Op>
tarnel::ops::Operator element_wise(std::size_t inputs, PrimitiveType element, Timing timing = Timing::stream)
{
    return tarnel::ops::Operator(Op{tarnel::ops::ElementWiseSignature{
        std::vector<tarnel::ops::AtomType>(inputs, port(element, timing)), port(element, timing)}});
}

// Apply(op, args) without state, let-bound under `name` as `ty`.
inline ExprId bind_apply(HirBuilder& builder, tarnel::ops::Operator op, std::vector<ExprId> args,
                         std::string name, const Ty& ty)
{
    const ExprId applied =
        builder.push_expr(tarnel::hir::Apply{std::move(args), std::move(op), tarnel::hir::StateKey(0)});
    return builder.let_named_in_body(ty, applied, std::move(name));
}

// `value` cast to one `element`, let-bound under `name` with `timing`.
inline ExprId bind_cast(HirBuilder& builder, ExprId value, PrimitiveType element, std::string name,
                        Timing timing = Timing::stream)
{
    const ExprId cast = builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{element, std::nullopt}, value});
    return builder.let_named_in_body(Ty::scalar(element, timing), cast, std::move(name));
}

} // namespace corvane::build::nodes
