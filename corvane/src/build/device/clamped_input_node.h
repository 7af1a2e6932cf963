#pragma once
// The clamped and converted node of a parameter target: the value clamped into its range, on a logarithmic
// scale turned into base-2 logarithms, then scaled and offset. Build thread.

#include "tarnel/src/hir/id.h"

#include <string_view>

namespace tarnel::hir
{
class HirBuilder;
} // namespace tarnel::hir

namespace corvane::build::device
{

// How a parameter's value becomes its program value.
struct ParamMapping
{
    bool logarithmic = false;
    float factor = 1.0f;
    float offset = 0.0f;
};

// Binds "<name>_clamped" = Clamp(value, min, max); on a logarithmic scale "<name>_ln" = Log of it, with the
// factor times 1/ln 2; then, unless the factor is exactly 1 and the offset 0, "<name>" = last x factor, or
// "<name>_scaled" = last x factor and "<name>" = scaled + offset. Answers the last node bound; `value` is an
// F32 stream.
tarnel::hir::ExprId add_clamped_input_node(tarnel::hir::HirBuilder& builder, const ParamMapping& mapping,
                                           tarnel::hir::ExprId value, float min, float max,
                                           std::string_view name);

} // namespace corvane::build::device
