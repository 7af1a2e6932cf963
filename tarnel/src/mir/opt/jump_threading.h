#pragma once
// Sends every edge that enters an empty block ending in a Jump straight to that jump's target, passing the
// arguments the empty block would have passed. The skipped block stays for unreachable block removal.
// Well-formed MIR in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class JumpThreading final : public Pass
{
public:
    std::string_view name() const noexcept override { return "jump_threading"; }
    // Returns the number of redirected edges.
    std::uint64_t run(MirFunction& function) const override;
};

} // namespace tarnel::mir::opt
