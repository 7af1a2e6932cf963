#pragma once
// Replaces an application that has its input's absorbing element as an operand by a Copy of that element,
// spread over the output's channels. Well-formed MIR in, well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class Absorber final : public Pass
{
public:
    explicit Absorber(SimplifyOptions options) : options_(options) {}

    std::string_view name() const noexcept override { return "absorber"; }
    // Returns the number of rewritten instructions.
    std::uint64_t run(MirFunction& function) const override;

private:
    SimplifyOptions options_;
};

} // namespace tarnel::mir::opt
