#pragma once
// Empties the slots of blocks the entry block cannot reach. Slots are never compacted, so the remaining
// BlockIds stay valid. Well-formed MIR in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class RemoveUnreachableBlocks final : public Pass
{
public:
    std::string_view name() const noexcept override { return "remove_unreachable_blocks"; }
    // Returns the number of removed blocks.
    std::uint64_t run(MirFunction& function) const override;
};

} // namespace tarnel::mir::opt
