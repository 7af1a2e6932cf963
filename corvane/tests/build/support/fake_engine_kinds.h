#pragma once
// Small stand-ins for the engine processors Corvane does not build yet, so that a test program using such
// an operator runs: the corvane test binary installs Corvane's engine-kind table with its empty entries
// filled by these (install_test_engine_kinds of the ops harness). A fake goes once the real processor
// lands. Test thread; the fakes run on the machine's thread and allocate nothing.

#include "tarnel/src/run/engine_kinds.h"

namespace corvane_test
{

// Corvane's table with every empty entry that has a fake filled: the timeline clock writes
// 2 × body distance + 1 to its end distance, its other outputs untouched.
tarnel::run::EngineKinds engine_kinds_with_fakes();

} // namespace corvane_test
