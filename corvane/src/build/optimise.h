#pragma once
// The build's optimisation step: the ten MIR passes swept over each function of the lowered module, each
// function cut short after a bounded number of sweeps. Build thread.

#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

namespace tarnel::mir
{
class MirFunction;
}
namespace tarnel::mir::opt
{
class Pass;
}

namespace corvane::build
{

// A crafted function could keep the passes busy for long; far more than any real clip needs.
inline constexpr std::uint64_t sweep_limit = 64;

// One function, before a module shares it, through `passes` until a sweep changes nothing or `sweep_limit`
// sweeps ran; a function cut short stays as the last pass left it (valid after every pass) and is named in
// one warning with its clip, looked up in `clips` (a head function under its own clip). Returns the sweeps
// run.
std::uint64_t optimise_function(tarnel::hir::FunctionId id, tarnel::mir::MirFunction& function,
                                std::span<const std::unique_ptr<tarnel::mir::opt::Pass>> passes,
                                const std::unordered_map<tarnel::hir::FunctionId, document::ClipId>& clips);

} // namespace corvane::build
