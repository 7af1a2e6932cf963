#pragma once
// The interface every MIR optimisation pass implements, and the options of the identity and absorber
// passes. Pass objects are immutable and keep nothing between runs; build thread only.

#include "tarnel/src/mir/function.h"

#include <cstdint>
#include <string_view>

namespace tarnel::mir::opt
{

class Pass
{
public:
    virtual ~Pass() = default;

    // Fixed static text, e.g. "copy_prop".
    virtual std::string_view name() const noexcept = 0;
    // Rewrites the function in place and returns the number of changes made; 0 means it was not touched.
    // The driver loops until a whole sweep returns 0, so a pass must never count a change it did not make.
    virtual std::uint64_t run(MirFunction& function) const = 0;
};

// Which declared identity and absorbing elements that hold only conditionally may be used.
struct SimplifyOptions
{
    bool assume_finite = false;      // elements that need every other operand finite
    bool ignore_signed_zero = false; // elements that hold only up to the sign of a zero result

    friend bool operator==(const SimplifyOptions&, const SimplifyOptions&) = default;
};

} // namespace tarnel::mir::opt
