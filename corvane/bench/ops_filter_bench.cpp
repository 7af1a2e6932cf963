// Per-sample cost of the Filter and Compressor processors, run through Processor::process as the run machine
// calls them, against plain loops of the same arithmetic on raw interleaved arrays; mono and stereo,
// constant (uniform) and dense (per-frame) parameters. Single-threaded.

#include "corvane/src/ops/compressor.h"
#include "corvane/src/ops/filter.h"
#include "corvane/src/ops/kinds.h"
#include "corvane/src/ops/run_host.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/processor.h"
#include "wobrix/src/core/filter/second_order/state_variable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace ops_filter_bench
{

namespace io = tarnel::run::io;
namespace ops = tarnel::ops;
using tarnel::run::Processor;
using wobrix::core::filter::second_order::FilterMode;
using wobrix::core::filter::second_order::SvfCoefficients;
using wobrix::core::filter::second_order::SvfIntegrators;

// Measures a filter and a compressor through their processors and beside hand-written loops that
// keep equivalent state. Paired runs share seeds, block sizes and constants, and stereo data is
// interleaved. Parameters are either one value for the block or a track that changes in steps,
// which separates the cost of the sample loop from the cost of recomputing coefficients. Subjects
// go through one timing loop that also supplies the host's sample period; baselines keep filter or
// gain state outside their timed loops, so each iteration continues where the previous block
// ended.
constexpr float rate = 48000.0f;

// Repeatable for a given seed, so the baseline and the subject can each generate their own copy of
// the same data.
std::vector<float> noise(std::size_t n, float low, float high, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(low, high);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = dist(rng);
    return samples;
}

// A parameter track that holds each value for 16 frames, as an automation curve does.
std::vector<float> steps(std::size_t n, float low, float high, unsigned seed)
{
    // Rounds up so that a partial last group still has a value: 100 frames need 7 values, and
    // frame 99 reads index 99 / 16 = 6.
    std::vector<float> values = noise((n + 15) / 16, low, high, seed);
    std::vector<float> track(n);
    for (std::size_t f = 0; f < n; ++f)
        track[f] = values[f / 16];
    return track;
}

// Installs the engine kinds before asking for the processor; repeating this per call lets each
// benchmark run on its own or in any order.
Processor processor_of(const ops::Operator& op)
{
    corvane::ops::install_engine_kinds();
    tarnel::run::EngineContext engine{4096, rate};
    return op.processor(tarnel::run::BuildContext{engine});
}

// The frame count is derived from the vector, so its size should be a multiple of channels: 1024
// floats in stereo are 512 frames. The span inside owns nothing, so the vector must outlive the
// view.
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

io::DataRef uniform(const std::vector<float>& value)
{
    return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(value)));
}

// One stage's run of `processor` with its state over [0, frames) of the views, repeated for the benchmark.
void run_stage(benchmark::State& state, const Processor& processor, std::vector<io::DataRef> inputs,
               std::vector<io::DataMut> outputs, std::vector<float>& out)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::unique_ptr<tarnel::run::ProcessorState> stage_state =
        tarnel::run::ProcessorState::new_state(processor);
    // Declared before the context that points to it, so it is destroyed after it. The pointer has
    // to be set before the first process call.
    corvane::ops::RunHost host;
    host.sample_period = 1.0f / rate;
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    context.host = &host;
    tarnel::run::ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(processor.process(ctx, stage_state.get(), context));
        // Passed separately from the output views only so that the sample buffer can be named
        // here.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One item is a frame, not a sample, so a stereo run does twice the sample work per item.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Filter.

struct FilterTracks
{
    std::vector<float> cutoff, resonance, mode;
};

// Cutoff and resonance change together every 16 frames. The mode stays 0 throughout but is still
// supplied as a full track, so the dense path has to read it per frame.
FilterTracks filter_tracks(std::size_t frames)
{
    return {steps(frames, 200.0f, 8000.0f, 2), steps(frames, 0.5f, 4.0f, 3),
            std::vector<float>(frames, 0.0f)};
}

