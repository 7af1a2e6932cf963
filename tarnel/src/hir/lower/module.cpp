// Module lowering: signatures first, so that calls find callees defined later, then each function checked
// and lowered in key order, but those the caller kept from before. Build thread only.

#include "tarnel/src/hir/lower/module.h"

#include "base/src/stop.h"
#include "tarnel/src/hir/lower/function.h"
#include "tarnel/src/hir/lower/messages.h"

#include <memory>

namespace tarnel::hir::lower
{

// The scratch storage lives for this one call; a caller lowering repeatedly can pass its own to
// the overload below.
Lowered<mir::MirModule> lower_module(const HirModule& module)
{
    LoweringScratch scratch;
    return lower_module(module, scratch);
}

// The empty kept set means that no function is skipped.
Lowered<mir::MirModule> lower_module(const HirModule& module, LoweringScratch& scratch)
{
    Lowered<LoweredMap> lowered = lower_changed_functions(module, scratch, {});
    if (!lowered)
        return base::fail(std::move(lowered).error());
    mir::MirModule shared;
    shared.params = module.parameters;
    // Each function moves out of the map into shared, const ownership, so it can no longer be
    // changed through the module.
    for (auto& [id, function] : *lowered)
        shared.functions.emplace(id, std::make_shared<const mir::MirFunction>(std::move(function)));
    return shared;
}

// Returns only the functions it lowered: a kept one is neither checked nor lowered here and is
// absent from the map. The first error ends the run and drops the map, though each_lowered has
// already been called for the functions before it.
Lowered<LoweredMap> lower_changed_functions(const HirModule& module, LoweringScratch& scratch,
                                            const std::unordered_set<FunctionId>& kept,
                                            const EachLowered& each_lowered)
{
    base::check(module.all_defined(), messages::all_functions_defined);
    typecheck::Checked<typecheck::ModuleContext> context = typecheck::build_module_context(module, kept);
    if (!context)
        return base::fail(LowerError{LowerError::Type{std::move(context).error()}});

    LoweredMap lowered;
    for (const auto& [id, slot] : module.functions())
    {
        if (kept.contains(id))
            continue;
        typecheck::Checked<typecheck::TypeTable> types = typecheck::typecheck_function(*context, *slot);
        if (!types)
            return base::fail(LowerError{LowerError::Type{std::move(types).error()}});
        // The signatures cover callees not lowered yet, and the same scratch is lent to one
        // function after another.
        Lowered<mir::MirFunction> function =
            lower_function(*slot, *types, context->functions, &scratch.tables());
        if (!function)
            return base::fail(std::move(function).error());
        // The callback gets the function at its place in the map, not the local that was moved
        // from.
        mir::MirFunction& entered = lowered.emplace(id, std::move(*function)).first->second;
        if (each_lowered)
            each_lowered(id, entered);
    }
    return lowered;
}

Lowered<LoweredFunctions> lower_functions(const HirModule& module, LoweringScratch& scratch,
                                          const std::unordered_set<FunctionId>& kept,
                                          const EachLowered& each_lowered)
{
    Lowered<LoweredMap> lowered = lower_changed_functions(module, scratch, kept, each_lowered);
    if (!lowered)
        return base::fail(std::move(lowered).error());
    // Pairs the lowered functions with the module's parameters.
    return LoweredFunctions{std::move(*lowered), module.parameters};
}

} // namespace tarnel::hir::lower
