// The arithmetic kernels: the folds Add, Mul, Min and Max over any number of inputs, and the two-input Sub,
// Div, Modulo, Remainder, Pow and Atan2. Audio thread: every kernel; each dispatches on its element type once
// and runs a loop of the kernel frame with a rule of math/numeric.h.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/loops.h"
#include "tarnel/src/std/math/numeric.h"
#include "tarnel/src/std/math/processor.h"
#include "tarnel/src/std/math/stream_kernels.h"
#include "tarnel/src/std/math/sum_runs.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include <immintrin.h>

namespace tarnel::standard
{

namespace
{

using loops::TypeSet;

// The rules are plain function objects so that the loops inline them.
struct AddOp
{
    template <class T> T operator()(T a, T b) const noexcept { return math::add(a, b); }
};
struct MulOp
{
    template <class T> T operator()(T a, T b) const noexcept { return math::mul(a, b); }
};
// I64 sums wrap, so any order and any instruction width give the same bits. At the baseline instruction set
// g++ adds two at a time, so where the processor has AVX-512 the loops run eight at a time.
[[gnu::target("avx512f")]] void add_i64_runs_avx512(std::int64_t* out, const std::int64_t* a,
                                                    const std::int64_t* b, std::size_t n) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_si512(out + i, _mm512_add_epi64(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i)));
    for (; i < n; ++i)
        out[i] = math::add(a[i], b[i]);
}

[[gnu::target("avx512f")]] void add_i64_value_avx512(std::int64_t* out, const std::int64_t* a, std::int64_t v,
                                                     std::size_t n) noexcept
{
    const __m512i value = _mm512_set1_epi64(v);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_si512(out + i, _mm512_add_epi64(_mm512_loadu_si512(a + i), value));
    for (; i < n; ++i)
        out[i] = math::add(a[i], v);
}

// The baseline instruction set's loops of an I64 operation, over two runs or a run and one value.
template <class Op>
void i64_runs_base(std::int64_t* out, const std::int64_t* a, const std::int64_t* b, std::size_t n) noexcept
{
    loops::map_pair(out, a, b, n, Op{});
}

template <class Op>
void i64_value_base(std::int64_t* out, const std::int64_t* a, std::int64_t v, std::size_t n) noexcept
{
    loops::map_into(out, a, n, [v](std::int64_t x) noexcept { return Op{}(x, v); });
}

// The loops of an I64 operation for the widest instruction set the processor has.
struct I64Loops
{
    void (*runs)(std::int64_t*, const std::int64_t*, const std::int64_t*, std::size_t) noexcept;
    void (*value)(std::int64_t*, const std::int64_t*, std::int64_t, std::size_t) noexcept;
};

// Chosen once, when the program loads.
const I64Loops add_i64_here = has_avx512f() ? I64Loops{add_i64_runs_avx512, add_i64_value_avx512}
                                            : I64Loops{i64_runs_base<AddOp>, i64_value_base<AddOp>};

// Add and Mul commute, so the compiler may take either operand first, and with two NaNs the result's payload
// follows that choice: their pass over two runs is one compiled loop, which the kernel and the execution
// plan's stream kernel both call. I64 runs go through the loops chosen for the processor.
template <class Op, const I64Loops& i64_loops> struct CommutingRule : Op
{
    template <class T>
    [[gnu::noinline]] static void runs(T* out, const T* a, const T* b, std::size_t n) noexcept
    {
        if constexpr (std::is_same_v<T, std::int64_t>)
            i64_loops.runs(out, a, b, n);
        else
            loops::map_pair(out, a, b, n, Op{});
    }
    // A run and one value (in either order: I64 sums and products commute), for the element types whose loop
    // is its own.
    template <class T>
    requires std::is_same_v<T, std::int64_t>
    static void run_value(T* out, const T* a, T v, std::size_t n) noexcept { i64_loops.value(out, a, v, n); }
};

