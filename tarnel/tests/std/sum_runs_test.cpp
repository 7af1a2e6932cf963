// Tests of the F32 passes that sum several runs into the running values: each pass called directly (the
// narrower ones on any processor that has them, so that they are run where a wider one is chosen) against the
// sums taken one input at a time in input order, bit for bit.

#include "tarnel/src/std/math/processor.h"
#include "tarnel/src/std/math/sum_runs.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace std_sum_runs_test
{

namespace standard = tarnel::standard;

enum class Needs
{
    nothing,
    avx2,
    avx512,
};

struct PassRow
{
    const char* name;
    standard::SumF32Runs pass;
    Needs needs;
};

const PassRow passes[] = {
    {"baseline", standard::sum_f32_runs_base, Needs::nothing},
    {"AVX2", standard::sum_f32_runs_avx2, Needs::avx2},
    {"AVX-512", standard::sum_f32_runs_avx512, Needs::avx512},
    {"chosen for this processor", standard::sum_f32_runs, Needs::nothing},
};

bool runs_here(const PassRow& row)
{
    switch (row.needs)
    {
    case Needs::avx2:
        return standard::has_avx2();
    case Needs::avx512:
        return standard::has_avx512f();
    case Needs::nothing:
        break;
    }
    return true;
}

std::uint32_t bits_of(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

float quieted(float x)
{
    return std::bit_cast<float>(bits_of(x) | 0x00400000u);
}

// One sum of the one-at-a-time loop: two NaNs give the input's within the whole groups of eight and the
// running value's in the tail, quieted; anything else is the plain sum, which has one answer.
float add_in_turn(float running, float x, bool in_group)
{
    if (std::isnan(running) && std::isnan(x))
        return quieted(in_group ? x : running);
    return running + x;
}

// NaNs of both signs, with other payloads and signalling ones, come up often enough that two meet in most
// runs; inf + -inf makes a NaN of its own. The rest are values whose sums round, cancel or overflow.
float awkward_value(std::mt19937& random)
{
    using Limits = std::numeric_limits<float>;
    const float values[] = {Limits::quiet_NaN(),
                            -Limits::quiet_NaN(),
                            std::bit_cast<float>(0x7fc00005u),
                            std::bit_cast<float>(0xffc12345u),
                            std::bit_cast<float>(0x7f800003u),
                            std::bit_cast<float>(0xff800007u),
                            0.0f,
                            -0.0f,
                            Limits::infinity(),
                            -Limits::infinity(),
                            Limits::max(),
                            Limits::lowest(),
                            Limits::denorm_min(),
                            -Limits::denorm_min(),
                            3e-39f,
                            1e30f,
                            -1e30f,
                            1.0f,
                            -1.0f,
                            0.1f};
    return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
}

// Lengths around the widths of the passes (a vector of four, a group of eight, a vector of sixteen, four
// vectors of eight or of sixteen summed side by side, and what each leaves to the narrower ones) and blocks;
// counts of runs from none to past a batch of eight; the output at an element offset too, so that no pass may
// assume aligned loads.
void check_pass(const PassRow& row, std::size_t count, std::size_t n, std::size_t offset)
{
    std::mt19937 random(static_cast<std::uint32_t>(count * 1009 + n * 7 + offset));
    std::vector<std::vector<float>> inputs(count, std::vector<float>(n));
    std::vector<const float*> ins;
    for (std::vector<float>& input : inputs)
    {
        for (float& x : input)
            x = awkward_value(random);
        ins.push_back(input.data());
    }
    // Past the output's end, values the pass must leave alone.
    constexpr std::size_t guard = 17;
    const float untouched = std::bit_cast<float>(0x7fa5a5a5u);
    std::vector<float> storage(offset + n + guard, untouched);
    float* out = storage.data() + offset;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = awkward_value(random);

    const std::size_t grouped = n - n % 8;
    std::vector<float> expected(out, out + n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < count; ++k)
            expected[i] = add_in_turn(expected[i], inputs[k][i], i < grouped);

    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        row.pass(out, ins.data(), count, n);
    }
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(bits_of(out[i]), bits_of(expected[i])) << "value " << i;
    for (std::size_t i = n; i < n + guard; ++i)
        ASSERT_EQ(bits_of(out[i]), bits_of(untouched)) << "past the end, value " << i;
}

TEST(SumF32Runs, EveryPassGivesTheOneAtATimeBits)
{
    const std::size_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17};
    const std::size_t lengths[] = {0,  1,  2,   3,   4,   5,   7,   8,   9,   12,  15,  16,  17,  20,
                                   23, 24, 25,  31,  32,  33,  40,  47,  48,  49,  63,  64,  65,  72,
                                   80, 88, 119, 127, 128, 129, 135, 152, 191, 192, 193, 200, 515, 1024};
    for (const PassRow& row : passes)
    {
        if (!runs_here(row))
            continue;
        for (std::size_t count : counts)
            for (std::size_t n : lengths)
                for (std::size_t offset : {std::size_t{0}, std::size_t{1}})
                {
                    SCOPED_TRACE(testing::Message() << row.name << ", " << count << " runs of " << n
                                                    << " values at offset " << offset);
                    check_pass(row, count, n, offset);
                    if (HasFatalFailure())
                        return;
                }
    }
}

} // namespace std_sum_runs_test
