// Per-element cost of the element-wise kernels against plain loops over raw arrays that apply the same rules
// (wrapping, NaN-ignoring Min/Max, guarded integer division, ordered Clamp bounds, turns for Sin). One stage
// context per case is built outside the timed loop; the kernel sees one-channel stream data.

#include "tarnel/src/std/kernels.h"

#include "tarnel/src/run/context.h"
#include "tarnel/src/run/io/data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h>
#include <random>
#include <vector>

namespace std_kernels_bench
{

using tarnel::data_type::primitive_type_of;
using tarnel::run::ProcessorCtx;
using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;
using tarnel::run::io::ElementSlice;
using tarnel::run::io::ElementSliceMut;
using tarnel::run::io::StreamDataShape;

using Kernel = void (*)(ProcessorCtx&) noexcept;

// The seed is passed in, so the baseline and the kernel of a pair see identical data at each size.
// For integers the cast cuts towards zero, so draws between −1 and 1 become 0, and 0 does turn up
// among the divisors.
template <class T> std::vector<T> random_values(std::size_t n, unsigned seed, double lo, double hi)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> draw(lo, hi);
    std::vector<T> values(n);
    for (T& v : values)
        v = static_cast<T>(draw(random));
    return values;
}

// A stage of `inputs` streams into one stream output, all of `frames` frames.
template <class T> struct Bench
{
    Bench(std::size_t frames, std::size_t inputs, double lo, double hi) : out(frames)
    {
        // The seed is the input's position plus one, which gives each input stream its own values.
        for (std::size_t k = 0; k < inputs; ++k)
            data.push_back(random_values<T>(frames, static_cast<unsigned>(k + 1), lo, hi));
        // The views point into the vectors in `data`, so those vectors must not be resized from
        // here on.
        for (const auto& values : data)
            views.push_back(DataRef::stream(ElementSlice(primitive_type_of<T>, values.data(), frames),
                                            StreamDataShape::interleaved(1, frames)));
        outputs.push_back(DataMut::stream(ElementSliceMut(primitive_type_of<T>, out.data(), frames),
                                          StreamDataShape::interleaved(1, frames)));
        // The context is filled from `views` and `outputs` as they stand now. A derived bench that
        // adds inputs afterwards has to set `ctx.inputs` again.
        ctx = {views, 0, frames, outputs, 0, frames};
    }

    void run(benchmark::State& state, Kernel kernel)
    {
        for (auto _ : state)
        {
            kernel(ctx);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        // Items are counted by the length of `out`. That also suits a bench whose kernel writes
        // elsewhere, as long as it writes one value per frame.
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
    }

    // The plain loop: body(i) writes out[i].
    template <class Body> void run_baseline(benchmark::State& state, Body body)
    {
        // Keeping the length in a local lets the compiler see that the writes made by the body
        // cannot change the loop bound.
        std::size_t n = out.size();
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < n; ++i)
                body(i);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    }

    std::vector<std::vector<T>> data;
    std::vector<T> out;
    std::vector<DataRef> views;
    std::vector<DataMut> outputs;
    ProcessorCtx ctx;
};

std::size_t frames_of(const benchmark::State& state)
{
    return static_cast<std::size_t>(state.range(0));
}

void BM_Add2_baseline(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    const float* x = b.data[0].data();
    const float* y = b.data[1].data();
    float* o = b.out.data();
    // The pointers are captured by value, so the body works on plain arrays and does not go back
    // through the bench object for each element.
    b.run_baseline(state, [=](std::size_t i) { o[i] = x[i] + y[i]; });
}
void BM_Add2(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    b.run(state, tarnel::standard::Add::process);
}

void BM_Add8_baseline(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 8, -1, 1);
    const float* in[8];
    for (std::size_t k = 0; k < 8; ++k)
        in[k] = b.data[k].data();
    float* o = b.out.data();
    // Captured by reference, so the body uses the one pointer table declared above. The body runs
    // only inside this call, while that table is alive.
    b.run_baseline(state,
                   [&](std::size_t i)
                   {
                       // The sum starts from the first input and adds the others from left to
                       // right. Float addition depends on order, so another grouping could round
                       // differently.
                       float sum = in[0][i];
                       for (std::size_t k = 1; k < 8; ++k)
                           sum += in[k][i];
                       o[i] = sum;
                   });
}
void BM_Add8(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 8, -1, 1);
    b.run(state, tarnel::standard::Add::process);
}

void BM_Mul_baseline(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    const float* x = b.data[0].data();
    const float* y = b.data[1].data();
    float* o = b.out.data();
    b.run_baseline(state, [=](std::size_t i) { o[i] = x[i] * y[i]; });
}
void BM_Mul(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    b.run(state, tarnel::standard::Mul::process);
}

