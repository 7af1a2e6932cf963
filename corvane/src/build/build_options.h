#pragma once
// The settings of a project's builds, fixed when the project opens. Plain value.

namespace corvane::build
{

struct BuildOptions
{
    // Run the MIR passes on every function.
    bool optimize = true;
    // The identity and absorber passes may use elements that hold only for finite values.
    bool assume_finite = false;
    // ... and elements that hold only when the sign of a zero result does not matter.
    bool ignore_zero_sign = false;
    // The compilers append probe records and emit probe events.
    bool collect_probes = true;
    // LFO frequencies and modulation depths compile as constants instead of live parameters.
    bool fixed_parameters = false;

    friend bool operator==(const BuildOptions&, const BuildOptions&) = default;
};

} // namespace corvane::build
