#pragma once
// The optimisation step of a build: the ten MIR passes in their fixed order, swept over each function until
// a whole sweep changes nothing. Runs on the build's thread with the module to itself; never fails.

#include "tarnel/src/mir/opt/pass.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tarnel::mir::opt
{

// The ten passes in pipeline order; Identity and Absorber get the options.
std::vector<std::unique_ptr<Pass>> make_passes(SimplifyOptions options);

// Runs the passes in order, again and again, until one sweep reports no change at all; returns the number
// of sweeps. Unbounded by design: every pass counts only changes it made, so the loop ends.
std::uint64_t optimise_function(MirFunction& function, std::span<const std::unique_ptr<Pass>> passes);

// The sweeps a limited run made, and whether its last sweep changed nothing.
struct SweepOutcome
{
    std::uint64_t sweeps = 0;
    bool settled = false;

    friend bool operator==(const SweepOutcome&, const SweepOutcome&) = default;
};

// As above, but stops after `sweep_limit` sweeps (at least one runs) even when the last one changed
// something: the function is valid after every pass, so it is kept as it stands and the caller decides
// what to report.
SweepOutcome optimise_function(MirFunction& function, std::span<const std::unique_ptr<Pass>> passes,
                               std::uint64_t sweep_limit);

// Optimises every function independently. Whether a build optimises at all is its caller's setting.
void optimise_module(MirModule& module, SimplifyOptions options);

} // namespace tarnel::mir::opt