struct AddRule : CommutingRule<AddOp, add_i64_here>
{
    template <class T>
    requires std::is_same_v<T, float>
    static void combine_many(T* out, const T* const* ins, std::size_t count, std::size_t n) noexcept
    {
        sum_f32_runs(out, ins, count, n);
    }
};

// I64 products wrap, so any order and any instruction width give the same bits. g++ leaves the loop scalar
// (no 64-bit vector multiply below AVX-512DQ), so where the processor has it the loops run eight at a time.
[[gnu::target("avx512f,avx512dq")]] void mul_i64_runs_avx512(std::int64_t* out, const std::int64_t* a,
                                                             const std::int64_t* b, std::size_t n) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_si512(out + i,
                            _mm512_mullo_epi64(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i)));
    for (; i < n; ++i)
        out[i] = math::mul(a[i], b[i]);
}

[[gnu::target("avx512f,avx512dq")]] void mul_i64_value_avx512(std::int64_t* out, const std::int64_t* a,
                                                              std::int64_t v, std::size_t n) noexcept
{
    const __m512i value = _mm512_set1_epi64(v);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_si512(out + i, _mm512_mullo_epi64(_mm512_loadu_si512(a + i), value));
    for (; i < n; ++i)
        out[i] = math::mul(a[i], v);
}

// Chosen once, when the program loads.
const I64Loops mul_i64_here = has_avx512dq() ? I64Loops{mul_i64_runs_avx512, mul_i64_value_avx512}
                                             : I64Loops{i64_runs_base<MulOp>, i64_value_base<MulOp>};

struct MulRule : CommutingRule<MulOp, mul_i64_here>
{
};

struct SkipsNaN
{
    template <class T> static bool skips(T value) noexcept
    {
        if constexpr (math::Float<T>)
            return math::is_nan(value);
        else
            return false;
    }
};
struct MinOp
{
    static constexpr bool greatest = false;
    template <class T> T operator()(T a, T b) const noexcept { return math::min(a, b); }
};
struct MaxOp
{
    static constexpr bool greatest = true;
    template <class T> T operator()(T a, T b) const noexcept { return math::max(a, b); }
};

