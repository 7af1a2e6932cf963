#pragma once
// Memory one lowering leaves to the next: the per-variable environment and the expression marks are sized
// by the function and dropped after it, so a caller that lowers much the same module again (the document
// build, on every edit) keeps them here and reuses their storage instead of touching fresh pages each time.
// Holds capacity only, never a binding that outlives its function. Build thread only.

#include <memory>

namespace tarnel::hir::lower
{

struct ScratchTables;

class LoweringScratch
{
public:
    LoweringScratch() noexcept;
    ~LoweringScratch();
    // A copy starts without tables and an assigned one keeps its own: what is held is capacity, not contents.
    LoweringScratch(const LoweringScratch&) noexcept;
    LoweringScratch& operator=(const LoweringScratch&) noexcept;
    LoweringScratch(LoweringScratch&&) noexcept;
    LoweringScratch& operator=(LoweringScratch&&) noexcept;

    // The tables, made on first use.
    ScratchTables& tables();

private:
    std::unique_ptr<ScratchTables> tables_;
};

} // namespace tarnel::hir::lower
