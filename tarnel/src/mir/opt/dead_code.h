#pragma once
// Removes instructions whose results nothing reads and that have no effect. Removal is followed through
// the operands of what it removes, so a whole chain of dead definitions goes in one run. Well-formed MIR
// in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"
#include "tarnel/src/mir/opt/uses.h"

namespace tarnel::mir::opt
{

class DeadCode final : public Pass
{
public:
    std::string_view name() const noexcept override { return "dead_code"; }
    // Returns the number of removed instructions.
    std::uint64_t run(MirFunction& function) const override;
};

// Whether dead code removal keeps the instruction: calls, event emissions, stores and state resets always;
// an application of an operator that is not removable always; anything else while a result is used.
bool is_live(const UseCounts& uses, const Instruction& instruction);

} // namespace tarnel::mir::opt