// NaN-ignoring: a NaN on either side yields the other.
void BM_Min_baseline(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    const float* x = b.data[0].data();
    const float* y = b.data[1].data();
    float* o = b.out.data();
    b.run_baseline(state,
                   [=](std::size_t i)
                   {
                       // A value differs from itself only when it is NaN. With r = NaN and v = 0.5
                       // the result is 0.5, and with both NaN it is r, so still NaN. The random
                       // inputs hold no NaN, so the tests are paid for but do not fire.
                       float r = x[i], v = y[i];
                       o[i] = v != v ? r : (r != r ? v : (r < v ? r : v));
                   });
}
void BM_Min(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    b.run(state, tarnel::standard::Min::process);
}

void BM_Max_baseline(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    const float* x = b.data[0].data();
    const float* y = b.data[1].data();
    float* o = b.out.data();
    b.run_baseline(state,
                   [=](std::size_t i)
                   {
                       // The same NaN tests as for the minimum, with only the final comparison
                       // turned round.
                       float r = x[i], v = y[i];
                       o[i] = v != v ? r : (r != r ? v : (r > v ? r : v));
                   });
}
void BM_Max(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 2, -1, 1);
    b.run(state, tarnel::standard::Max::process);
}

// Division by 0 gives 0, by −1 the wrapped negation; no trapping division runs.
void BM_DivI32_baseline(benchmark::State& state)
{
    Bench<std::int32_t> b(frames_of(state), 2, -1000, 1000);
    const std::int32_t* x = b.data[0].data();
    const std::int32_t* y = b.data[1].data();
    std::int32_t* o = b.out.data();
    b.run_baseline(state,
                   [=](std::size_t i)
                   {
                       std::int32_t d = y[i];
                       // The divisors 0 and −1 are swapped for 1 before dividing, so the division
                       // is defined for every input, even the smallest integer over −1. The
                       // quotient is then discarded for those two. For 7 / −1, q is 7 but the
                       // result is n = −7.
                       std::int32_t q = x[i] / ((d == 0 || d == -1) ? 1 : d);
                       // Negating through unsigned wraps instead of overflowing: the smallest
                       // 32-bit integer comes out as itself.
                       std::int32_t n = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(x[i]));
                       o[i] = d == 0 ? 0 : (d == -1 ? n : q);
                   });
}
void BM_DivI32(benchmark::State& state)
{
    Bench<std::int32_t> b(frames_of(state), 2, -1000, 1000);
    b.run(state, tarnel::standard::Div::process);
}

// A stream clamped to one pair of single-valued bounds, ordered once per block, NaN bounds bounding nothing.
struct ClampBench : Bench<float>
{
    explicit ClampBench(std::size_t frames) : Bench<float>(frames, 1, -2, 2)
    {
        // The two bound views point at this object's own `lo` and `hi`, so the object must stay
        // where it is while the context is in use.
        views.push_back(DataRef::uniform(ElementSlice::of<float>(std::span<const float>(&lo, 1))));
        views.push_back(DataRef::uniform(ElementSlice::of<float>(std::span<const float>(&hi, 1))));
        // The base constructor set the inputs when there was only the stream. Setting them again
        // makes the context cover all three views, in the order value, low, high.
        ctx.inputs = views;
    }
    float lo = -1.0f;
    float hi = 1.0f;
};

void BM_Clamp_baseline(benchmark::State& state)
{
    ClampBench b(frames_of(state));
    const float* x = b.data[0].data();
    float* o = b.out.data();
    // The bounds are put in order once, before the timed loop. With −1 and 1 they stay as they
    // are; 1 and −1 would be exchanged.
    float lo = b.lo <= b.hi ? b.lo : b.hi;
    float hi = b.lo <= b.hi ? b.hi : b.lo;
    b.run_baseline(state,
                   [=](std::size_t i)
                   {
                       // The value is raised to the low bound first and then held to the high one.
                       // With bounds −1 and 1, an input of −1.5 gives −1 and 1.7 gives 1.
                       float raised = lo != lo ? x[i] : (x[i] > lo ? x[i] : lo);
                       o[i] = hi != hi ? raised : (raised < hi ? raised : hi);
                   });
}
void BM_Clamp(benchmark::State& state)
{
    ClampBench b(frames_of(state));
    b.run(state, tarnel::standard::Clamp::process);
}

void BM_Sin_baseline(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 1, -1, 1);
    const float* x = b.data[0].data();
    float* o = b.out.data();
    // The input counts whole turns, so it is scaled to radians first: 0.25 becomes about 1.5708
    // and its sine about 1.
    b.run_baseline(state, [=](std::size_t i) { o[i] = ::sinf(x[i] * 6.2831855f); });
}
void BM_Sin(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 1, -1, 1);
    b.run(state, tarnel::standard::Sin::process);
}

