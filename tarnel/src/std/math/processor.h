#pragma once
// What the processor runs, asked when the program loads, so that a kernel's loop for a wider instruction set
// is chosen once rather than tested per call. Any thread.

namespace tarnel::standard
{

inline bool has_avx512f() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

inline bool has_avx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// The 64-bit integer multiply also needs AVX-512 DQ.
inline bool has_avx512dq() noexcept
{
    return has_avx512f() && __builtin_cpu_supports("avx512dq");
}

} // namespace tarnel::standard
