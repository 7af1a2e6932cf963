// The execution plan's searches with AVX-512: one masked comparison per vector of frames gives the matching
// frames as bits, so the first match is the lowest bit; the last, partial vector is loaded under a mask,
// whose lanes past the frames are neither read nor counted.

#include "tarnel/src/run/plan_find_wide.h"

#include <immintrin.h>

#include <bit>
#include <cstdint>

namespace tarnel::run
{
namespace
{

using data_type::PrimitiveType;

// The comparison kinds in their kind numbers' order.
enum class WideOrder : std::uint8_t
{
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
};

// The floating-point predicates: ordered ones are false on NaN and the unordered not-equal true, as the
// scalar operators are.
template <WideOrder Order> constexpr int wide_float_predicate()
{
    return Order == WideOrder::equal        ? _CMP_EQ_OQ
           : Order == WideOrder::not_equal  ? _CMP_NEQ_UQ
           : Order == WideOrder::less       ? _CMP_LT_OQ
           : Order == WideOrder::less_equal ? _CMP_LE_OQ
           : Order == WideOrder::greater    ? _CMP_GT_OQ
                                            : _CMP_GE_OQ;
}

// The vector of one element type: its lanes, a masked load, a value in every lane and the comparison of two
// vectors into one bit per lane, by the instruction's predicate for `Order`.
template <class T> struct WideLanes;

template <> struct WideLanes<float>
{
    using Vector = __m512;
    static constexpr std::size_t lanes = 16;
    [[gnu::target("avx512f")]] static Vector load(const float* at, std::uint32_t live) noexcept
    {
        return _mm512_maskz_loadu_ps(static_cast<__mmask16>(live), at);
    }
    [[gnu::target("avx512f")]] static Vector splat(float value) noexcept { return _mm512_set1_ps(value); }
    template <WideOrder Order>
    [[gnu::target("avx512f")]] static std::uint32_t compare(Vector a, Vector b) noexcept
    {
        return _mm512_cmp_ps_mask(a, b, wide_float_predicate<Order>());
    }
};

template <> struct WideLanes<double>
{
    using Vector = __m512d;
    static constexpr std::size_t lanes = 8;
    [[gnu::target("avx512f")]] static Vector load(const double* at, std::uint32_t live) noexcept
    {
        return _mm512_maskz_loadu_pd(static_cast<__mmask8>(live), at);
    }
    [[gnu::target("avx512f")]] static Vector splat(double value) noexcept { return _mm512_set1_pd(value); }
    template <WideOrder Order>
    [[gnu::target("avx512f")]] static std::uint32_t compare(Vector a, Vector b) noexcept
    {
        return _mm512_cmp_pd_mask(a, b, wide_float_predicate<Order>());
    }
};

// The integer predicates, signed.
template <WideOrder Order> constexpr int wide_int_predicate()
{
    return Order == WideOrder::equal        ? _MM_CMPINT_EQ
           : Order == WideOrder::not_equal  ? _MM_CMPINT_NE
           : Order == WideOrder::less       ? _MM_CMPINT_LT
           : Order == WideOrder::less_equal ? _MM_CMPINT_LE
           : Order == WideOrder::greater    ? _MM_CMPINT_NLE
                                            : _MM_CMPINT_NLT;
}

template <> struct WideLanes<std::int32_t>
{
    using Vector = __m512i;
    static constexpr std::size_t lanes = 16;
    [[gnu::target("avx512f")]] static Vector load(const std::int32_t* at, std::uint32_t live) noexcept
    {
        return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(live), at);
    }
    [[gnu::target("avx512f")]] static Vector splat(std::int32_t value) noexcept
    {
        return _mm512_set1_epi32(value);
    }
    template <WideOrder Order>
    [[gnu::target("avx512f")]] static std::uint32_t compare(Vector a, Vector b) noexcept
    {
        return _mm512_cmp_epi32_mask(a, b, wide_int_predicate<Order>());
    }
};

template <> struct WideLanes<std::int64_t>
{
    using Vector = __m512i;
    static constexpr std::size_t lanes = 8;
    [[gnu::target("avx512f")]] static Vector load(const std::int64_t* at, std::uint32_t live) noexcept
    {
        return _mm512_maskz_loadu_epi64(static_cast<__mmask8>(live), at);
    }
    [[gnu::target("avx512f")]] static Vector splat(std::int64_t value) noexcept
    {
        return _mm512_set1_epi64(value);
    }
    template <WideOrder Order>
    [[gnu::target("avx512f")]] static std::uint32_t compare(Vector a, Vector b) noexcept
    {
        return _mm512_cmp_epi64_mask(a, b, wide_int_predicate<Order>());
    }
};

// The first of the `n` frames (n > 0, as a planned search is only run over frames) whose comparison gives
// `want`, or `n`. A lane that does not match `want` is a lane whose comparison bit is its opposite.
template <StreamForm Form, class T, WideOrder Order>
[[gnu::target("avx512f")]] std::size_t wide_find_in(const T* left, const T* right, std::size_t n,
                                                    bool want) noexcept
{
    using Lanes = WideLanes<T>;
    constexpr std::uint32_t full = (std::uint32_t{1} << Lanes::lanes) - 1;
    const std::uint32_t flip = want ? 0 : full;
    typename Lanes::Vector left_value{};
    typename Lanes::Vector right_value{};
    if constexpr (Form == StreamForm::value_run)
        left_value = Lanes::splat(left[0]);
    if constexpr (Form == StreamForm::run_value)
        right_value = Lanes::splat(right[0]);
    for (std::size_t f = 0; f < n; f += Lanes::lanes)
    {
        const std::size_t rest = n - f;
        const std::uint32_t live = rest >= Lanes::lanes ? full : (std::uint32_t{1} << rest) - 1;
        const typename Lanes::Vector l =
            Form == StreamForm::value_run ? left_value : Lanes::load(left + f, live);
        const typename Lanes::Vector r =
            Form == StreamForm::run_value ? right_value : Lanes::load(right + f, live);
        const std::uint32_t hits = (Lanes::template compare<Order>(l, r) ^ flip) & live;
        if (hits != 0)
            return f + static_cast<std::size_t>(std::countr_zero(hits));
    }
    return n;
}

template <class T, WideOrder Order>
std::size_t wide_find_compared(StreamForm form, const void* a, const void* b, std::size_t n,
                               bool want) noexcept
{
    const T* left = static_cast<const T*>(a);
    const T* right = static_cast<const T*>(b);
    if (form == StreamForm::run_value)
        return wide_find_in<StreamForm::run_value, T, Order>(left, right, n, want);
    if (form == StreamForm::value_run)
        return wide_find_in<StreamForm::value_run, T, Order>(left, right, n, want);
    return wide_find_in<StreamForm::runs, T, Order>(left, right, n, want);
}

template <WideOrder Order> FindKernel wide_find_for_element(PrimitiveType element) noexcept
{
    switch (element)
    {
    case PrimitiveType::i32:
        return wide_find_compared<std::int32_t, Order>;
    case PrimitiveType::i64:
        return wide_find_compared<std::int64_t, Order>;
    case PrimitiveType::f32:
        return wide_find_compared<float, Order>;
    case PrimitiveType::f64:
        return wide_find_compared<double, Order>;
    default:
        return nullptr;
    }
}

bool wide_find_supported() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

} // namespace

FindKernel wide_find_kernel(std::size_t kind, PrimitiveType element) noexcept
{
    // Asked once, when the first plan is made.
    static const bool supported = wide_find_supported();
    if (!supported)
        return nullptr;
    switch (kind)
    {
    case 31:
        return wide_find_for_element<WideOrder::equal>(element);
    case 32:
        return wide_find_for_element<WideOrder::not_equal>(element);
    case 33:
        return wide_find_for_element<WideOrder::less>(element);
    case 34:
        return wide_find_for_element<WideOrder::less_equal>(element);
    case 35:
        return wide_find_for_element<WideOrder::greater>(element);
    case 36:
        return wide_find_for_element<WideOrder::greater_equal>(element);
    default:
        return nullptr;
    }
}

} // namespace tarnel::run
