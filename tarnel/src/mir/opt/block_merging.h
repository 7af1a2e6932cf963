#pragma once
// Appends a block to its only predecessor when that predecessor ends in a Jump to it; the jump's arguments
// become Copies into the merged block's parameters. Each block takes part in at most one merge per run and
// the entry block is never merged away. Well-formed MIR in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class BlockMerging final : public Pass
{
public:
    std::string_view name() const noexcept override { return "block_merging"; }
    // Returns the number of merged pairs.
    std::uint64_t run(MirFunction& function) const override;
};

} // namespace tarnel::mir::opt
