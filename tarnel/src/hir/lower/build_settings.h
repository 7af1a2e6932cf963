#pragma once
// The settings a project's builds pass to the optimisation step. A plain value: set once when the project is
// created or opened, then read by every build on the build's thread.

namespace tarnel::hir::lower
{

// Three one-byte flags, in this order. The defaults are the ones every project starts with.
struct BuildSettings
{
    bool optimise = true;
    bool assume_finite = false;
    bool ignore_signed_zero = false;

    friend bool operator==(const BuildSettings&, const BuildSettings&) = default;
};

// The build hands the flags on as three adjacent bytes.
static_assert(sizeof(BuildSettings) == 3);

} // namespace tarnel::hir::lower
