// The vector searches of a comparison's stream: for every kind, type, operand form and sought value, over
// lengths around the vector widths, the first frame found is the first frame whose one-element comparison
// gives the sought value (IEEE on floats), wherever it falls, also when the frames past the searched ones
// would match; and the plan chooses them for its searches where the processor has AVX-512.

#include "tarnel/src/program/program.h"
#include "tarnel/src/run/plan_find_wide.h"
#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarnel_test
{
namespace run_plan_find_wide_test
{

using namespace run_plan_harness;
using tarnel::run::FindKernel;
using tarnel::run::StreamForm;
using tarnel::run::wide_find_kernel;

bool compared(std::size_t kind, auto a, auto b)
{
    switch (kind)
    {
    case 31:
        return a == b;
    case 32:
        return a != b;
    case 33:
        return a < b;
    case 34:
        return a <= b;
    case 35:
        return a > b;
    default:
        return a >= b;
    }
}

// Every awkward value against every other, as a run against a run, a run against each value and each value
// against a run; the stream sought in is the pairs that miss, then one that hits at the chosen frame, then
// the pairs as they come, with hits only past the searched frames where possible.
template <class T> void check_kernels()
{
    const PrimitiveType element = tarnel::data_type::primitive_type_of<T>;
    SCOPED_TRACE(testing::Message() << "element " << tarnel::data_type::debug_text(element));
    const std::vector<T> pool = awkward<T>();
    constexpr std::size_t longest = 37;
    std::vector<T> left(longest + 16);
    std::vector<T> right(longest + 16);
    for (std::size_t kind = 31; kind <= 36; ++kind)
    {
        const FindKernel kernel = wide_find_kernel(kind, element);
        if (kernel == nullptr)
            GTEST_SKIP() << "the processor has no AVX-512";
        for (bool want : {false, true})
            for (StreamForm form : {StreamForm::runs, StreamForm::run_value, StreamForm::value_run})
                for (std::size_t fixed = 0; fixed < pool.size(); ++fixed)
                {
                    // The pairs (left, right) the form allows, split by whether they match.
                    std::vector<std::array<T, 2>> hits;
                    std::vector<std::array<T, 2>> misses;
                    for (T other : pool)
                    {
                        const std::array<T, 2> pair = form == StreamForm::value_run
                                                          ? std::array<T, 2>{pool[fixed], other}
                                                          : std::array<T, 2>{other, pool[fixed]};
                        (compared(kind, pair[0], pair[1]) == want ? hits : misses).push_back(pair);
                    }
                    for (std::size_t n = 1; n <= longest; ++n)
                        for (std::size_t at = 0; at <= n; ++at)
                        {
                            for (std::size_t f = 0; f < left.size(); ++f)
                            {
                                const bool miss = f < at && !misses.empty();
                                const auto& from = miss || hits.empty() ? misses : hits;
                                const std::array<T, 2>& pair = from[(f * 7 + n) % from.size()];
                                left[f] = pair[0];
                                right[f] = pair[1];
                            }
                            std::size_t expected = n;
                            for (std::size_t f = 0; f < n && expected == n; ++f)
                                if (compared(kind, form == StreamForm::value_run ? left[0] : left[f],
                                             form == StreamForm::run_value ? right[0] : right[f]) == want)
                                    expected = f;
                            const std::size_t found = kernel(form, left.data(), right.data(), n, want);
                            if (found != expected)
                            {
                                ADD_FAILURE() << "kind " << kind << ", want " << want << ", form "
                                              << static_cast<int>(form) << ", fixed value " << fixed
                                              << ", frames " << n << ", first match planted at " << at
                                              << ": found " << found << ", expected " << expected;
                                return;
                            }
                        }
                }
    }
}

TEST(ExecutionPlan, VectorSearchesFindTheFirstFrameTheComparisonGives)
{
    check_kernels<float>();
    check_kernels<double>();
    check_kernels<std::int32_t>();
    check_kernels<std::int64_t>();
}

// A planned search of every kind and type takes the vector search where there is one.
TEST(ExecutionPlan, PlannedSearchesTakeTheVectorSearch)
{
    for (PrimitiveType element :
         {PrimitiveType::f32, PrimitiveType::f64, PrimitiveType::i32, PrimitiveType::i64})
        for (std::size_t kind = 31; kind <= 36; ++kind)
        {
            SCOPED_TRACE(testing::Message()
                         << "kind " << kind << ", element " << tarnel::data_type::debug_text(element));
            const FindKernel wide = wide_find_kernel(kind, element);
            if (wide == nullptr)
                GTEST_SKIP() << "the processor has no AVX-512";
            HandPipeline pipeline;
            pipeline.inputs({atom(element, Timing::stream, std::uint16_t{1}), uniform(element)});
            pipeline
                .stage(process(kind_processor(kind), {input(0), input(1)}, registers({0}),
                               {atom(PrimitiveType::bool_, Timing::stream, std::uint16_t{1})}))
                .stage(Stage::FindFirst{reg(0), constant<bool>({true}), RegisterIndex(1)});
            pipeline.outputs({uniform(PrimitiveType::i32)}).stage(ret({reg(1)}));
            const Program program = one_pipeline(std::move(pipeline));
            const ExecutionPlan plan(program);
            const auto& search = plan.stages(program, PipelineIndex{0})[0];
            ASSERT_EQ(search.action, PlannedAction::find);
            EXPECT_EQ(search.find, wide);
        }
}

} // namespace run_plan_find_wide_test
} // namespace tarnel_test
