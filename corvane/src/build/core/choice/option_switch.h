#pragma once
// The pieces a choice core's compiler picks its option with: a switch over the option index, and the names
// the picked option's results are bound under. Build thread.

#include "tarnel/src/hir/id.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel::hir
{
class HirBuilder;
struct HirBlock;
struct Ty;
} // namespace tarnel::hir

namespace corvane::build::core::choice
{

// A switch on `selector` (an I32): branch k answers the value k, the last branch every other value. At
// least one branch; an empty list is a broken compiler and stops the program. Appended, not bound.
tarnel::hir::ExprId option_switch(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId selector,
                                  std::vector<tarnel::hir::HirBlock> branches);

// (P_tail, F32 stream), (P_stage, I32 uniform), then (P_out<k>, the k-th type) for each output.
std::vector<std::pair<tarnel::hir::Ty, std::optional<std::string>>>
choice_result_names(std::string_view prefix, const std::vector<tarnel::hir::Ty>& types);

} // namespace corvane::build::core::choice
