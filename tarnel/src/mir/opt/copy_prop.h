#pragma once
// Replaces every use of a value defined by a Copy with the copy's ultimate source, so that a chain of copies
// collapses in one run. Copies between values of different port types, and cycles of copies, are left
// alone; the copies themselves stay for dead code removal. Well-formed MIR in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class CopyProp final : public Pass
{
public:
    std::string_view name() const noexcept override { return "copy_prop"; }
    // Returns the number of operands replaced.
    std::uint64_t run(MirFunction& function) const override;
};

} // namespace tarnel::mir::opt
