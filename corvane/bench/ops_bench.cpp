// Per-sample cost of the Pan and DbToAmp processors, run through Processor::process as the run machine calls
// them, against plain loops of the same arithmetic on raw arrays; constant (uniform) and dense (per-frame)
// parameters. Single-threaded.

#include "corvane/src/ops/kinds.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace ops_bench
{

namespace io = tarnel::run::io;
namespace ops = tarnel::ops;
using tarnel::run::Processor;

// Each case comes as a pair: a _baseline function that does the arithmetic in its own loop, and a
// partner without the suffix that gives the same data to a Processor. The partners wrap their
// vectors as views with stream, stream_mut and uniform, build the Processor with processor_of and
// leave the timing to run_stage, so setup stays outside the measured loop. The vectors belong to
// the benchmark function and must outlive the run. The fixed seed gives both halves of a pair
// identical input; it also means that two calls with equal arguments return equal data.
std::vector<float> noise(std::size_t n, float low, float high)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(low, high);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = dist(rng);
    return samples;
}

// The engine kinds are installed before op.processor is asked for an implementation. Several
// benchmarks come through here in one program, so the install has to tolerate being repeated. Both
// contexts are gone when this returns, so the Processor must not depend on them afterwards.
Processor processor_of(const ops::Operator& op)
{
    corvane::ops::install_engine_kinds();
    tarnel::run::EngineContext engine{4096, 48000.0f};
    return op.processor(tarnel::run::BuildContext{engine});
}

// The frame count is derived from the length: 1024 values with 2 channels make 512 frames. The
// division drops a remainder, so the length should be a multiple of channels.
io::DataRef stream(const std::vector<float>& values, std::uint16_t channels)
{
    return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(values)),
                               io::StreamDataShape::interleaved(channels, values.size() / channels));
}

io::DataMut stream_mut(std::vector<float>& values, std::uint16_t channels)
{
    return io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(values)),
                               io::StreamDataShape::interleaved(channels, values.size() / channels));
}

// Takes no shape, unlike stream: the one value stands for the whole run, however many frames it
// has.
io::DataRef uniform(const std::vector<float>& value)
{
    return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(value)));
}