// Min and Max of float runs. The processor's own min or max of (r, x) is `r < x ? r : x` (or `>`) for every
// pair, a NaN r and equal zeros included; masked to the lanes where x is a number, the rest keeping r, it is
// the scalar rule bit for bit. At the baseline instruction set g++ tests and blends four lanes at a time with
// six instructions, so where the processor has AVX-512 the loops run sixteen floats (eight doubles) at a
// time. One vector of running values, and one input's step into it:
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 extreme_load(const float* at) noexcept
{
    return _mm512_loadu_ps(at);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d extreme_load(const double* at) noexcept
{
    return _mm512_loadu_pd(at);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline void extreme_store(float* at, __m512 r) noexcept
{
    _mm512_storeu_ps(at, r);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline void extreme_store(double* at, __m512d r) noexcept
{
    _mm512_storeu_pd(at, r);
}

template <class Op>
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 extreme_step(__m512 r, const float* at) noexcept
{
    const __m512 x = _mm512_loadu_ps(at);
    const __mmask16 number = _mm512_cmp_ps_mask(x, x, _CMP_ORD_Q);
    return Op::greatest ? _mm512_mask_max_ps(r, number, r, x) : _mm512_mask_min_ps(r, number, r, x);
}

template <class Op>
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d extreme_step(__m512d r,
                                                                           const double* at) noexcept
{
    const __m512d x = _mm512_loadu_pd(at);
    const __mmask8 number = _mm512_cmp_pd_mask(x, x, _CMP_ORD_Q);
    return Op::greatest ? _mm512_mask_max_pd(r, number, r, x) : _mm512_mask_min_pd(r, number, r, x);
}

// The pair's pass; `out` may be `a`.
template <class Op, class T>
[[gnu::target("avx512f")]] void extreme_runs_avx512(T* out, const T* a, const T* b, std::size_t n) noexcept
{
    constexpr std::size_t lanes = 64 / sizeof(T);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        extreme_store(out + i, extreme_step<Op>(extreme_load(a + i), b + i));
    for (; i < n; ++i)
        out[i] = Op{}(a[i], b[i]);
}

// The baseline instruction set's loop; element by element, so `out` may be `a` here too.
template <class Op, class T> void extreme_runs_base(T* out, const T* a, const T* b, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Op{}(a[i], b[i]);
}

// Without AVX-512, AVX2 takes the same masked step eight floats (four doubles) at a time: the processor's
// min or max where the input is a number, the running value where it is not. g++ leaves the element loop
// above scalar where `out` is `a` (a test and a branch per element), which is every pass of a combine.
template <class T> struct Avx2Lanes;

template <> struct Avx2Lanes<float>
{
    using Vector = __m256;
    static constexpr std::size_t lanes = 8;
    [[gnu::target("avx2"), gnu::always_inline]] static Vector load(const float* at) noexcept
    {
        return _mm256_loadu_ps(at);
    }
    [[gnu::target("avx2"), gnu::always_inline]] static void store(float* at, Vector r) noexcept
    {
        _mm256_storeu_ps(at, r);
    }
    template <class Op>
    [[gnu::target("avx2"), gnu::always_inline]] static Vector step(Vector r, const float* at) noexcept
    {
        const Vector x = _mm256_loadu_ps(at);
        const Vector number = _mm256_cmp_ps(x, x, _CMP_ORD_Q);
        return _mm256_blendv_ps(r, Op::greatest ? _mm256_max_ps(r, x) : _mm256_min_ps(r, x), number);
    }
};

template <> struct Avx2Lanes<double>
{
    using Vector = __m256d;
    static constexpr std::size_t lanes = 4;
    [[gnu::target("avx2"), gnu::always_inline]] static Vector load(const double* at) noexcept
    {
        return _mm256_loadu_pd(at);
    }
    [[gnu::target("avx2"), gnu::always_inline]] static void store(double* at, Vector r) noexcept
    {
        _mm256_storeu_pd(at, r);
    }
    template <class Op>
    [[gnu::target("avx2"), gnu::always_inline]] static Vector step(Vector r, const double* at) noexcept
    {
        const Vector x = _mm256_loadu_pd(at);
        const Vector number = _mm256_cmp_pd(x, x, _CMP_ORD_Q);
        return _mm256_blendv_pd(r, Op::greatest ? _mm256_max_pd(r, x) : _mm256_min_pd(r, x), number);
    }
};

// The pair's pass; `out` may be `a`.
template <class Op, class T>
[[gnu::target("avx2")]] void extreme_runs_avx2(T* out, const T* a, const T* b, std::size_t n) noexcept
{
    using L = Avx2Lanes<T>;
    std::size_t i = 0;
    for (; i + L::lanes <= n; i += L::lanes)
        L::store(out + i, L::template step<Op>(L::load(a + i), b + i));
    for (; i < n; ++i)
        out[i] = Op{}(a[i], b[i]);
}

template <class T> using ExtremeRuns = void (*)(T*, const T*, const T*, std::size_t) noexcept;

// Chosen once, when the program loads.
template <class Op, class T>
const ExtremeRuns<T> extreme_runs_here = has_avx512f() ? extreme_runs_avx512<Op, T>
                                         : has_avx2()  ? extreme_runs_avx2<Op, T>
                                                       : extreme_runs_base<Op, T>;

// Several runs folded into the running values in one pass, the running values held in a register between
// inputs: each step is the masked min or max above, and the tail the scalar rule, so the bits are those of
// one pass per input.
template <class Op, class T>
[[gnu::target("avx512f")]] void extreme_combine_avx512(T* out, const T* const* ins, std::size_t count,
                                                       std::size_t n) noexcept
{
    constexpr std::size_t lanes = 64 / sizeof(T);
    std::size_t i = 0;
    // Each vector's steps depend on the one before, so one running vector waits out every step's latency:
    // four side by side keep the unit busy. Every value still meets its inputs in the same order.
    for (; i + 4 * lanes <= n; i += 4 * lanes)
    {
        auto r0 = extreme_load(out + i);
        auto r1 = extreme_load(out + i + lanes);
        auto r2 = extreme_load(out + i + 2 * lanes);
        auto r3 = extreme_load(out + i + 3 * lanes);
        for (std::size_t k = 0; k < count; ++k)
        {
            const T* in = ins[k] + i;
            r0 = extreme_step<Op>(r0, in);
            r1 = extreme_step<Op>(r1, in + lanes);
            r2 = extreme_step<Op>(r2, in + 2 * lanes);
            r3 = extreme_step<Op>(r3, in + 3 * lanes);
        }
        extreme_store(out + i, r0);
        extreme_store(out + i + lanes, r1);
        extreme_store(out + i + 2 * lanes, r2);
        extreme_store(out + i + 3 * lanes, r3);
    }
    for (; i + lanes <= n; i += lanes)
    {
        auto r = extreme_load(out + i);
        for (std::size_t k = 0; k < count; ++k)
            r = extreme_step<Op>(r, ins[k] + i);
        extreme_store(out + i, r);
    }
    for (; i < n; ++i)
    {
        T r = out[i];
        for (std::size_t k = 0; k < count; ++k)
            r = Op{}(r, ins[k][i]);
        out[i] = r;
    }
}

template <class Op, class T>
void extreme_combine_base(T* out, const T* const* ins, std::size_t count, std::size_t n) noexcept
{
    for (std::size_t k = 0; k < count; ++k)
        extreme_runs_base<Op, T>(out, out, ins[k], n);
}

// As extreme_combine_avx512, four running vectors of AVX2 lanes side by side.
template <class Op, class T>
[[gnu::target("avx2")]] void extreme_combine_avx2(T* out, const T* const* ins, std::size_t count,
                                                  std::size_t n) noexcept
{
    using L = Avx2Lanes<T>;
    constexpr std::size_t lanes = L::lanes;
    std::size_t i = 0;
    for (; i + 4 * lanes <= n; i += 4 * lanes)
    {
        auto r0 = L::load(out + i);
        auto r1 = L::load(out + i + lanes);
        auto r2 = L::load(out + i + 2 * lanes);
        auto r3 = L::load(out + i + 3 * lanes);
        for (std::size_t k = 0; k < count; ++k)
        {
            const T* in = ins[k] + i;
            r0 = L::template step<Op>(r0, in);
            r1 = L::template step<Op>(r1, in + lanes);
            r2 = L::template step<Op>(r2, in + 2 * lanes);
            r3 = L::template step<Op>(r3, in + 3 * lanes);
        }
        L::store(out + i, r0);
        L::store(out + i + lanes, r1);
        L::store(out + i + 2 * lanes, r2);
        L::store(out + i + 3 * lanes, r3);
    }
    for (; i + lanes <= n; i += lanes)
    {
        auto r = L::load(out + i);
        for (std::size_t k = 0; k < count; ++k)
            r = L::template step<Op>(r, ins[k] + i);
        L::store(out + i, r);
    }
    for (; i < n; ++i)
    {
        T r = out[i];
        for (std::size_t k = 0; k < count; ++k)
            r = Op{}(r, ins[k][i]);
        out[i] = r;
    }
}

template <class T> using ExtremeCombine = void (*)(T*, const T* const*, std::size_t, std::size_t) noexcept;

// Chosen once, when the program loads.
template <class Op, class T>
const ExtremeCombine<T> extreme_combine_here = has_avx512f() ? extreme_combine_avx512<Op, T>
                                               : has_avx2()  ? extreme_combine_avx2<Op, T>
                                                             : extreme_combine_base<Op, T>;

// Min and Max skip a NaN input, so a NaN single value leaves the running values as they are, and any other
// single value needs no NaN test of its own in the loop (the fold asks through skips and bind_right). Their
// passes over two runs, and over the running values and a run, are the loops chosen for the processor.
template <class Op> struct ExtremeRule : SkipsNaN, Op
{
    template <class T> static void runs(T* out, const T* a, const T* b, std::size_t n) noexcept
    {
        if constexpr (math::Float<T>)
            extreme_runs_here<Op, T>(out, a, b, n);
        else
            loops::map_pair(out, a, b, n, Op{});
    }
    template <class T> static void combine(T* out, const T* in, std::size_t n) noexcept
    {
        if constexpr (math::Float<T>)
            extreme_runs_here<Op, T>(out, out, in, n);
        else
            loops::combine_slice(out, in, n, Op{});
    }
    template <class T>
    requires math::Float<T>
    static void combine_many(T* out, const T* const* ins, std::size_t count, std::size_t n) noexcept
    {
        extreme_combine_here<Op, T>(out, ins, count, n);
    }
};
struct MinRule : ExtremeRule<MinOp>
{
    template <class T> static auto bind_right(T value) noexcept
    {
        return [value](T r) { return math::min_of_number(r, value); };
    }
};
struct MaxRule : ExtremeRule<MaxOp>
{
    template <class T> static auto bind_right(T value) noexcept
    {
        return [value](T r) { return math::max_of_number(r, value); };
    }
};
struct SubRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::sub(a, b); }
};
struct DivRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::div(a, b); }
};
struct ModuloRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::modulo(a, b); }
};
struct RemainderRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::remainder(a, b); }
};
struct PowRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::pow(a, b); }
};
struct Atan2Rule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::atan2(a, b); }
};

