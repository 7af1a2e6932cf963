#pragma once
// Function, block and statement lowering: a type-checked HIR function into a MIR function with its inputs,
// memories, entry block and final Return. Build thread; one context per function.

#include "tarnel/src/hir/lower/context.h"

#include <map>
#include <vector>

namespace tarnel::hir::lower
{

// The function after its type check produced `types`; `signatures` holds every function of the module.
// `scratch`, where given, lends the context its storage.
Lowered<mir::MirFunction> lower_function(const HirFunction& function, const typecheck::TypeTable& types,
                                         const std::map<FunctionId, typecheck::FunctionSignature>& signatures,
                                         ScratchTables* scratch = nullptr);
// The block's statements, then its result values as one flat operand list against the expected types.
Lowered<std::vector<Operand>> lower_block(LoweringContext& context, const HirBlock& block,
                                          std::span<const Ty> expected);
Lowered<void> lower_statement(LoweringContext& context, const Stmt& stmt);

} // namespace tarnel::hir::lower
