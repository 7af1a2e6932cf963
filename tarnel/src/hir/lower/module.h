#pragma once
// The front end's entry point: a whole HIR module, every function type-checked and then lowered, into a MIR
// module, or the first failure. Called by the document build on its thread; owns nothing afterwards.

#include "tarnel/src/hir/lower/context.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/mir/function.h"

namespace tarnel::hir::lower
{

// Every declared function slot must be defined (the build defines them all before lowering). One function
// that fails its check gives LowerError::Type and no module, even when others were lowered already.
Lowered<mir::MirModule> lower_module(const HirModule& module);
// The same, its functions' scratch tables kept in `scratch` for the next call.
Lowered<mir::MirModule> lower_module(const HirModule& module, LoweringScratch& scratch);

} // namespace tarnel::hir::lower
