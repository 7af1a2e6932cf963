// The settled chains' loop: a few vectors of the block loaded once, taken through every step in registers and
// stored once, instead of one kernel call and one pass over the block per stage. Each step is the kind's own
// rule on one element: Add, Sub, Mul and Div are IEEE in any vector width, and the processor's min and max
// of (a, b) are `a < b ? a : b` and `a > b ? a : b` for every pair, a NaN and equal zeros included, which is
// the scalar rule of Min and Max against a constant that is not NaN. The loop takes AVX2 (eight floats or
// four doubles a vector); a processor without it settles no chain, and its chains run stage by stage.

#include "tarnel/src/run/plan.h"

#include <immintrin.h>

#include <cstring>

namespace tarnel::run
{
namespace
{

using data_type::PrimitiveType;

template <class T> T chain_constant(const ChainStep& step) noexcept
{
    T c;
    std::memcpy(&c, &step.bits, sizeof c);
    return c;
}

// One element through one step, the scalar rule the vector steps below reproduce.
template <class T> T chain_step_scalar(ChainOp op, T r, T c) noexcept
{
    switch (op)
    {
    case ChainOp::add:
        return r + c;
    case ChainOp::mul:
        return r * c;
    case ChainOp::sub:
        return r - c;
    case ChainOp::sub_from:
        return c - r;
    case ChainOp::div:
        return r / c;
    case ChainOp::div_into:
        return c / r;
    case ChainOp::min:
        return r < c ? r : c;
    case ChainOp::max:
        return r > c ? r : c;
    case ChainOp::min_first:
        return r != r ? c : (c < r ? c : r);
    case ChainOp::max_first:
        return r != r ? c : (c > r ? c : r);
    }
    return r;
}

// The vector forms over AVX2: load, store, a value in every lane, the four operations, the processor's min
// and max (the first operand when the comparison holds, else the second) and a choice of `c` where `r` is
// NaN.
#define VESSIK_CHAIN_AVX2 [[gnu::target("avx2"), gnu::always_inline]] static inline
struct ChainAvx2F32
{
    using T = float;
    using V = __m256;
    static constexpr std::size_t lanes = 8;
    VESSIK_CHAIN_AVX2 V load(const T* at) noexcept { return _mm256_loadu_ps(at); }
    VESSIK_CHAIN_AVX2 void store(T* at, V v) noexcept { _mm256_storeu_ps(at, v); }
    VESSIK_CHAIN_AVX2 V splat(T c) noexcept { return _mm256_set1_ps(c); }
    VESSIK_CHAIN_AVX2 V add(V a, V b) noexcept { return _mm256_add_ps(a, b); }
    VESSIK_CHAIN_AVX2 V sub(V a, V b) noexcept { return _mm256_sub_ps(a, b); }
    VESSIK_CHAIN_AVX2 V mul(V a, V b) noexcept { return _mm256_mul_ps(a, b); }
    VESSIK_CHAIN_AVX2 V div(V a, V b) noexcept { return _mm256_div_ps(a, b); }
    VESSIK_CHAIN_AVX2 V min(V a, V b) noexcept { return _mm256_min_ps(a, b); }
    VESSIK_CHAIN_AVX2 V max(V a, V b) noexcept { return _mm256_max_ps(a, b); }
    VESSIK_CHAIN_AVX2 V unless_nan(V r, V value, V c) noexcept
    {
        return _mm256_blendv_ps(c, value, _mm256_cmp_ps(r, r, _CMP_ORD_Q));
    }
};

struct ChainAvx2F64
{
    using T = double;
    using V = __m256d;
    static constexpr std::size_t lanes = 4;
    VESSIK_CHAIN_AVX2 V load(const T* at) noexcept { return _mm256_loadu_pd(at); }
    VESSIK_CHAIN_AVX2 void store(T* at, V v) noexcept { _mm256_storeu_pd(at, v); }
    VESSIK_CHAIN_AVX2 V splat(T c) noexcept { return _mm256_set1_pd(c); }
    VESSIK_CHAIN_AVX2 V add(V a, V b) noexcept { return _mm256_add_pd(a, b); }
    VESSIK_CHAIN_AVX2 V sub(V a, V b) noexcept { return _mm256_sub_pd(a, b); }
    VESSIK_CHAIN_AVX2 V mul(V a, V b) noexcept { return _mm256_mul_pd(a, b); }
    VESSIK_CHAIN_AVX2 V div(V a, V b) noexcept { return _mm256_div_pd(a, b); }
    VESSIK_CHAIN_AVX2 V min(V a, V b) noexcept { return _mm256_min_pd(a, b); }
    VESSIK_CHAIN_AVX2 V max(V a, V b) noexcept { return _mm256_max_pd(a, b); }
    VESSIK_CHAIN_AVX2 V unless_nan(V r, V value, V c) noexcept
    {
        return _mm256_blendv_pd(c, value, _mm256_cmp_pd(r, r, _CMP_ORD_Q));
    }
};
#undef VESSIK_CHAIN_AVX2

// `K` vectors through every step, held in registers: one dispatch per step for all of them, and K side by
// side so that each step's latency is hidden behind the others.
template <class L, std::size_t K>
[[gnu::target("avx2"), gnu::always_inline]] inline void
chain_vectors(typename L::V (&v)[K], const ChainStep* steps, std::size_t count) noexcept
{
    using V = typename L::V;
    for (std::size_t s = 0; s < count; ++s)
    {
        const V c = L::splat(chain_constant<typename L::T>(steps[s]));
        switch (steps[s].op)
        {
        case ChainOp::add:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::add(v[k], c);
            break;
        case ChainOp::mul:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::mul(v[k], c);
            break;
        case ChainOp::sub:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::sub(v[k], c);
            break;
        case ChainOp::sub_from:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::sub(c, v[k]);
            break;
        case ChainOp::div:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::div(v[k], c);
            break;
        case ChainOp::div_into:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::div(c, v[k]);
            break;
        case ChainOp::min:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::min(v[k], c);
            break;
        case ChainOp::max:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::max(v[k], c);
            break;
        case ChainOp::min_first:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::unless_nan(v[k], L::min(c, v[k]), c);
            break;
        case ChainOp::max_first:
#pragma GCC unroll 8
            for (std::size_t k = 0; k < K; ++k)
                v[k] = L::unless_nan(v[k], L::max(c, v[k]), c);
            break;
        }
    }
}

// The block in groups of K vectors, then one vector at a time, then element by element. Each element is
// loaded before its place in `out` is stored, so `out` may be `in`.
template <class L, std::size_t K>
[[gnu::target("avx2")]] void chain_loop(const void* in, void* out, std::size_t n, const ChainStep* steps,
                                        std::size_t count) noexcept
{
    using T = typename L::T;
    using V = typename L::V;
    const T* from = static_cast<const T*>(in);
    T* to = static_cast<T*>(out);
    std::size_t i = 0;
    for (; i + K * L::lanes <= n; i += K * L::lanes)
    {
        V v[K];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < K; ++k)
            v[k] = L::load(from + i + k * L::lanes);
        chain_vectors<L, K>(v, steps, count);
#pragma GCC unroll 8
        for (std::size_t k = 0; k < K; ++k)
            L::store(to + i + k * L::lanes, v[k]);
    }
    for (; i + L::lanes <= n; i += L::lanes)
    {
        V v[1] = {L::load(from + i)};
        chain_vectors<L, 1>(v, steps, count);
        L::store(to + i, v[0]);
    }
    for (; i < n; ++i)
    {
        T r = from[i];
        for (std::size_t s = 0; s < count; ++s)
            r = chain_step_scalar(steps[s].op, r, chain_constant<T>(steps[s]));
        to[i] = r;
    }
}

} // namespace

ChainKernel chain_kernel(PrimitiveType element) noexcept
{
    __builtin_cpu_init();
    static const bool supported = __builtin_cpu_supports("avx2");
    if (!supported)
        return nullptr;
    switch (element)
    {
    case PrimitiveType::f32:
        return chain_loop<ChainAvx2F32, 8>;
    case PrimitiveType::f64:
        return chain_loop<ChainAvx2F64, 8>;
    default:
        return nullptr;
    }
}

} // namespace tarnel::run
