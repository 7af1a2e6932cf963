/*
 * Turns a parameter value into a device operand by chaining up to four bound nodes, each fed by
 * the one before. The clamp comes first, so min and max are in the value's own unit and the
 * logarithm sees only clamped values. With no logarithm, factor or offset to apply, the clamp
 * itself is the result, so callers must use the returned id.
 */
#include "corvane/src/build/device/clamped_input_node.h"

#include "corvane/src/build/device/device_node_ops.h"
#include "corvane/src/build/device/device_nodes.h"

#include <string>

namespace corvane::build::device
{

tarnel::hir::ExprId add_clamped_input_node(tarnel::hir::HirBuilder& builder, const ParamMapping& mapping,
                                           tarnel::hir::ExprId value, float min, float max,
                                           std::string_view name)
{
    const std::string base(name);
    tarnel::hir::ExprId lower = nodes::f32_literal(builder, min);
    tarnel::hir::ExprId upper = nodes::f32_literal(builder, max);
    tarnel::hir::ExprId last = nodes::bind_stateless(builder, nodes::f32_element_wise<tarnel::ops::Clamp>(3),
                                                     {value, lower, upper}, base + "_clamped");
    float factor = mapping.factor;
    if (mapping.logarithmic)
    {
        last = nodes::bind_stateless(
            builder, tarnel::ops::Operator(tarnel::ops::Log{nodes::f32_stream_port()}), {last}, base + "_ln");
        // The natural logarithm times 1/ln 2 is the base-2 logarithm the parameter's factor expects.
        factor *= 1.442695f;
    }
    if (mapping.offset == 0.0f)
    {
        // The factor tested here already includes 1/ln 2: a logarithmic mapping of factor 1 keeps
        // its scale node, and 8 becomes 2.0794 x 1.442695 = 3.
        if (factor == 1.0f)
            return last;
        return scale_node(builder, last, factor, base);
    }
    tarnel::hir::ExprId scaled = scale_node(builder, last, factor, base + "_scaled");
    tarnel::hir::ExprId offset = nodes::f32_literal(builder, mapping.offset);
    return nodes::bind_stateless(builder, nodes::f32_element_wise<tarnel::ops::Add>(2), {scaled, offset},
                                 base);
}

} // namespace corvane::build::device