template <class Rule, template <class> class Identity>
void fold(run::ProcessorCtx& ctx, const char* kind) noexcept
{
    loops::dispatch<TypeSet::numbers>(loops::output_element_type(ctx), kind,
                                      [&](auto tag)
                                      {
                                          using T = typename decltype(tag)::type;
                                          loops::variadic_fold<T>(ctx, Identity<T>::value, Rule{});
                                      });
}

template <class T> struct AddIdentity
{
    static constexpr T value = math::add_identity<T>;
};
template <class T> struct MulIdentity
{
    static constexpr T value = math::mul_identity<T>;
};
template <class T> struct MinIdentity
{
    static constexpr T value = math::min_identity<T>;
};
template <class T> struct MaxIdentity
{
    static constexpr T value = math::max_identity<T>;
};

template <TypeSet S, class Rule> void pair(run::ProcessorCtx& ctx, const char* kind) noexcept
{
    loops::dispatch<S>(loops::output_element_type(ctx), kind,
                       [&](auto tag)
                       {
                           using T = typename decltype(tag)::type;
                           loops::pair_map<T>(ctx, Rule{});
                       });
}

// The fold kinds on two operands of the output's length, as variadic_fold writes them.
template <class T, class Rule>
void fold_stream(run::StreamForm form, const void* a, const void* b, void* out, std::size_t n) noexcept
{
    const Rule g{};
    T* o = static_cast<T*>(out);
    switch (form)
    {
    case run::StreamForm::runs:
        loops::fold_runs(g, o, static_cast<const T*>(a), static_cast<const T*>(b), n);
        return;
    case run::StreamForm::run_value:
    {
        const T* x = static_cast<const T*>(a);
        T v = *static_cast<const T*>(b);
        if (loops::fold_skips(g, v))
            std::copy(x, x + n, o);
        else
            loops::fold_run_value(g, o, x, v, n);
        return;
    }
    case run::StreamForm::value_run:
    {
        T u = *static_cast<const T*>(a);
        if constexpr (requires { Rule::run_value(o, static_cast<const T*>(b), u, n); })
            Rule::run_value(o, static_cast<const T*>(b), u, n);
        else
            loops::map_into(o, static_cast<const T*>(b), n, [=](T x) { return g(u, x); });
        return;
    }
    }
}

