#pragma once
// A clip compiled into its function, with what the build keeps of it. Build thread; moved from the clip
// compiler to the driver.

#include "corvane/src/build/shared_compile_state.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/module.h"

#include <utility>
#include <vector>

namespace corvane::build
{

struct CompiledClip
{
    CompiledClipRecord record;
    // The builder's lists, the result values (the core's tail, the clip stage, then the mixer's outputs in
    // order) and the function's name.
    tarnel::hir::HirFunction function;
    // One per clip input, in the clip's input order.
    std::vector<tarnel::data_type::Scalar> parameter_defaults;
    // The live parameters the clip declares, with their current values.
    std::vector<std::pair<ParamId, tarnel::data_type::Scalar>> live_parameters;
};

} // namespace corvane::build
