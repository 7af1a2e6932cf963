#pragma once
// Small node builders of device compilation: each emits its nodes into the clip function's body and binds
// its last node under the given name, an F32 stream. Build thread.

#include "tarnel/src/hir/id.h"

#include <string>
#include <string_view>

namespace tarnel::hir
{
class HirBuilder;
} // namespace tarnel::hir

namespace corvane::build::device
{

// Round(node).
tarnel::hir::ExprId round_node(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId node, std::string name);
// An F32 constant `factor`, then Mul(node, constant).
tarnel::hir::ExprId scale_node(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId node, float factor,
                               std::string name);
// An F32 constant 2, then Pow(constant, node): 2 to the power of the node.
tarnel::hir::ExprId exp2_node(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId node, std::string name);
// 440 x 2^((node - 69) / 12), a note number back in hertz: "<name>_pitch_offset", "<name>_octaves",
// "<name>_ratio", then "<name>".
tarnel::hir::ExprId semitone_to_hz_node(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId node,
                                        std::string_view name);

} // namespace corvane::build::device