// The two-input kinds, as pair_apply writes them.
template <class T, class Rule>
void pair_stream(run::StreamForm form, const void* a, const void* b, void* out, std::size_t n) noexcept
{
    const Rule f{};
    T* o = static_cast<T*>(out);
    switch (form)
    {
    case run::StreamForm::runs:
        loops::map_pair(o, static_cast<const T*>(a), static_cast<const T*>(b), n,
                        [=](T x, T y) { return f(x, y); });
        return;
    case run::StreamForm::run_value:
    {
        T v = *static_cast<const T*>(b);
        loops::map_into(o, static_cast<const T*>(a), n, [=](T x) { return f(x, v); });
        return;
    }
    case run::StreamForm::value_run:
    {
        T u = *static_cast<const T*>(a);
        loops::map_into(o, static_cast<const T*>(b), n, [=](T x) { return f(u, x); });
        return;
    }
    }
}

template <template <class, class> class Form, class Rule>
run::StreamKernel for_element(data_type::PrimitiveType element) noexcept
{
    switch (element)
    {
    case data_type::PrimitiveType::i32:
        return Form<std::int32_t, Rule>::kernel;
    case data_type::PrimitiveType::i64:
        return Form<std::int64_t, Rule>::kernel;
    case data_type::PrimitiveType::f32:
        return Form<float, Rule>::kernel;
    case data_type::PrimitiveType::f64:
        return Form<double, Rule>::kernel;
    default:
        return nullptr;
    }
}

