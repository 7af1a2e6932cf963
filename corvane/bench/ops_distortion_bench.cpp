// Per-sample cost of the Distortion (per curve) and Bitcrusher processors, run through Processor::process
// as the run machine calls them, against plain loops of the same arithmetic on raw arrays; constant
// (uniform) and dense (per-frame) parameters, mono. Single-threaded.

#include "corvane/src/ops/bitcrusher.h"
#include "corvane/src/ops/distortion.h"
#include "corvane/src/ops/kinds.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace ops_distortion_bench
{

namespace io = tarnel::run::io;
namespace ops = tarnel::ops;
using corvane::ops::DistortionCurve;
using tarnel::run::Processor;

// Times two effects twice over, once through a built processor and once as a plain loop, so the
// gap between paired results shows what the processor layer costs. Both halves of a pair draw
// samples and parameters from the same seeds, so they work on equal numbers. A subject wraps its
// vectors in views, builds the processor and hands both to a shared timing loop, while a baseline
// keeps its state in local variables. State is created before timing starts and carries over from
// one iteration to the next, as it would over consecutive blocks.
constexpr float rate = 48000.0f;

// The fixed seed makes the result repeatable, which is what lets a baseline and its subject read
// identical data from separate calls. Audio input uses the default seed 1; parameter tracks pass
// other seeds so that they are not scaled copies of the input.
std::vector<float> noise(std::size_t n, float low, float high, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(low, high);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = values(random);
    return samples;
}

// The engine kinds are installed before the operator is asked for its processor, and again on each
// call, since any benchmark may be the first to run. The 4096 given to the engine equals the
// largest frame count registered below.
Processor processor_of(const ops::Operator& op)
{
    corvane::ops::install_engine_kinds();
    tarnel::run::EngineContext engine{4096, rate};
    return op.processor(tarnel::run::BuildContext{engine});
}

// The view is built from a span, which owns nothing, so the caller keeps the vector alive and does
// not resize it while the view is in use.
io::DataRef stream(const std::vector<float>& values)
{
    return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(values)),
                               io::StreamDataShape::interleaved(1, values.size()));
}

io::DataMut stream_mut(std::vector<float>& values)
{
    return io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(values)),
                               io::StreamDataShape::interleaved(1, values.size()));
}

// Takes a vector rather than a float so that the single value has a named owner that outlives the
// view.
io::DataRef uniform(const std::vector<float>& value)
{
    return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(value)));
}

