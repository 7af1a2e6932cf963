// Branch folding: a constant condition picks its edge; identical edges need no condition.

#include "tarnel/src/mir/opt/branch_fold.h"

#include <optional>

namespace tarnel::mir::opt
{
namespace
{

// The Jump a Branch amounts to, if any. The timing of a constant condition does not matter.
std::optional<Jump> folded(Branch& branch)
{
    if (const Const* condition = branch.condition.as<Const>();
        condition && condition->values.element_type() == PrimitiveType::bool_ &&
        condition->values.size() == 1)
    {
        if (condition->values.scalar_at(0)->as_bool())
            return Jump{branch.then_target, std::move(branch.then_args)};
        return Jump{branch.else_target, std::move(branch.else_args)};
    }
    // Operand equality is bitwise on constants: 0.0 and -0.0 differ, equal NaN patterns match.
    if (branch.then_target == branch.else_target && branch.then_args == branch.else_args)
        return Jump{branch.then_target, std::move(branch.then_args)};
    return std::nullopt;
}

} // namespace

std::uint64_t BranchFold::run(MirFunction& function) const
{
    std::uint64_t rewritten = 0;
    for (std::optional<Block>& block : function.blocks)
    {
        if (!block)
            continue;
        Branch* branch = block->terminator.as<Branch>();
        if (!branch)
            continue;
        if (std::optional<Jump> jump = folded(*branch))
        {
            block->terminator = Terminator(std::move(*jump));
            ++rewritten;
        }
    }
    return rewritten;
}

} // namespace tarnel::mir::opt