template <class T, class Rule> struct Fold
{
    static constexpr run::StreamKernel kernel = fold_stream<T, Rule>;
};
template <class T, class Rule> struct Pair
{
    static constexpr run::StreamKernel kernel = pair_stream<T, Rule>;
};

} // namespace

run::StreamKernel arithmetic_stream_kernel(PlannedArithmetic kind, data_type::PrimitiveType element) noexcept
{
    switch (kind)
    {
    case PlannedArithmetic::add:
        return for_element<Fold, AddRule>(element);
    case PlannedArithmetic::mul:
        return for_element<Fold, MulRule>(element);
    case PlannedArithmetic::min:
        return for_element<Fold, MinRule>(element);
    case PlannedArithmetic::max:
        return for_element<Fold, MaxRule>(element);
    case PlannedArithmetic::sub:
        return for_element<Pair, SubRule>(element);
    case PlannedArithmetic::div:
        return for_element<Pair, DivRule>(element);
    }
    return nullptr;
}

void Add::process(run::ProcessorCtx& ctx) noexcept
{
    fold<AddRule, AddIdentity>(ctx, "Add");
}

void Mul::process(run::ProcessorCtx& ctx) noexcept
{
    fold<MulRule, MulIdentity>(ctx, "Mul");
}

void Min::process(run::ProcessorCtx& ctx) noexcept
{
    fold<MinRule, MinIdentity>(ctx, "Min");
}

void Max::process(run::ProcessorCtx& ctx) noexcept
{
    fold<MaxRule, MaxIdentity>(ctx, "Max");
}

void Sub::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, SubRule>(ctx, "Sub");
}

void Div::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, DivRule>(ctx, "Div");
}

void Modulo::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, ModuloRule>(ctx, "Modulo");
}

void Remainder::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, RemainderRule>(ctx, "Remainder");
}

void Pow::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::floats, PowRule>(ctx, "Pow");
}

void Atan2::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::floats, Atan2Rule>(ctx, "Atan2");
}

} // namespace tarnel::standard