// One stage's run of `processor` with its own state over [0, frames) of the views, repeated.
void run_stage(benchmark::State& state, const Processor& processor, std::vector<io::DataRef> inputs,
               std::vector<float>& out)
{
    // The views were sized by the caller from this same argument, so the range in ctx covers them
    // exactly.
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::vector<io::DataMut> outputs{stream_mut(out)};
    // Created once, outside the timed loop: filter memory continues from block to block, and the
    // allocation is not measured.
    std::unique_ptr<tarnel::run::ProcessorState> stage_state =
        tarnel::run::ProcessorState::new_state(processor);
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    tarnel::run::ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
    for (auto _ : state)
    {
        // Consuming the result keeps the call from being dropped; the clobber below makes the
        // compiler treat the samples as read, so their stores stay too.
        benchmark::DoNotOptimize(processor.process(ctx, stage_state.get(), context));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The distortion's arithmetic on raw arrays: drive, both anti-aliased curves, DC blocker, gain and mix.
struct Memory
{
    // The two values move as a pair: antiderivative is the curve's integral evaluated at last.
    double last = 0, antiderivative = 0;
};

// Returns the curve's mean over the interval from the previous input to v, which softens aliasing.
// For a curve f(x) = x with integral x*x/2, going from 0.2 to 0.6 gives (0.18 - 0.02) / 0.4 = 0.4,
// the midpoint.
template <class Curve> double adaa(Memory& m, double v)
{
    // Leaves the memory untouched, so one infinite or NaN sample does not spoil the quotient of
    // the next finite one.
    if (!std::isfinite(v))
        return Curve::f(v);
    double antiderivative = Curve::antiderivative(v);
    // When neighbouring inputs nearly coincide the quotient approaches 0/0, so the curve is
    // evaluated at the midpoint instead. A constant bias takes that branch on each frame after the
    // first. Halving before adding keeps the sum of two huge values from overflowing.
    double difference = v - m.last;
    double y = std::abs(difference) < 1e-6 ? Curve::f(0.5 * v + 0.5 * m.last)
                                           : (antiderivative - m.antiderivative) / difference;
    m = {v, antiderivative};
    return y;
}

// Holds what must survive between blocks: separate curve memories for the biased signal and for
// the bias alone, and the DC blocker's previous input and output.
struct Baseline
{
    Memory shaped, bias;
    double x1 = 0, y1 = 0;
    // A 10 Hz corner at 48000 Hz: exp(-0.001309) is about 0.99869.
    double pole = std::exp(-2.0 * std::numbers::pi * (10.0 / static_cast<double>(rate)));
};

template <class Curve>
void distort(Baseline& b, const float* in, float* out, std::size_t frames, const float* drive,
             const float* bias, const float* output, const float* mix, std::size_t step)
{
    // Scales the DC blocker to unit gain at the highest frequency, where its difference term
    // doubles the signal and its feedback divides by 1 + pole.
    double gain = (1.0 + b.pole) / 2.0;
    for (std::size_t f = 0; f < frames; ++f)
    {
        // A step of 0 rereads entry 0 for each frame, so one loop serves both single values and
        // per-frame tracks.
        std::size_t p = f * step;
        double bias_f = static_cast<double>(bias[p]);
        // Subtracting the shaped bias removes the offset it adds: with silent input from the
        // start, both calls see the same values and history, so y is 0. Each call needs its own
        // memory for this to hold.
        double y = adaa<Curve>(b.shaped, static_cast<double>(in[f] * drive[p]) + bias_f) -
                   adaa<Curve>(b.bias, bias_f);
        double w = y;
        // A non-finite y passes straight through and stays out of x1 and y1; once inside the
        // feedback it would never decay.
        if (std::isfinite(y))
        {
            w = gain * y - gain * b.x1 + b.pole * b.y1;
            b.x1 = y;
            b.y1 = w;
        }
        // The dry part is the input before drive, and the output gain acts on the wet part alone.
        out[f] = in[f] * (1.0f - mix[p]) + (output[p] * static_cast<float>(w)) * mix[p];
    }
}

// Parameters: drive, bias, output gain, mix, each one value or one per frame.
void distortion_baseline(benchmark::State& state, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    auto curve = static_cast<DistortionCurve>(state.range(1));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    std::vector<std::vector<float>> parameters =
        dense ? std::vector<std::vector<float>>{noise(frames, 1.0f, 4.0f, 2), noise(frames, -0.2f, 0.2f, 3),
                                                noise(frames, 0.5f, 1.0f, 4), noise(frames, 0.0f, 1.0f, 5)}
              : std::vector<std::vector<float>>{{2.0f}, {0.1f}, {0.8f}, {0.7f}};
    // Has to agree with the vector sizes above: a step of 1 over the one-element vectors would
    // read past their end.
    std::size_t step = dense ? 1 : 0;
    std::vector<float> out(frames);
    Baseline baseline;
    for (auto _ : state)
    {
        // The curve is resolved once per block and reaches the lambda as a type, so the per-sample
        // loop is instantiated for that curve and has no branch on it.
        corvane::ops::with_curve(curve,
                                 [&](auto c)
                                 {
                                     distort<decltype(c)>(baseline, in.data(), out.data(), frames,
                                                          parameters[0].data(), parameters[1].data(),
                                                          parameters[2].data(), parameters[3].data(), step);
                                 });
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void distortion_subject(benchmark::State& state, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    // The curve code travels as a float input, and stays uniform even when the other parameters
    // are dense.
    const std::vector<float> code{static_cast<float>(state.range(1))};
    std::vector<std::vector<float>> parameters =
        dense ? std::vector<std::vector<float>>{noise(frames, 1.0f, 4.0f, 2), noise(frames, -0.2f, 0.2f, 3),
                                                noise(frames, 0.5f, 1.0f, 4), noise(frames, 0.0f, 1.0f, 5)}
              : std::vector<std::vector<float>>{{2.0f}, {0.1f}, {0.8f}, {0.7f}};
    // Order matters, since inputs are told apart by position: signal, drive, bias, output gain,
    // mix, then the curve code.
    std::vector<io::DataRef> inputs{stream(in)};
    for (const std::vector<float>& values : parameters)
        inputs.push_back(dense ? stream(values) : uniform(values));
    inputs.push_back(uniform(code));
    std::vector<float> out(frames);
    run_stage(state, processor_of(ops::Operator(ops::Distortion{false})), inputs, out);
}

void BM_distortion_constant_baseline(benchmark::State& state)
{
    distortion_baseline(state, false);
}
void BM_distortion_constant(benchmark::State& state)
{
    distortion_subject(state, false);
}
void BM_distortion_dense_baseline(benchmark::State& state)
{
    distortion_baseline(state, true);
}
void BM_distortion_dense(benchmark::State& state)
{
    distortion_subject(state, true);
}

// The bitcrusher's arithmetic on raw arrays: bits, rate and mix one value or one per frame.
void bitcrusher_baseline(benchmark::State& state, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    const std::vector<float> bits = dense ? noise(frames, 4.0f, 12.0f, 2) : std::vector<float>{8.0f};
    const std::vector<float> rates =
        dense ? noise(frames, 4000.0f, 20000.0f, 3) : std::vector<float>{11025.0f};
    const std::vector<float> mix = dense ? noise(frames, 0.0f, 1.0f, 4) : std::vector<float>{0.7f};
    std::vector<float> out(frames);
    // An infinite phase forces the first frame to capture a sample, whatever the ratio.
    double phase = INFINITY;
    float held = 0.0f;
    const double engine_rate = rate;
    // One frame with its ratio, step and mix; a constant block takes them once, as a hand-written loop would.
    auto frame = [&](std::size_t f, double ratio, float quantum, float m)
    {
        // The phase gains rate / engine rate per frame and a new sample is taken when it reaches
        // 1. At 11025 Hz the ratio is 0.2296875, so after frame 0 the next captures fall on frame
        // 5 (1.1484) and frame 9 (1.0672).
        double s = phase + ratio;
        if (s >= 1.0)
        {
            held = in[f];
            // Keeps the fraction so that the average capture rate stays exact. Infinity minus
            // infinity would be NaN, hence the reset to 0.
            phase = std::isinf(s) ? 0.0 : s - std::trunc(s);
        }
        else
            phase = s;
        // Rounds the magnitude and then restores the sign, so both polarities quantise alike. With
        // 8 bits the quantum is 1/128, and -0.3 becomes 38/128 = 0.296875, then -0.296875.
        float r = std::rint(std::abs(held) / quantum) * quantum;
        float q = std::isfinite(r) ? std::copysign(r, held) : held;
        out[f] = in[f] * (1.0f - m) + q * m;
    };
    for (auto _ : state)
    {
        if (dense)
            for (std::size_t f = 0; f < frames; ++f)
                frame(f, std::fmax(static_cast<double>(rates[f]) / engine_rate, 0.0),
                      std::exp2(1.0f - bits[f]), mix[f]);
        else
        {
            // The fmax turns a negative or NaN rate into 0, which keeps holding the current
            // sample.
            double ratio = std::fmax(static_cast<double>(rates[0]) / engine_rate, 0.0);
            float quantum = std::exp2(1.0f - bits[0]);
            for (std::size_t f = 0; f < frames; ++f)
                frame(f, ratio, quantum, mix[0]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void bitcrusher_subject(benchmark::State& state, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    const std::vector<float> bits = dense ? noise(frames, 4.0f, 12.0f, 2) : std::vector<float>{8.0f};
    const std::vector<float> rates =
        dense ? noise(frames, 4000.0f, 20000.0f, 3) : std::vector<float>{11025.0f};
    const std::vector<float> mix = dense ? noise(frames, 0.0f, 1.0f, 4) : std::vector<float>{0.7f};
    std::vector<io::DataRef> inputs{stream(in)};
    // Iterates over pointers because a list of vectors would hold copies, and the views would be
    // left pointing into them after the loop.
    for (const std::vector<float>* values : {&bits, &rates, &mix})
        inputs.push_back(dense ? stream(*values) : uniform(*values));
    std::vector<float> out(frames);
    run_stage(state, processor_of(ops::Operator(ops::Bitcrusher{false})), inputs, out);
}

void BM_bitcrusher_constant_baseline(benchmark::State& state)
{
    bitcrusher_baseline(state, false);
}
void BM_bitcrusher_constant(benchmark::State& state)
{
    bitcrusher_subject(state, false);
}
void BM_bitcrusher_dense_baseline(benchmark::State& state)
{
    bitcrusher_baseline(state, true);
}
void BM_bitcrusher_dense(benchmark::State& state)
{
    bitcrusher_subject(state, true);
}

// Arguments: frames, then (distortion) the curve code.
BENCHMARK(BM_distortion_constant_baseline)->ArgsProduct({{64, 512, 4096}, {0, 1, 2, 3, 4, 5}});
// Each registration runs 18 combinations, three block sizes by six curve codes; keep the lists of
// a pair equal so that their results line up.
BENCHMARK(BM_distortion_constant)->ArgsProduct({{64, 512, 4096}, {0, 1, 2, 3, 4, 5}});
BENCHMARK(BM_distortion_dense_baseline)->ArgsProduct({{64, 512, 4096}, {0, 1, 2, 3, 4, 5}});
BENCHMARK(BM_distortion_dense)->ArgsProduct({{64, 512, 4096}, {0, 1, 2, 3, 4, 5}});
BENCHMARK(BM_bitcrusher_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_bitcrusher_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_bitcrusher_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_bitcrusher_dense)->Arg(64)->Arg(512)->Arg(4096);

} // namespace ops_distortion_bench
