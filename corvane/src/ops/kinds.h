#pragma once
// Corvane's entries of Tarnel's engine-kind table: the native processors built so far. Installed once on the
// control side before any program compiles.

#include "tarnel/src/run/engine_kinds.h"

namespace corvane::ops
{

// The table with every native processor built so far; the kinds not built yet keep empty entries.
tarnel::run::EngineKinds engine_kinds() noexcept;

// Control side, before any program compiles. Installs engine_kinds(); calling it again changes nothing.
void install_engine_kinds();

} // namespace corvane::ops
