#pragma once
// Turns a Branch whose condition is a one-element Bool constant, or whose two edges are identical, into a
// Jump. Switches are never folded. Well-formed MIR in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class BranchFold final : public Pass
{
public:
    std::string_view name() const noexcept override { return "branch_fold"; }
    // Returns the number of rewritten terminators.
    std::uint64_t run(MirFunction& function) const override;
};

} // namespace tarnel::mir::opt