// One stage's run of `processor` over [0, frames) of the views, repeated for the benchmark.
void run_stage(benchmark::State& state, const Processor& processor, std::vector<io::DataRef> inputs,
               std::vector<io::DataMut> outputs, std::vector<float>& out)
{
    // The same argument sized the caller's vectors, so the range [0, frames) covers the views
    // exactly.
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    // Built once and reused, so an iteration pays for process and not for assembling the views.
    tarnel::run::ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
    for (auto _ : state)
    {
        // The null is the stage state: these stages are run without one, so nothing is carried
        // between iterations through it.
        benchmark::DoNotOptimize(processor.process(ctx, nullptr, context));
        benchmark::DoNotOptimize(out.data());
        // Forces the writes to out to count as observed; without it the compiler could drop stores
        // that the next iteration overwrites.
        benchmark::ClobberMemory();
    }
    // Items are frames, not channel values: a stereo run of 512 frames counts 512 per iteration,
    // although it writes 1024 floats. The baselines count the same way, which keeps the rates
    // comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct Gains
{
    float left, right;
};

Gains gains_of(float pan)
{
    // Maps pan -1..1 to an angle of 0..π/2, so the squares of the two gains sum to 1. Pan 0 gives
    // π/4 and about 0.707 on both sides; 0.3 gives about 1.021 rad, so left is about 0.52 and
    // right about 0.85. The inner fmax turns a NaN into -1, which is hard left.
    float angle = (std::fmin(std::fmax(pan, -1.0f), 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    return {std::cos(angle), std::sin(angle)};
}

void BM_pan_mono_constant_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    std::vector<float> out(2 * frames);
    float pan = 0.3f;
    for (auto _ : state)
    {
        // Makes the compiler treat pan as possibly changed, so the gains are worked out once per
        // iteration, as for a new block, rather than once for the whole benchmark.
        benchmark::DoNotOptimize(pan);
        Gains g = gains_of(pan);
        for (std::size_t f = 0; f < frames; ++f)
        {
            out[2 * f] = in[f] * g.left;
            out[2 * f + 1] = in[f] * g.right;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_pan_mono_constant(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    const std::vector<float> pan{0.3f};
    std::vector<float> out(2 * frames);
    // The flag passed to Pan goes with the channel count of the input: false with the 1-channel
    // stream here, true with the 2-channel one in the stereo case. The output has 2 channels in
    // both.
    run_stage(state, processor_of(ops::Operator(ops::Pan{false})), {stream(in, 1), uniform(pan)},
              {stream_mut(out, 2)}, out);
}

void BM_pan_stereo_constant_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(2 * frames, -1.0f, 1.0f);
    std::vector<float> out(2 * frames);
    float pan = 0.3f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pan);
        Gains g = gains_of(pan);
        for (std::size_t f = 0; f < frames; ++f)
        {
            // Each side is scaled by its own gain and nothing crosses over, so panning a stereo
            // signal here acts as a balance control.
            out[2 * f] = in[2 * f] * g.left;
            out[2 * f + 1] = in[2 * f + 1] * g.right;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_pan_stereo_constant(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(2 * frames, -1.0f, 1.0f);
    const std::vector<float> pan{0.3f};
    std::vector<float> out(2 * frames);
    run_stage(state, processor_of(ops::Operator(ops::Pan{true})), {stream(in, 2), uniform(pan)},
              {stream_mut(out, 2)}, out);
}

void BM_pan_mono_dense_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    // Same length, range and seed as in, so pan[f] equals in[f]; what matters for the cost is that
    // it changes from frame to frame.
    const std::vector<float> pan = noise(frames, -1.0f, 1.0f);
    std::vector<float> out(2 * frames);
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < frames; ++f)
        {
            // The clamp, cosine and sine now run per frame, which is the main difference in work
            // from the constant case.
            Gains g = gains_of(pan[f]);
            out[2 * f] = in[f] * g.left;
            out[2 * f + 1] = in[f] * g.right;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_pan_mono_dense(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -1.0f, 1.0f);
    const std::vector<float> pan = noise(frames, -1.0f, 1.0f);
    std::vector<float> out(2 * frames);
    run_stage(state, processor_of(ops::Operator(ops::Pan{false})), {stream(in, 1), stream(pan, 1)},
              {stream_mut(out, 2)}, out);
}

void BM_db_to_amp_constant_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::vector<float> out(frames);
    float decibels = -12.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(decibels);
        // 20 dB is a factor of ten in amplitude, so -12 dB gives 10^-0.6, about 0.251. One pow
        // serves the whole block and the loop is then a plain fill.
        float amplitude = std::pow(10.0f, decibels / 20.0f);
        for (std::size_t f = 0; f < frames; ++f)
            out[f] = amplitude;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_db_to_amp_constant(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> decibels{-12.0f};
    std::vector<float> out(frames);
    // The input is uniform but the output is a full stream, so the result still has to fill all
    // the frames, as in the baseline.
    run_stage(state, processor_of(ops::Operator(ops::DbToAmp{})), {uniform(decibels)}, {stream_mut(out, 1)},
              out);
}

void BM_db_to_amp_dense_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    // Decibels from -60 to 12 give amplitudes from 0.001 to about 3.98, and each frame needs its
    // own pow.
    const std::vector<float> in = noise(frames, -60.0f, 12.0f);
    std::vector<float> out(frames);
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < frames; ++f)
            out[f] = std::pow(10.0f, in[f] / 20.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_db_to_amp_dense(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(frames, -60.0f, 12.0f);
    std::vector<float> out(frames);
    run_stage(state, processor_of(ops::Operator(ops::DbToAmp{})), {stream(in, 1)}, {stream_mut(out, 1)}, out);
}

// The Arg values are frames per iteration, read back through state.range(0). The largest, 4096,
// equals the first value given to EngineContext, so change the two together. Each baseline is
// registered just before its partner, which puts the two next to each other in the report.
BENCHMARK(BM_pan_mono_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_pan_mono_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_pan_stereo_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_pan_stereo_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_pan_mono_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_pan_mono_dense)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_db_to_amp_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_db_to_amp_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_db_to_amp_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_db_to_amp_dense)->Arg(64)->Arg(512)->Arg(4096);

} // namespace ops_bench
