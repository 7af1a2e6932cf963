#pragma once
// Evaluates at build time every Splat, ToStream, Cast and foldable application whose operands are all
// constants, and replaces it by a Copy of the result. Nothing is removed here. Well-formed MIR in,
// well-formed MIR out.

#include "tarnel/src/mir/opt/pass.h"

namespace tarnel::mir::opt
{

class ConstFold final : public Pass
{
public:
    std::string_view name() const noexcept override { return "const_fold"; }
    // Returns the number of instructions rewritten into a Copy.
    std::uint64_t run(MirFunction& function) const override;
};

} // namespace tarnel::mir::opt
