#pragma once
// F32 runs summed into the running values, several inputs in one pass so that the running values stay in
// registers between them: a pass for the baseline instruction set, one for AVX2, one for AVX-512, and the
// one chosen for the processor when the program loads. Audio thread; nothing here allocates.

#include <cstddef>

namespace tarnel::standard
{

using SumF32Runs = void (*)(float* out, const float* const* ins, std::size_t count, std::size_t n) noexcept;

// Audio thread. out[i] summed with ins[0][i], ..., ins[count - 1][i] in that order, for every i below n;
// `out` overlaps no input. Where two NaNs meet, the result is the input's NaN within the whole groups of
// eight values and the running value's in the tail after them, quieted, as the kernel's one-at-a-time loop
// gave them in release builds. Every pass pins that order: left to the compiler, it moves with inlining,
// register choice and optimisation level, and a NaN's payload with it.
void sum_f32_runs(float* out, const float* const* ins, std::size_t count, std::size_t n) noexcept;

// Audio thread. The same sums with the baseline instruction set.
void sum_f32_runs_base(float* out, const float* const* ins, std::size_t count, std::size_t n) noexcept;

// Audio thread. The same sums with AVX2; only where the processor has it.
void sum_f32_runs_avx2(float* out, const float* const* ins, std::size_t count, std::size_t n) noexcept;

// Audio thread. The same sums with AVX-512; only where the processor has it.
void sum_f32_runs_avx512(float* out, const float* const* ins, std::size_t count, std::size_t n) noexcept;

} // namespace tarnel::standard