void BM_Exp_baseline(benchmark::State& state)
{
    // Over this range the results run from about 0.000045 to about 22026, so no value overflows or
    // becomes subnormal in a float.
    Bench<float> b(frames_of(state), 1, -10, 10);
    const float* x = b.data[0].data();
    float* o = b.out.data();
    b.run_baseline(state, [=](std::size_t i) { o[i] = ::expf(x[i]); });
}
void BM_Exp(benchmark::State& state)
{
    Bench<float> b(frames_of(state), 1, -10, 10);
    b.run(state, tarnel::standard::Exp::process);
}

// Comparisons write one Bool byte per value.
struct CompareBench : Bench<float>
{
    CompareBench(std::size_t frames, std::size_t inputs) : Bench<float>(frames, inputs, -1, 1), flags(frames)
    {
        // Equal values appear often enough that Equal is not trivially all false.
        for (std::size_t i = 0; i < frames; i += 3)
            for (auto& values : data)
                values[i] = 0.5f;
        // The float output set up by the base is replaced in place by a bool view of `flags`. The
        // output list keeps its length and storage, so the context is not set again. `out` stays
        // unused by the comparison and serves only for its length, which equals that of `flags`.
        outputs[0] =
            DataMut::stream(ElementSliceMut(tarnel::data_type::PrimitiveType::bool_, flags.data(), frames),
                            StreamDataShape::interleaved(1, frames));
    }

    // Untimed: whether the kernel writes the flags the plain loop's body writes, byte for byte.
    template <class Body> bool kernel_matches(Kernel kernel, Body body)
    {
        // The plain body runs first and its flags are copied, since the kernel writes to the same
        // storage afterwards.
        for (std::size_t i = 0; i < flags.size(); ++i)
            body(i);
        const std::vector<std::uint8_t> expected = flags;
        // The value 2 is neither true nor false, so a byte the kernel fails to write shows up as a
        // mismatch.
        std::fill(flags.begin(), flags.end(), std::uint8_t{2});
        kernel(ctx);
        return flags == expected;
    }

    // The counterpart of `run_baseline` for bodies that write to `flags` instead of `out`.
    template <class Body> void run_flags(benchmark::State& state, Body body)
    {
        std::size_t n = flags.size();
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < n; ++i)
                body(i);
            benchmark::DoNotOptimize(flags.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    }

    // Bytes rather than `std::vector<bool>`, which packs its values into bits and has no array of
    // bools for a view to point at.
    std::vector<std::uint8_t> flags; // bool storage, one byte per value
};

// The returned body holds raw pointers into the bench, so the bench has to outlive it and keep its
// vectors at the same size.
auto less_than(CompareBench& b)
{
    const float* x = b.data[0].data();
    const float* y = b.data[1].data();
    bool* o = reinterpret_cast<bool*>(b.flags.data());
    return [=](std::size_t i) { o[i] = x[i] < y[i]; };
}
void BM_LessThan_baseline(benchmark::State& state)
{
    CompareBench b(frames_of(state), 2);
    b.run_flags(state, less_than(b));
}
void BM_LessThan(benchmark::State& state)
{
    CompareBench b(frames_of(state), 2);
    // The check comes before the timed loop. After a mismatch is reported, the loop in `run` does
    // no iterations, so no time is given for a wrong result.
    if (!b.kernel_matches(tarnel::standard::LessThan::process, less_than(b)))
        state.SkipWithError("the kernel and the plain loop disagree");
    b.run(state, tarnel::standard::LessThan::process);
}

// Three inputs: input 0 against each later one, combined with AND.
auto equal3(CompareBench& b)
{
    const float* x = b.data[0].data();
    const float* y = b.data[1].data();
    const float* z = b.data[2].data();
    bool* o = reinterpret_cast<bool*>(b.flags.data());
    // The third input matters only where the first two are equal. The shared 0.5 at every third
    // index makes all three agree there, so both outcomes occur.
    return [=](std::size_t i) { o[i] = x[i] == y[i] && x[i] == z[i]; };
}
void BM_Equal3_baseline(benchmark::State& state)
{
    CompareBench b(frames_of(state), 3);
    b.run_flags(state, equal3(b));
}
void BM_Equal3(benchmark::State& state)
{
    CompareBench b(frames_of(state), 3);
    if (!b.kernel_matches(tarnel::standard::Equal::process, equal3(b)))
        state.SkipWithError("the kernel and the plain loop disagree");
    b.run(state, tarnel::standard::Equal::process);
}

// One level per channel into a uniform output; a mono stream of `frames` frames.
struct LevelBench : Bench<float>
{
    explicit LevelBench(std::size_t frames) : Bench<float>(frames, 1, -1, 1)
    {
        // The stream output gives way to a single float, this object's `level`. The context keeps
        // the frame range set by the base, so the whole input stream is still measured.
        outputs[0] = DataMut::uniform(ElementSliceMut(primitive_type_of<float>, &level, 1));
    }

