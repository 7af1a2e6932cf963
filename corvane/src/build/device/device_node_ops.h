#pragma once
// The operator applications device compilation writes, with their F32 literals and names. Internal to the
// device compilation sources; includes the heavy HIR headers, so it stays out of every public header.
// Build thread.

#include "tarnel/src/hir/builder.h"
#include "tarnel/src/ops/operator.h"

#include <string>
#include <vector>

namespace corvane::build::device::nodes
{

using tarnel::hir::ExprId;
using tarnel::hir::HirBuilder;
using tarnel::hir::Ty;

// An F32 stream, one lane, or two lanes.
Ty f32_stream_ty();
Ty f32_stereo_ty();
tarnel::ops::AtomType f32_stream_port(bool stereo = false);

// An unbound F32 literal of one channel.
ExprId f32_literal(HirBuilder& builder, float value);

// An element-wise operator of `inputs` F32 stream ports, one or two lanes wide.
template <class Op> tarnel::ops::Operator f32_element_wise(std::size_t inputs, bool stereo = false)
{
    return tarnel::ops::Operator(Op{tarnel::ops::ElementWiseSignature{
        std::vector<tarnel::ops::AtomType>(inputs, f32_stream_port(stereo)), f32_stream_port(stereo)}});
}

// Apply(op, args) with no state, bound as an F32 stream under `name`.
ExprId bind_stateless(HirBuilder& builder, tarnel::ops::Operator op, std::vector<ExprId> args,
                      std::string name, const Ty& ty = f32_stream_ty());

} // namespace corvane::build::device::nodes
