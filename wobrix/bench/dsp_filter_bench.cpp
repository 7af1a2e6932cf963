// Per-sample cost of the one-pole smoother and the state-variable filter against plain loops of the same
// recurrences on raw arrays. Single-threaded.

#include "wobrix/src/core/filter/first_order/one_pole.h"
#include "wobrix/src/core/filter/second_order/state_variable.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

// The filter processor's pattern: coefficients set every sample (a cache hit) and one tick.
void BM_state_variable_baseline(benchmark::State& state)
{
    const std::vector<float> input = noise(static_cast<std::size_t>(state.range(0)));
    std::vector<float> output(input.size());
    const float g = std::tan(3.1415927f * 0.02f);
    const float k = 1.0f / 0.7071f;
    const float a1 = 1.0f / (g * (g + k) + 1.0f);
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    for (auto _ : state)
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
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_state_variable(benchmark::State& state)
{
    const std::vector<float> input = noise(static_cast<std::size_t>(state.range(0)));
    std::vector<float> output(input.size());
    StateVariableFilter filter;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            filter.set_coefficients(FilterMode::low_pass, 0.02f, 0.7071f);
            output[i] = filter.tick(input[i]);
        }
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
