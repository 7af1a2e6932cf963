#pragma once
// Rewrites an application in which every operand but one is its input's identity element into a Copy,
// ToStream or Splat of that one operand, when the port types allow. Well-formed MIR in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class Identity final : public Pass
{
public:
    explicit Identity(SimplifyOptions options) : options_(options) {}

    std::string_view name() const noexcept override { return "identity"; }
    // Returns the number of rewritten instructions.
    std::uint64_t run(MirFunction& function) const override;

private:
    SimplifyOptions options_;
};

} // namespace tarnel::mir::opt
