/*
 * Builds small F32 stream expressions for device compilation out of element-wise and rounding
 * operators. The helpers in the nested namespace give the types, ports and literals, and
 * bind_stateless turns an operator and its arguments into a named binding in the function body.
 * The builders below push their literal operands first, then chain such bindings, so the caller
 * gets back the id of the last one. All state lives in the HirBuilder passed in.
 */
#include "corvane/src/build/device/device_nodes.h"

#include "corvane/src/build/device/device_node_ops.h"

#include <utility>

namespace corvane::build::device
{

namespace nodes
{

Ty f32_stream_ty()
{
    return Ty::scalar(tarnel::data_type::PrimitiveType::f32, tarnel::data_type::Timing::stream);
}

Ty f32_stereo_ty()
{
    return Ty::atom_type(tarnel::hir::Atom{tarnel::data_type::PrimitiveType::f32, 2},
                         tarnel::data_type::Timing::stream);
}

tarnel::ops::AtomType f32_stream_port(bool stereo)
{
    // One lane is written as no width at all, not as a width of 1.
    return tarnel::ops::AtomType{tarnel::data_type::PrimitiveType::f32,
                                 stereo ? tarnel::ops::Width(2) : std::nullopt,
                                 tarnel::data_type::Timing::stream};
}

ExprId f32_literal(HirBuilder& builder, float value)
{
    return builder.push_expr(tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({value})});
}

ExprId bind_stateless(HirBuilder& builder, tarnel::ops::Operator op, std::vector<ExprId> args,
                      std::string name, const Ty& ty)
{
    // The operators applied here hold no state, so they can share state key 0.
    ExprId applied =
        builder.push_expr(tarnel::hir::Apply{std::move(args), std::move(op), tarnel::hir::StateKey(0)});
    return builder.let_named_in_body(ty, applied, std::move(name));
}

} // namespace nodes

using namespace nodes;

ExprId round_node(HirBuilder& builder, ExprId node, std::string name)
{
    return bind_stateless(builder, tarnel::ops::Operator(tarnel::ops::Round{f32_stream_port()}), {node},
                          std::move(name));
}

ExprId scale_node(HirBuilder& builder, ExprId node, float factor, std::string name)
{
    ExprId constant = f32_literal(builder, factor);
    return bind_stateless(builder, f32_element_wise<tarnel::ops::Mul>(2), {node, constant}, std::move(name));
}

ExprId exp2_node(HirBuilder& builder, ExprId node, std::string name)
{
    // Pow takes the base first, so the literal goes before the node, the reverse of scale_node.
    ExprId two = f32_literal(builder, 2.0f);
    return bind_stateless(builder, f32_element_wise<tarnel::ops::Pow>(2), {two, node}, std::move(name));
}

ExprId semitone_to_hz_node(HirBuilder& builder, ExprId node, std::string_view name)
{
    const std::string base(name);
    // Traced for note 81: 81 - 69 = 12, 12 / 12 = 1 octave, 2^1 = 2, and 440 x 2 = 880 Hz.
    ExprId a4 = f32_literal(builder, 69.0f);
    ExprId pitch_offset =
        bind_stateless(builder, f32_element_wise<tarnel::ops::Sub>(2), {node, a4}, base + "_pitch_offset");
    ExprId twelve = f32_literal(builder, 12.0f);
    ExprId octaves = bind_stateless(builder, f32_element_wise<tarnel::ops::Div>(2), {pitch_offset, twelve},
                                    base + "_octaves");
    ExprId two = f32_literal(builder, 2.0f);
    ExprId ratio =
        bind_stateless(builder, f32_element_wise<tarnel::ops::Pow>(2), {two, octaves}, base + "_ratio");
    ExprId a4_hz = f32_literal(builder, 440.0f);
    return bind_stateless(builder, f32_element_wise<tarnel::ops::Mul>(2), {a4_hz, ratio}, base);
}

} // namespace corvane::build::device
