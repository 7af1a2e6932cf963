#pragma once
// Which voices of the playing program a newly compiled one keeps: a voice moves on when its clip compiled
// in both builds and the new pipeline tree holds its state in the same shape with the same root inputs.
// Computed on the thread that takes builds, from two immutable live builds; the table travels in the swap.

#include "corvane/src/run/commands.h"

#include <vector>

namespace corvane::run
{

struct LiveBuild;

struct KeptVoices
{
    // Indexed by the previous program's pipeline, up to its highest root of a clip present in both builds;
    // indexes past the end are not kept. Empty without a previous build.
    static std::vector<KeptVoice> compute(const LiveBuild* previous, const LiveBuild& next);
};

} // namespace corvane::run