    // Untimed: whether the kernel writes the plain loop's level, bit for bit.
    bool kernel_matches(Kernel kernel, float expected)
    {
        // Neither a root mean square nor a peak can be negative, so −1 cannot pass for a result if
        // the kernel writes nothing.
        level = -1.0f;
        kernel(ctx);
        // Comparing bytes is stricter than `==`: it tells 0 from −0, and accepts a NaN only with
        // the same bits.
        return std::memcmp(&level, &expected, sizeof level) == 0;
    }

    float level = 0.0f;
};

// The sum of squares runs in frame order, one dependent add after another, so both sides are bound by the
// latency of the add rather than by throughput.
float rms_of(const float* x, std::size_t n)
{
    // For the samples 3 and 4 the sum is 25, the mean 12.5 and the level about 3.536. Adding in
    // another order could round differently and fail the bitwise check. The length must not be 0,
    // as 0 / 0 would give NaN.
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        sum += x[i] * x[i];
    return ::sqrtf(sum / static_cast<float>(n));
}
void BM_RmsFrameOrderSum_baseline(benchmark::State& state)
{
    LevelBench b(frames_of(state));
    const float* x = b.data[0].data();
    std::size_t n = frames_of(state);
    for (auto _ : state)
    {
        b.level = rms_of(x, n);
        benchmark::DoNotOptimize(b.level);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
void BM_RmsFrameOrderSum(benchmark::State& state)
{
    LevelBench b(frames_of(state));
    if (!b.kernel_matches(tarnel::standard::rms_kernel_f32, rms_of(b.data[0].data(), frames_of(state))))
        state.SkipWithError("the kernel and the plain loop disagree");
    // A loop of its own instead of `run`, because the result to keep alive is `level`, not `out`.
    // Items are still input frames, although one value comes out per run.
    for (auto _ : state)
    {
        tarnel::standard::rms_kernel_f32(b.ctx);
        benchmark::DoNotOptimize(b.level);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames_of(state)));
}

// NaN-skipping largest magnitude.
float peak_of(const float* x, std::size_t n)
{
    // Starting at 0 means an empty or all-NaN stream gives 0.
    float level = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        float magnitude = std::fabs(x[i]);
        // A comparison with NaN is false, so a NaN sample leaves the level as it was. The samples
        // −0.75, NaN and 0.5 give 0.75.
        level = magnitude > level ? magnitude : level;
    }
    return level;
}
void BM_Peak_baseline(benchmark::State& state)
{
    LevelBench b(frames_of(state));
    const float* x = b.data[0].data();
    std::size_t n = frames_of(state);
    for (auto _ : state)
    {
        b.level = peak_of(x, n);
        benchmark::DoNotOptimize(b.level);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
void BM_Peak(benchmark::State& state)
{
    LevelBench b(frames_of(state));
    // The expected peak is computed from the same stream the kernel reads, before timing starts.
    if (!b.kernel_matches(tarnel::standard::peak_kernel_f32, peak_of(b.data[0].data(), frames_of(state))))
        state.SkipWithError("the kernel and the plain loop disagree");
    for (auto _ : state)
    {
        tarnel::standard::peak_kernel_f32(b.ctx);
        benchmark::DoNotOptimize(b.level);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames_of(state)));
}

// The macro begins with an arrow, so it can only follow a `BENCHMARK(...)` expression directly.
// Both halves of a pair use it and therefore run at the same four block sizes.
#define TARNEL_BLOCKS ->Arg(32)->Arg(128)->Arg(512)->Arg(2048)
BENCHMARK(BM_Add2_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Add2) TARNEL_BLOCKS;
BENCHMARK(BM_Add8_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Add8) TARNEL_BLOCKS;
BENCHMARK(BM_Mul_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Mul) TARNEL_BLOCKS;
BENCHMARK(BM_Min_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Min) TARNEL_BLOCKS;
BENCHMARK(BM_Max_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Max) TARNEL_BLOCKS;
BENCHMARK(BM_DivI32_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_DivI32) TARNEL_BLOCKS;
BENCHMARK(BM_Clamp_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Clamp) TARNEL_BLOCKS;
BENCHMARK(BM_Sin_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Sin) TARNEL_BLOCKS;
BENCHMARK(BM_Exp_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Exp) TARNEL_BLOCKS;
BENCHMARK(BM_LessThan_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_LessThan) TARNEL_BLOCKS;
BENCHMARK(BM_Equal3_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Equal3) TARNEL_BLOCKS;
BENCHMARK(BM_RmsFrameOrderSum_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_RmsFrameOrderSum) TARNEL_BLOCKS;
BENCHMARK(BM_Peak_baseline) TARNEL_BLOCKS;
BENCHMARK(BM_Peak) TARNEL_BLOCKS;

} // namespace std_kernels_bench
