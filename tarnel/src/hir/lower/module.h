#pragma once
// The front end's entry point: a whole HIR module, every function type-checked and then lowered, into a MIR
// module, or the first failure. Called by the document build on its thread; owns nothing afterwards.

#include "tarnel/src/hir/lower/context.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/mir/function.h"

#include <functional>
#include <map>
#include <unordered_set>

namespace tarnel::hir::lower
{

// Every declared function slot must be defined (the build defines them all before lowering). One function
// that fails its check gives LowerError::Type and no module, even when others were lowered already.
Lowered<mir::MirModule> lower_module(const HirModule& module);
// The same, its functions' scratch tables kept in `scratch` for the next call.
Lowered<mir::MirModule> lower_module(const HirModule& module, LoweringScratch& scratch);

// Lowered functions by id, each still its caller's own to change (to optimise it) before a MirModule shares
// it.
using LoweredMap = std::map<FunctionId, mir::MirFunction>;

// Called with each function as soon as it is lowered, before the next one is, to change it in place: a
// caller that rewrites every function (the optimiser) does so while the function is still in the cache. A
// later function that fails still fails the whole call.
using EachLowered = std::function<void(FunctionId, mir::MirFunction&)>;

// The same as lower_module, but the functions in `kept` are read for their signatures alone and left out of
// the result: a caller that kept their lowered forms from an earlier call lowers only the functions that
// changed. A kept function's signature is read only where another calls it: it passed its checks when it
// was lowered. The parameters are left to the caller, who reads them from the module itself.
Lowered<LoweredMap> lower_changed_functions(const HirModule& module, LoweringScratch& scratch,
                                            const std::unordered_set<FunctionId>& kept,
                                            const EachLowered& each_lowered = {});

// lower_changed_functions's functions with a copy of the module's parameters.
struct LoweredFunctions
{
    LoweredMap functions;
    ParamTable params;
};
Lowered<LoweredFunctions> lower_functions(const HirModule& module, LoweringScratch& scratch,
                                          const std::unordered_set<FunctionId>& kept,
                                          const EachLowered& each_lowered = {});

} // namespace tarnel::hir::lower
