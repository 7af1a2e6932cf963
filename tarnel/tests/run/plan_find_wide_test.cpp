// The vector searches of a comparison's stream: for every kind, type, operand form and sought value, over
// lengths around the vector widths, the first frame found is the first frame whose one-element comparison
// gives the sought value (IEEE on floats), wherever it falls, also when the frames past the searched ones
// would match.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/run/plan_find_wide.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace tarnel_test
{
namespace run_plan_find_wide_test
{

using tarnel::data_type::PrimitiveType;
using tarnel::run::FindKernel;
using tarnel::run::StreamForm;
using tarnel::run::wide_find_kernel;

// Zeros of both signs, infinities, NaNs and the extremes of every number type, and ordinary values.
template <class T> std::vector<T> search_values()
{
    using limits = std::numeric_limits<T>;
    if constexpr (std::is_floating_point_v<T>)
        return {T(0),
                -T(0),
                T(1),
                T(-3.25),
                limits::infinity(),
                -limits::infinity(),
                limits::quiet_NaN(),
                -limits::quiet_NaN(),
                limits::denorm_min(),
                limits::max()};
    else
        return {T(0), T(1), T(-1), T(7), limits::min(), limits::max(), T(limits::min() + 1), T(-7)};
}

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
    const std::vector<T> pool = search_values<T>();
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

// Two readable pages, each followed by one that may not be read: an operand placed against the end of a
// readable page faults on any read past its last frame.
class GuardedPages
{
public:
    GuardedPages()
        : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          base_(mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        if (base_ == MAP_FAILED)
            return;
        if (mprotect(static_cast<char*>(base_) + page_, page_, PROT_NONE) != 0 ||
            mprotect(static_cast<char*>(base_) + 3 * page_, page_, PROT_NONE) != 0)
        {
            munmap(base_, 4 * page_);
            base_ = MAP_FAILED;
        }
    }
    ~GuardedPages()
    {
        if (base_ != MAP_FAILED)
            munmap(base_, 4 * page_);
    }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    bool ready() const { return base_ != MAP_FAILED; }
    // The `n` elements of T ending where readable page `which` (0 or 1) ends, set to `values`' first n.
    template <class T> const T* at_end(std::size_t which, const std::vector<T>& values, std::size_t n)
    {
        char* end = static_cast<char*>(base_) + (2 * which + 1) * page_;
        T* first = reinterpret_cast<T*>(end) - n;
        std::memcpy(first, values.data(), n * sizeof(T));
        return first;
    }

private:
    std::size_t page_;
    void* base_;
};

// Streams (and single values) that end where readable memory ends, over lengths around the vector widths:
// the last, partial vector reads no frame past the stream's end, and the result is the first frame the
// one-element comparison gives.
template <class T> void check_guarded(GuardedPages& pages)
{
    const PrimitiveType element = tarnel::data_type::primitive_type_of<T>;
    SCOPED_TRACE(testing::Message() << "element " << tarnel::data_type::debug_text(element));
    const std::vector<T> pool = search_values<T>();
    constexpr std::size_t longest = 33;
    std::vector<T> left_values(longest);
    std::vector<T> right_values(longest);
    for (std::size_t f = 0; f < longest; ++f)
    {
        left_values[f] = pool[f % pool.size()];
        right_values[f] = pool[(f * 3 + 1) % pool.size()];
    }
    for (std::size_t kind = 31; kind <= 36; ++kind)
    {
        const FindKernel kernel = wide_find_kernel(kind, element);
        if (kernel == nullptr)
            GTEST_SKIP() << "the processor has no AVX-512";
        for (bool want : {false, true})
            for (StreamForm form : {StreamForm::runs, StreamForm::run_value, StreamForm::value_run})
                for (std::size_t n = 1; n <= longest; ++n)
                {
                    const T* left = pages.at_end<T>(0, left_values, form == StreamForm::value_run ? 1 : n);
                    const T* right = pages.at_end<T>(1, right_values, form == StreamForm::run_value ? 1 : n);
                    std::size_t expected = n;
                    for (std::size_t f = 0; f < n && expected == n; ++f)
                        if (compared(kind, form == StreamForm::value_run ? left[0] : left[f],
                                     form == StreamForm::run_value ? right[0] : right[f]) == want)
                            expected = f;
                    EXPECT_EQ(kernel(form, left, right, n, want), expected)
                        << "kind " << kind << ", want " << want << ", form " << static_cast<int>(form)
                        << ", frames " << n;
                }
    }
}

TEST(ExecutionPlan, VectorSearchesReadNoFramePastTheStream)
{
    GuardedPages pages;
    ASSERT_TRUE(pages.ready());
    check_guarded<float>(pages);
    check_guarded<double>(pages);
    check_guarded<std::int32_t>(pages);
    check_guarded<std::int64_t>(pages);
}

} // namespace run_plan_find_wide_test
} // namespace tarnel_test
