/*
 * Builds the two pieces an option pick is made of: a switch expression over an option index, and
 * the names for what the chosen branch yields. The switch is pushed into the builder and only its
 * id comes back, so binding it is left to the caller.
 */
#include "corvane/src/build/core/choice/option_switch.h"

#include "base/src/stop.h"
#include "tarnel/src/hir/builder.h"

#include <cstdint>

namespace corvane::build::core::choice
{

tarnel::hir::ExprId option_switch(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId selector,
                                  std::vector<tarnel::hir::HirBlock> branches)
{
    base::check(!branches.empty(), "a switch covers at least two options");
    tarnel::hir::Switch chosen;
    chosen.scrutinee = selector;
    // The last branch becomes the default and must be taken off the list before the arms are made.
    // With three branches, 0 and 1 get arms, while 2, 7 and -1 all reach the third.
    chosen.default_block = std::move(branches.back());
    branches.pop_back();
    chosen.arms.reserve(branches.size());
    for (std::size_t k = 0; k < branches.size(); ++k)
        chosen.arms.push_back(tarnel::hir::SwitchArm{
            std::move(branches[k]), tarnel::data_type::Scalar::i32(static_cast<std::int32_t>(k))});
    return builder.push_expr(std::move(chosen));
}

std::vector<std::pair<tarnel::hir::Ty, std::optional<std::string>>>
choice_result_names(std::string_view prefix, const std::vector<tarnel::hir::Ty>& types)
{
    using tarnel::data_type::PrimitiveType;
    using tarnel::data_type::Timing;
    const std::string base(prefix);
    std::vector<std::pair<tarnel::hir::Ty, std::optional<std::string>>> names;
    // Two extra slots for tail and stage, which come first, so output k sits at index k + 2.
    names.reserve(types.size() + 2);
    names.emplace_back(tarnel::hir::Ty::scalar(PrimitiveType::f32, Timing::stream), base + "_tail");
    names.emplace_back(tarnel::hir::Ty::scalar(PrimitiveType::i32, Timing::uniform), base + "_stage");
    for (std::size_t k = 0; k < types.size(); ++k)
        names.emplace_back(types[k], base + "_out" + std::to_string(k));
    return names;
}

} // namespace corvane::build::core::choice