void filter_baseline(benchmark::State& state, std::uint16_t channels, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(channels * frames, -1.0f, 1.0f);
    std::vector<float> out(channels * frames);
    const FilterTracks tracks = filter_tracks(frames);
    SvfCoefficients coefficients;
    // One integrator state per channel, with room for two; the channel count must not exceed that.
    std::array<SvfIntegrators, 2> integrators{};
    float cutoff = 1200.0f, resonance = 2.0f, mode = 0.0f;
    for (auto _ : state)
    {
        // Makes the compiler assume the cutoff may have changed, so the constant case computes its
        // coefficients in each block instead of once before the loop.
        benchmark::DoNotOptimize(cutoff);
        // Goes through the sample period, the form in which run_stage gives the rate to the host,
        // so any rounding of the double reciprocal is included.
        float r = 1.0f / (1.0f / rate);
        if (!dense)
        {
            corvane::ops::FilterSetting s = corvane::ops::condition_filter(cutoff, resonance, mode, r);
            coefficients.set_coefficients(s.mode, s.normalized_cutoff, s.q);
            // With fixed coefficients each channel can be run to the end of the block before the
            // next one starts.
            for (std::uint16_t c = 0; c < channels; ++c)
            {
                // Works on a local copy so that the state need not be written to the array for
                // each sample. The copy back after the loop is what carries the filter into the
                // next block.
                SvfIntegrators local = integrators[c];
                for (std::size_t f = 0; f < frames; ++f)
                    out[f * channels + c] = local.tick(coefficients, in[f * channels + c]);
                integrators[c] = local;
            }
        }
        else
        {
            // Here frames form the outer loop: coefficients change per frame and both channels
            // share them, so they are set once per frame, before any channel ticks.
            for (std::size_t f = 0; f < frames; ++f)
            {
                corvane::ops::FilterSetting s =
                    corvane::ops::condition_filter(tracks.cutoff[f], tracks.resonance[f], tracks.mode[f], r);
                coefficients.set_coefficients(s.mode, s.normalized_cutoff, s.q);
                for (std::uint16_t c = 0; c < channels; ++c)
                    out[f * channels + c] = integrators[c].tick(coefficients, in[f * channels + c]);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void filter_subject(benchmark::State& state, std::uint16_t channels, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(channels * frames, -1.0f, 1.0f);
    std::vector<float> out(channels * frames);
    const FilterTracks tracks = filter_tracks(frames);
    // The same three values as in the baseline, kept in named vectors because the uniform views
    // refer to their storage.
    const std::vector<float> cutoff{1200.0f}, resonance{2.0f}, mode{0.0f};
    // Input order is signal, cutoff, resonance, mode; the dense and the uniform branch must both
    // keep it.
    std::vector<io::DataRef> inputs{stream(in, channels)};
    if (dense)
        inputs.insert(inputs.end(),
                      {stream(tracks.cutoff, 1), stream(tracks.resonance, 1), stream(tracks.mode, 1)});
    else
        inputs.insert(inputs.end(), {uniform(cutoff), uniform(resonance), uniform(mode)});
    run_stage(state, processor_of(ops::Operator(ops::Filter{channels == 2})), inputs,
              {stream_mut(out, channels)}, out);
}

void BM_filter_mono_constant_baseline(benchmark::State& state)
{
    filter_baseline(state, 1, false);
}
void BM_filter_mono_constant(benchmark::State& state)
{
    filter_subject(state, 1, false);
}
void BM_filter_stereo_constant_baseline(benchmark::State& state)
{
    filter_baseline(state, 2, false);
}
void BM_filter_stereo_constant(benchmark::State& state)
{
    filter_subject(state, 2, false);
}
void BM_filter_mono_dense_baseline(benchmark::State& state)
{
    filter_baseline(state, 1, true);
}
void BM_filter_mono_dense(benchmark::State& state)
{
    filter_subject(state, 1, true);
}
void BM_filter_stereo_dense_baseline(benchmark::State& state)
{
    filter_baseline(state, 2, true);
}
void BM_filter_stereo_dense(benchmark::State& state)
{
    filter_subject(state, 2, true);
}

// Compressor.

constexpr std::array<float, 6> compressor_constants{-24.0f, 0.75f, 5.0f, 120.0f, 6.0f, 3.0f};

// The order matches compressor_constants: threshold, ratio amount, attack, release, knee, makeup.
// The attack, release and knee tracks are flat, but a step in any other one still makes apply
// recompute everything.
std::array<std::vector<float>, 6> compressor_tracks(std::size_t frames)
{
    return {steps(frames, -40.0f, -10.0f, 4), steps(frames, 0.3f, 0.9f, 5),
            std::vector<float>(frames, 5.0f), std::vector<float>(frames, 120.0f),
            std::vector<float>(frames, 6.0f), steps(frames, 0.0f, 6.0f, 6)};
}

// The compressor's arithmetic written out over raw arrays: parameters applied when they change, then per
// frame the peak, the curve, the smoothing and the gain.
struct PlainCompressor
{
    // The clamped parameters behind the derived fields below, kept for comparison with the next
    // set.
    std::array<float, 6> applied{};
    // Forces the first apply to compute, even if the clamped values happen to equal the zeros in
    // applied.
    bool set = false;
    // The reduction is in decibels, zero or below, and is the one value here that step carries
    // from frame to frame; the others come from apply.
    float threshold = 0, ratio = 1, knee = 0, makeup = 1, reduction = 0;
    float attack_gain = 0, attack_pole = 0, release_gain = 0, release_pole = 0;

    // Chooses p so that about a tenth of the distance to the target is left after the given time.
    // At 5 ms that is 240 frames, so p = 0.1^(1/240), about 0.9905, and gain is about 0.0095. The
    // two sum to 1, so a steady target is reached without offset.
    static void pole(float ms, float& gain, float& p)
    {
        p = std::pow(0.100000024f, 1.0f / (rate * ms / 1000.0f));
        gain = 1.0f - p;
    }

    void apply(const std::array<float, 6>& raw)
    {
        // Taking fmax first means a NaN parameter becomes its lower bound. The attack and release
        // floors also keep the frame count in pole above zero.
        std::array<float, 6> v{
            std::fmin(std::fmax(raw[0], -60.0f), 0.0f), std::fmin(std::fmax(raw[1], 0.0f), 1.0f),
            std::fmin(std::fmax(raw[2], 0.1f), 200.0f), std::fmin(std::fmax(raw[3], 5.0f), 2000.0f),
            std::fmin(std::fmax(raw[4], 0.0f), 24.0f),  std::fmin(std::fmax(raw[5], -24.0f), 24.0f)};
        // A byte comparison of the clamped values skips the pow calls while nothing changes, which
        // with stepped tracks is 15 frames out of 16. Movement beyond a limit clamps to the same
        // value and also counts as unchanged.
        if (set && std::memcmp(v.data(), applied.data(), sizeof v) == 0)
            return;
        threshold = v[0];
        // Maps an amount in 0 to 1 onto a ratio: 0 gives 1, 0.75 gives 4, and 1 gives infinity by
        // float division, which step turns into a slope of -1.
        ratio = 1.0f / (1.0f - v[1]);
        knee = v[4];
        pole(v[3], release_gain, release_pole);
        pole(v[2], attack_gain, attack_pole);
        makeup = std::pow(10.0f, v[5] / 20.0f);
        applied = v;
        set = true;
    }

    // Turns a peak level into a linear gain and advances the smoothed reduction by one frame, so
    // it must be called exactly once per frame and in order. A level of 0 becomes minus infinity
    // decibels, falls below the knee and asks for no reduction.
    float step(float level)
    {
        float db = 20.0f * std::log10(level);
        float target = 0.0f;
        // The change in gain per decibel above the threshold: a ratio of 4 gives -0.75, and a
        // ratio of 1 gives 0, where the curve is skipped.
        float slope = 1.0f / ratio - 1.0f;
        if (!std::isnan(db) && slope != 0.0f)
        {
            float over = db - threshold;
            // The knee is centred on the threshold. With a 6 dB knee and slope -0.75 the quadratic
            // gives 0 at 3 dB below, -0.5625 at the threshold and -2.25 at 3 dB above, which
            // equals -0.75 * 3, so it joins the straight line without a jump.
            float half = knee / 2.0f;
            if (knee == 0.0f)
                target = over > 0.0f ? slope * over : 0.0f;
            else if (over >= half)
                target = slope * over;
            else if (over > -half)
                target = slope * (over + half) * (over + half) / (2.0f * knee);
        }
        // Keeps the target from ever being a boost; fmin also turns a NaN target into 0.
        target = std::fmin(target, 0.0f);
        // More reduction than now uses the attack pair, less uses the release pair, so gain falls
        // and recovers at different speeds.
        if (target <= reduction)
            reduction = attack_gain * target + attack_pole * reduction;
        else
            reduction = release_gain * target + release_pole * reduction;
        return std::pow(10.0f, reduction / 20.0f) * makeup;
    }
};

void compressor_baseline(benchmark::State& state, std::uint16_t channels, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(channels * frames, -1.0f, 1.0f);
    std::vector<float> out(channels * frames);
    std::vector<float> reduction(frames);
    const std::array<std::vector<float>, 6> tracks = compressor_tracks(frames);
    PlainCompressor plain;
    std::array<float, 6> constants = compressor_constants;
    for (auto _ : state)
    {
        // Exposes the array's address so that, with the clobber at the end of each iteration, its
        // contents count as possibly changed and apply really compares them in each block.
        benchmark::DoNotOptimize(constants.data());
        if (!dense)
            plain.apply(constants);
        for (std::size_t f = 0; f < frames; ++f)
        {
            if (dense)
                plain.apply(
                    {tracks[0][f], tracks[1][f], tracks[2][f], tracks[3][f], tracks[4][f], tracks[5][f]});
            // The loudest channel sets one gain for the whole frame, which preserves the stereo
            // balance. NaN samples are ignored by fmax.
            float level = 0.0f;
            for (std::uint16_t c = 0; c < channels; ++c)
                level = std::fmax(level, std::fabs(in[f * channels + c]));
            float gain = plain.step(level);
            // Read after step, so it records the reduction that produced this frame's gain.
            reduction[f] = plain.reduction;
            for (std::uint16_t c = 0; c < channels; ++c)
                out[f * channels + c] = in[f * channels + c] * gain;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(reduction.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void compressor_subject(benchmark::State& state, std::uint16_t channels, bool dense)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = noise(channels * frames, -1.0f, 1.0f);
    std::vector<float> out(channels * frames);
    std::vector<float> reduction(frames);
    const std::array<std::vector<float>, 6> tracks = compressor_tracks(frames);
    std::array<std::vector<float>, 6> constants;
    std::vector<io::DataRef> inputs{stream(in, channels)};
    for (std::size_t p = 0; p < 6; ++p)
    {
        // Filled before the view is taken, because the assignment may allocate the storage that
        // the view refers to.
        constants[p] = {compressor_constants[p]};
        inputs.push_back(dense ? stream(tracks[p], 1) : uniform(constants[p]));
    }
    // Two outputs in fixed order: the audio, then a one-channel track of the reduction.
    run_stage(state, processor_of(ops::Operator(ops::Compressor{channels == 2})), inputs,
              {stream_mut(out, channels), stream_mut(reduction, 1)}, out);
}

void BM_compressor_mono_constant_baseline(benchmark::State& state)
{
    compressor_baseline(state, 1, false);
}
void BM_compressor_mono_constant(benchmark::State& state)
{
    compressor_subject(state, 1, false);
}
void BM_compressor_stereo_constant_baseline(benchmark::State& state)
{
    compressor_baseline(state, 2, false);
}
void BM_compressor_stereo_constant(benchmark::State& state)
{
    compressor_subject(state, 2, false);
}
void BM_compressor_mono_dense_baseline(benchmark::State& state)
{
    compressor_baseline(state, 1, true);
}
void BM_compressor_mono_dense(benchmark::State& state)
{
    compressor_subject(state, 1, true);
}
void BM_compressor_stereo_dense_baseline(benchmark::State& state)
{
    compressor_baseline(state, 2, true);
}
void BM_compressor_stereo_dense(benchmark::State& state)
{
    compressor_subject(state, 2, true);
}

// Each baseline is registered just before its subject with the same block sizes, so paired results
// appear next to each other.
BENCHMARK(BM_filter_mono_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_filter_mono_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_filter_stereo_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_filter_stereo_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_filter_mono_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_filter_mono_dense)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_filter_stereo_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_filter_stereo_dense)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_mono_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_mono_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_stereo_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_stereo_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_mono_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_mono_dense)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_stereo_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_compressor_stereo_dense)->Arg(64)->Arg(512)->Arg(4096);

} // namespace ops_filter_bench
