// Per-sample cost of the one-pole smoother and the state-variable filter against plain loops of the same
// recurrences on raw arrays. Single-threaded.

#include "wobrix/src/core/filter/first_order/one_pole.h"
#include "wobrix/src/core/filter/second_order/state_variable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace dsp_filter_bench
{

using wobrix::core::filter::first_order::OnePole;
using wobrix::core::filter::second_order::FilterMode;
using wobrix::core::filter::second_order::StateVariableFilter;

std::vector<float> noise(std::size_t n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = dist(rng);
    return samples;
}

void BM_one_pole_baseline(benchmark::State& state)
{
    const std::vector<float> input = noise(static_cast<std::size_t>(state.range(0)));
    std::vector<float> output(input.size());
    const float a = 0.99f;
    const float b = 1.0f - a;
    float y = 0.0f;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            y = a * y + b * input[i];
            output[i] = y;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_one_pole(benchmark::State& state)
{
    const std::vector<float> input = noise(static_cast<std::size_t>(state.range(0)));
    std::vector<float> output(input.size());
    OnePole smoother(100.0f);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < input.size(); ++i)
            output[i] = smoother.tick(input[i]);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The low-pass the filter benchmark sets, as plain coefficients: the same operations as the filter's set-up.
struct PlainLowPass
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;

    PlainLowPass()
    {
        const float g = std::tan(3.1415927f * 0.02f);
        const float k = 1.0f / 0.7071f;
        a1 = 1.0f / (g * (g + k) + 1.0f);
        a2 = g * a1;
        a3 = g * a2;
    }

    // One block of the recurrence on raw arrays, the integrators carried in `ic1` and `ic2`. In line, so that
    // the caller's integrators stay in registers.
    [[gnu::always_inline]] void run(const std::vector<float>& input, std::vector<float>& output, float& ic1,
                                    float& ic2) const
    {
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            float x = input[i];
            float d = x - ic2;
            float band = a1 * ic1 + a2 * d;
            float low = ic2 + a2 * ic1 + a3 * d;
            ic1 = 2.0f * band - ic1;
            ic2 = 2.0f * low - ic2;
            output[i] = m0 * x + m1 * band + m2 * low;
        }
    }
};

// The filter processor's pattern: coefficients set every sample (a cache hit) and one tick.
void BM_state_variable_baseline(benchmark::State& state)
{
    const std::vector<float> input = noise(static_cast<std::size_t>(state.range(0)));
    std::vector<float> output(input.size());
    const PlainLowPass plain;
    float ic1 = 0.0f, ic2 = 0.0f;
    for (auto _ : state)
    {
        plain.run(input, output, ic1, ic2);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// In line, so that a filter whose address the caller never takes stays in registers.
[[gnu::always_inline]] inline void filter_block(StateVariableFilter& filter, const std::vector<float>& input,
                                                std::vector<float>& output)
{
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        filter.set_coefficients(FilterMode::low_pass, 0.02f, 0.7071f);
        output[i] = filter.tick(input[i]);
    }
}

void BM_state_variable(benchmark::State& state)
{
    const std::vector<float> input = noise(static_cast<std::size_t>(state.range(0)));
    std::vector<float> output(input.size());
    {
        // Untimed: two blocks from rest give the baseline's samples to the bit.
        StateVariableFilter filter;
        std::vector<float> expected(input.size());
        float ic1 = 0.0f, ic2 = 0.0f;
        for (int block = 0; block < 2; ++block)
        {
            filter_block(filter, input, output);
            PlainLowPass{}.run(input, expected, ic1, ic2);
            if (std::memcmp(output.data(), expected.data(), output.size() * sizeof(float)) != 0)
            {
                state.SkipWithError("the filter's samples differ from the baseline's");
                return;
            }
        }
    }
    StateVariableFilter filter;
    for (auto _ : state)
    {
        filter_block(filter, input, output);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_one_pole_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_one_pole)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_state_variable_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_state_variable)->Arg(64)->Arg(512)->Arg(4096);

} // namespace dsp_filter_bench
