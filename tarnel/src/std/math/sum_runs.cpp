// The F32 passes that sum several runs into the running values. Audio thread: every pass; the choice of pass
// is made once, when the program loads.

#include "tarnel/src/std/math/sum_runs.h"

#include "tarnel/src/std/math/processor.h"

#include <immintrin.h>

namespace tarnel::standard
{

// In AT&T order the first source is the operand just before the destination; for the two-operand SSE forms it
// is the destination itself. A C++ sum leaves the compiler free to swap the sources, and with two NaNs the
// first source's payload wins, so every sum is spelled in asm.

void sum_f32_runs_base(float* out, const float* const* ins, std::size_t count, std::size_t n) noexcept
{
    const std::size_t grouped = n - n % 8;
    std::size_t i = 0;
    for (; i < grouped; i += 8)
    {
        __m128 low = _mm_loadu_ps(out + i);
        __m128 high = _mm_loadu_ps(out + i + 4);
        for (std::size_t k = 0; k < count; ++k)
        {
            __m128 x = _mm_loadu_ps(ins[k] + i);
            __m128 y = _mm_loadu_ps(ins[k] + i + 4);
            asm("addps %1, %0" : "+x"(x) : "x"(low));
            asm("addps %1, %0" : "+x"(y) : "x"(high));
            low = x;
            high = y;
        }
        _mm_storeu_ps(out + i, low);
        _mm_storeu_ps(out + i + 4, high);
    }
    for (; i < n; ++i)
    {
        float r = out[i];
        for (std::size_t k = 0; k < count; ++k)
            asm("addss %1, %0" : "+x"(r) : "x"(ins[k][i]));
        out[i] = r;
    }
}

[[gnu::target("avx512f")]] void sum_f32_runs_avx512(float* out, const float* const* ins, std::size_t count,
                                                    std::size_t n) noexcept
{
    const std::size_t grouped = n - n % 8;
    std::size_t i = 0;
    // Each vector's sums depend on the one before, so one running vector waits out every add's latency:
    // four side by side keep the adder busy. Every value still takes its inputs in the same order.
    for (; i + 64 <= grouped; i += 64)
    {
        __m512 r0 = _mm512_loadu_ps(out + i);
        __m512 r1 = _mm512_loadu_ps(out + i + 16);
        __m512 r2 = _mm512_loadu_ps(out + i + 32);
        __m512 r3 = _mm512_loadu_ps(out + i + 48);
        for (std::size_t k = 0; k < count; ++k)
        {
            const float* in = ins[k] + i;
            asm("vaddps %1, %2, %0" : "=v"(r0) : "v"(r0), "v"(_mm512_loadu_ps(in)));
            asm("vaddps %1, %2, %0" : "=v"(r1) : "v"(r1), "v"(_mm512_loadu_ps(in + 16)));
            asm("vaddps %1, %2, %0" : "=v"(r2) : "v"(r2), "v"(_mm512_loadu_ps(in + 32)));
            asm("vaddps %1, %2, %0" : "=v"(r3) : "v"(r3), "v"(_mm512_loadu_ps(in + 48)));
        }
        _mm512_storeu_ps(out + i, r0);
        _mm512_storeu_ps(out + i + 16, r1);
        _mm512_storeu_ps(out + i + 32, r2);
        _mm512_storeu_ps(out + i + 48, r3);
    }
    for (; i + 16 <= grouped; i += 16)
    {
        __m512 r = _mm512_loadu_ps(out + i);
        for (std::size_t k = 0; k < count; ++k)
            asm("vaddps %1, %2, %0" : "=v"(r) : "v"(r), "v"(_mm512_loadu_ps(ins[k] + i)));
        _mm512_storeu_ps(out + i, r);
    }
    for (; i < grouped; i += 8)
    {
        __m256 r = _mm256_loadu_ps(out + i);
        for (std::size_t k = 0; k < count; ++k)
            asm("vaddps %1, %2, %0" : "=v"(r) : "v"(r), "v"(_mm256_loadu_ps(ins[k] + i)));
        _mm256_storeu_ps(out + i, r);
    }
    for (; i < n; ++i)
    {
        float r = out[i];
        for (std::size_t k = 0; k < count; ++k)
            asm("vaddss %2, %1, %0" : "=v"(r) : "v"(r), "v"(ins[k][i]));
        out[i] = r;
    }
}

[[gnu::target("avx2")]] void sum_f32_runs_avx2(float* out, const float* const* ins, std::size_t count,
                                               std::size_t n) noexcept
{
    const std::size_t grouped = n - n % 8;
    std::size_t i = 0;
    // Four running vectors side by side, as in the AVX-512 pass; each value takes its inputs in order.
    for (; i + 32 <= grouped; i += 32)
    {
        __m256 r0 = _mm256_loadu_ps(out + i);
        __m256 r1 = _mm256_loadu_ps(out + i + 8);
        __m256 r2 = _mm256_loadu_ps(out + i + 16);
        __m256 r3 = _mm256_loadu_ps(out + i + 24);
        for (std::size_t k = 0; k < count; ++k)
        {
            const float* in = ins[k] + i;
            asm("vaddps %1, %2, %0" : "=x"(r0) : "x"(r0), "x"(_mm256_loadu_ps(in)));
            asm("vaddps %1, %2, %0" : "=x"(r1) : "x"(r1), "x"(_mm256_loadu_ps(in + 8)));
            asm("vaddps %1, %2, %0" : "=x"(r2) : "x"(r2), "x"(_mm256_loadu_ps(in + 16)));
            asm("vaddps %1, %2, %0" : "=x"(r3) : "x"(r3), "x"(_mm256_loadu_ps(in + 24)));
        }
        _mm256_storeu_ps(out + i, r0);
        _mm256_storeu_ps(out + i + 8, r1);
        _mm256_storeu_ps(out + i + 16, r2);
        _mm256_storeu_ps(out + i + 24, r3);
    }
    for (; i < grouped; i += 8)
    {
        __m256 r = _mm256_loadu_ps(out + i);
        for (std::size_t k = 0; k < count; ++k)
            asm("vaddps %1, %2, %0" : "=x"(r) : "x"(r), "x"(_mm256_loadu_ps(ins[k] + i)));
        _mm256_storeu_ps(out + i, r);
    }
    for (; i < n; ++i)
    {
        float r = out[i];
        for (std::size_t k = 0; k < count; ++k)
            asm("vaddss %2, %1, %0" : "=x"(r) : "x"(r), "x"(ins[k][i]));
        out[i] = r;
    }
}

namespace
{

// Chosen once, when the program loads.
const SumF32Runs sum_f32_runs_here = has_avx512f() ? sum_f32_runs_avx512
                                     : has_avx2()  ? sum_f32_runs_avx2
                                                   : sum_f32_runs_base;

} // namespace

void sum_f32_runs(float* out, const float* const* ins, std::size_t count, std::size_t n) noexcept
{
    sum_f32_runs_here(out, ins, count, n);
}

} // namespace tarnel::standard
