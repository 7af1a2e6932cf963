// Planned stages of two inputs against the interpreter over every pair of awkward values of every number
// type: arithmetic, comparisons and truth.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarnel_test
{
namespace run_plan_kernel_test
{

using namespace run_plan_harness;

TEST(ExecutionPlan, PlannedStagesComputeAsTheirKernels)
{
    for (std::size_t kind : {11u, 22u, 37u, 38u, 28u, 16u, 21u})
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        check_kind<std::int32_t>(kind);
        check_kind<std::int64_t>(kind);
        check_kind<float>(kind);
        check_kind<double>(kind);
    }
    // The comparisons, NaNs and signed zeros included.
    for (std::size_t kind : {31u, 32u, 33u, 34u, 35u, 36u})
    {
        SCOPED_TRACE(testing::Message() << "comparison kind " << kind);
        check_kind<std::int32_t, bool>(kind);
        check_kind<std::int64_t, bool>(kind);
        check_kind<float, bool>(kind);
        check_kind<double, bool>(kind);
    }
    // The truth folds and Not over Bool and F32, where ±0.0 is false and a NaN true.
    for (std::size_t kind : {6u, 7u, 8u, 9u})
    {
        SCOPED_TRACE(testing::Message() << "truth kind " << kind);
        check_kind<bool, bool>(kind, kind == 9);
        check_kind<float, bool>(kind, kind == 9);
    }
}

} // namespace run_plan_kernel_test
} // namespace tarnel_test
