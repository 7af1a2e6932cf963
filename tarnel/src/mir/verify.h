#pragma once
// The MIR verifier: checks that a function is well formed (single definitions that reach every use, operand
// and result types, edges against their targets' parameters, memories in range, outputs) so that a malformed
// function is caught by the step that made it. Build thread only; the audio thread never runs it.

#include "base/src/result.h"
#include "tarnel/src/mir/function.h"

#include <string>
#include <string_view>

namespace tarnel::mir
{

// Success, or the first fault as one line naming the function, the block and the instruction, e.g.
//   function "f", bb2 "join", instruction 1 (Apply): %5 is used where its definition does not reach
base::Result<void, std::string> verify(const MirFunction& function);

// True when this build verifies after every step that makes or rewrites a function (dev and test builds).
bool verifying_steps() noexcept;

// Called after each such step. Verifying builds stop on a fault with "after <step>: <fault>"; other builds
// do nothing.
void verify_step(const MirFunction& function, std::string_view step);

} // namespace tarnel::mir
