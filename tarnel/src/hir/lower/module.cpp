// Module lowering: signatures first, so that calls find callees defined later, then each function checked
// and lowered in key order, but those the caller kept from before. Build thread only.

#include "tarnel/src/hir/lower/module.h"

#include "base/src/stop.h"
#include "tarnel/src/hir/lower/function.h"
#include "tarnel/src/hir/lower/messages.h"

#include <memory>

namespace tarnel::hir::lower
{

Lowered<mir::MirModule> lower_module(const HirModule& module)
{
    LoweringScratch scratch;
    return lower_module(module, scratch);
}

Lowered<mir::MirModule> lower_module(const HirModule& module, LoweringScratch& scratch)
{
    Lowered<LoweredFunctions> lowered = lower_functions(module, scratch, {});
    if (!lowered)
        return base::fail(std::move(lowered).error());
    mir::MirModule shared;
    shared.params = std::move(lowered->params);
    for (auto& [id, function] : lowered->functions)
        shared.functions.emplace(id, std::make_shared<const mir::MirFunction>(std::move(function)));
    return shared;
}

Lowered<LoweredFunctions> lower_functions(const HirModule& module, LoweringScratch& scratch,
                                          const std::unordered_set<FunctionId>& kept)
{
    base::check(module.all_defined(), messages::all_functions_defined);
    typecheck::Checked<typecheck::ModuleContext> context = typecheck::build_module_context(module);
    if (!context)
        return base::fail(LowerError{LowerError::Type{std::move(context).error()}});

    LoweredFunctions lowered;
    lowered.params = module.parameters;
    for (const auto& [id, slot] : module.functions())
    {
        if (kept.contains(id))
            continue;
        typecheck::Checked<typecheck::TypeTable> types = typecheck::typecheck_function(*context, *slot);
        if (!types)
            return base::fail(LowerError{LowerError::Type{std::move(types).error()}});
        Lowered<mir::MirFunction> function =
            lower_function(*slot, *types, context->functions, &scratch.tables());
        if (!function)
            return base::fail(std::move(function).error());
        lowered.functions.emplace(id, std::move(*function));
    }
    return lowered;
}

} // namespace tarnel::hir::lower
