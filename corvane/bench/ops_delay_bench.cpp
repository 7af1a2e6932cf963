// Per-sample cost of the Delay, Chorus, Flanger and Tremolo processors, run through Processor::process as
// the run machine calls them, against plain loops of the same arithmetic (the same cubic read over a raw
// ring, the same phase steps); constant (uniform) and dense (per-frame) parameters, mono at 48 kHz.
// Single-threaded.

#include "corvane/src/ops/kinds.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace ops_delay_bench
{

namespace io = tarnel::run::io;
namespace ops = tarnel::ops;
using tarnel::run::Processor;

// Both halves of each pair take their data from one bundle, DelayInputs or ModInputs, so a
// _baseline template and its _subject function work on equal values. The subjects turn the bundle
// into views and pass them to run_stage, while the baselines run the effect by hand with Ring for
// past samples and Phase for the oscillator. In both halves the state is created once and kept
// across iterations, although the input block starts again from its first frame. This rate goes to
// the engine and into the baselines' conversions from milliseconds and hertz, so the two sides
// agree on delay lengths and phase increments.
constexpr float rate = 48000.0f;

std::vector<float> noise(std::size_t n, float low, float high)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(low, high);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = dist(rng);
    return samples;
}

// Frame positions 0, 1, 2 and so on, for the oscillators to follow. They are doubles, matching the
// double arithmetic in Phase.
std::vector<double> counting(std::size_t n)
{
    std::vector<double> positions(n);
    for (std::size_t f = 0; f < n; ++f)
        positions[f] = static_cast<double>(f);
    return positions;
}

Processor processor_of(const ops::Operator& op)
{
    corvane::ops::install_engine_kinds();
    tarnel::run::EngineContext engine{4096, rate};
    return op.processor(tarnel::run::BuildContext{engine});
}

// One channel, so the frame count is the vector's length. The template lets float signals and
// double positions share the code.
template <class T> io::DataRef stream(const std::vector<T>& values)
{
    return io::DataRef::stream(io::ElementSlice::of(std::span<const T>(values)),
                               io::StreamDataShape::interleaved(1, values.size()));
}

template <class T> io::DataRef uniform(const std::vector<T>& value)
{
    return io::DataRef::uniform(io::ElementSlice::of(std::span<const T>(value)));
}

// A parameter: one value given once, or the same count of values one per frame.
template <class T> io::DataRef parameter(const std::vector<T>& values)
{
    // The length alone decides, so a dense vector of one frame would be passed as uniform; the
    // registered sizes start at 64, well clear of that.
    return values.size() == 1 ? uniform(values) : stream(values);
}

// One stateful stage's run of `processor` over [0, frames) of the views, repeated for the benchmark.
void run_stage(benchmark::State& state, const ops::Operator& op, std::vector<io::DataRef> inputs,
               std::vector<float>& out)
{
    Processor processor = processor_of(op);
    // Made once, before the loop, and handed to each process call, so what the stage remembers
    // carries over between iterations. A fresh state per iteration would add its setup to the
    // timing and would keep a 64-frame block from reaching an echo 480 samples back.
    std::unique_ptr<tarnel::run::ProcessorState> stage_state =
        tarnel::run::ProcessorState::new_state(processor);
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::vector<io::DataMut> outputs{io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                                         io::StreamDataShape::interleaved(1, frames))};
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    tarnel::run::ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(processor.process(ctx, stage_state.get(), context));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A NaN comes out as low, because fmax returns the operand that is a number.
float clamp(float x, float low, float high)
{
    return std::fmin(std::fmax(x, low), high);
}

// A raw ring with the delay line's cubic read at delay d (limited to len − 3) and its write.
struct Ring
{
    explicit Ring(std::size_t len) : samples(len, 0.0f) {}

    // The sample written k writes ago, with k = 1 the latest. Since position is the next slot to
    // be written, len 5 and position 2 put k = 1 in slot 1 and k = 3 in slot 4. Adding len before
    // the modulo keeps the index from going negative. A k outside 1..len gives silence, and slots
    // not yet written still hold their initial zero.
    float tap(std::int64_t k) const
    {
        auto len = static_cast<std::int64_t>(samples.size());
        if (k < 1 || k > len)
            return 0.0f;
        return samples[static_cast<std::size_t>((static_cast<std::int64_t>(position) + len - k) % len)];
    }
    // Interpolates between tap(n + 1) and tap(n + 2), so the value returned lies d + 1 writes
    // back: d = 479 gives tap(480) exactly. Callers therefore subtract 1 from the delay they want,
    // and keep d at 1 or more so that the newest neighbour, tap(n), exists.
    float read(float d) const
    {
        // The read reaches as far as tap(n + 3); this limit keeps that within the ring's length.
        d = std::min(d, static_cast<float>(samples.size() - 3));
        auto n = static_cast<std::int64_t>(std::floor(d));
        float t = d - static_cast<float>(n);
        float y0 = tap(n), y1 = tap(n + 1), y2 = tap(n + 2), y3 = tap(n + 3);
        // Catmull-Rom coefficients: the curve passes through y1 at t = 0 and y2 at t = 1, with y0
        // and y3 only shaping the slopes.
        float c1 = 0.5f * y2 - 0.5f * y0;
        float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        float c3 = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
        return y1 + t * c1 + t * t * c2 + t * t * t * c3;
    }
    void write(float x)
    {
        samples[position] = x;
        // Wraps by comparison, so position is a valid index again before the next tap or write.
        if (++position == samples.size())
            position = 0;
    }

    std::vector<float> samples;
    std::size_t position = 0;
};

// The position-following phase step.
struct Phase
{
    // Moves the phase by the distance between positions instead of a fixed step per call, so a
    // jump in position is followed. When a block of 64 frames repeats, p goes from 63 to 0 and the
    // phase runs back 63 increments, to where the block began. Calls must be made in frame order,
    // because each one depends on the last.
    double step(double increment, double p)
    {
        // The first call has no previous position and takes the phase to be 0 at position 0.
        double x = started ? increment * (p - last) + phase : increment * p;
        // A NaN or infinite x leaves all the state alone and the old phase is returned. The next
        // finite step then covers the gap, since last still names the frame before it.
        if (std::isfinite(x))
        {
            // Subtracting the floor also wraps negative values upwards: -0.25 becomes 0.75.
            phase = x - std::floor(x);
            started = true;
            last = p;
        }
        return phase;
    }
    bool started = false;
    double last = 0, phase = 0;
};

// Delay: 10 ms (dense: moving around it), feedback 0.5, mix 0.5.
struct DelayInputs
{
    // Parentheses make a vector of frames equal values, braces a vector of one. Dense feedback and
    // mix hold a constant value, but they are still read per frame.
    explicit DelayInputs(std::size_t frames, bool dense)
        : in(noise(frames, -1.0f, 1.0f)),
          time(dense ? noise(frames, 9.5f, 10.5f) : std::vector<float>{10.0f}),
          feedback(dense ? std::vector<float>(frames, 0.5f) : std::vector<float>{0.5f}),
          mix(dense ? std::vector<float>(frames, 0.5f) : std::vector<float>{0.5f}), out(frames)
    {
    }
    std::vector<float> in, time, feedback, mix, out;
};

// Dense: parameters read at every frame; else the one value, which the compiler lifts out of the loop with
// its conditioning.
template <bool Dense> float at(const std::vector<float>& values, std::size_t f)
{
    // Dense is a template argument, so the choice of index costs nothing at run time.
    return values[Dense ? f : 0];
}

template <bool Dense> void delay_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    DelayInputs d(frames, Dense);
    // Sized for the longest delay: 2000 ms is 96000 samples, read at d = 95999, which is exactly
    // len - 3. A wider time range needs a longer ring, or read will shorten the delay.
    Ring ring(96002);
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < frames; ++f)
        {
            // 10 ms is 480 samples, less the 1 that read adds: 479. The dense times of 9.5 to 10.5
            // ms move this between 455 and 503.
            float delay = std::max(rate * clamp(at<Dense>(d.time, f), 1.0f, 2000.0f) / 1000.0f - 1.0f, 1.0f);
            float fb = clamp(at<Dense>(d.feedback, f), 0.0f, 0.95f);
            float mix = clamp(at<Dense>(d.mix, f), 0.0f, 1.0f);
            float dry = d.in[f];
            // Read before write, so the newest sample available is the previous frame's. Swapping
            // the two would shorten the delay by one sample and leave the feedback term without
            // its value.
            float wet = ring.read(delay);
            ring.write(dry + wet * fb);
            d.out[f] = (wet - dry) * mix + dry;
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void delay_subject(benchmark::State& state, bool dense)
{
    DelayInputs d(static_cast<std::size_t>(state.range(0)), dense);
    // The views go in the order signal, time, feedback, mix, and they refer to vectors in d, which
    // lives until the run is over.
    run_stage(state, ops::Operator(ops::Delay{false}),
              {stream(d.in), parameter(d.time), parameter(d.feedback), parameter(d.mix)}, d.out);
}

// Chorus (centre 10 ms, depth 3 ms, 2 Hz, mix 0.5) or flanger (minimum 2 ms, depth 4 ms, 1 Hz, feedback
// 0.5, mix 0.5); dense gives every parameter per frame.
struct ModInputs
{
    // The order of constants is the order of the processor's parameter inputs, and the baselines
    // index values by the same positions.
    ModInputs(std::size_t frames, bool dense, std::vector<float> constants)
        : in(noise(frames, -1.0f, 1.0f)), position(counting(frames)), out(frames)
    {
        for (float value : constants)
            values.push_back(dense ? std::vector<float>(frames, value) : std::vector<float>{value});
    }
    std::vector<io::DataRef> inputs() const
    {
        std::vector<io::DataRef> refs{stream(in)};
        for (const std::vector<float>& v : values)
            refs.push_back(parameter(v));
        // The position stream goes last, after however many parameters the effect has. It is a
        // per-frame stream even in the constant case.
        refs.push_back(stream(position));
        return refs;
    }
    float at(std::size_t i, std::size_t f) const
    {
        return values[i].size() == 1 ? values[i][0] : values[i][f];
    }
    std::vector<float> in;
    std::vector<std::vector<float>> values;
    std::vector<double> position;
    std::vector<float> out;
};

template <bool Dense> void chorus_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    ModInputs m(frames, Dense, {10.0f, 3.0f, 2.0f, 0.5f});
    // Holds the deepest sweep: 35 ms plus 12 ms is 1680 + 576 = 2256 samples, read at d = 2255,
    // which is len - 3.
    Ring ring(2258);
    Phase phase;
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < frames; ++f)
        {
            float base = std::max(rate * clamp(at<Dense>(m.values[0], f), 5.0f, 35.0f) / 1000.0f, 1.0f);
            float width = rate * clamp(at<Dense>(m.values[1], f), 0.0f, 12.0f) / 1000.0f;
            double increment = static_cast<double>(clamp(at<Dense>(m.values[2], f), 0.1f, 20.0f)) /
                               static_cast<double>(rate);
            float mix = clamp(at<Dense>(m.values[3], f), 0.0f, 1.0f);
            float lfo =
                static_cast<float>(std::sin(2.0 * std::numbers::pi * phase.step(increment, m.position[f])));
            // With the constants the delay swings 144 samples either side of 480, so d runs from
            // 335 to 623. The floor of 2 matters at other settings: a 5 ms centre with 12 ms depth
            // would reach 240 - 576, below zero.
            float d = std::max(std::max(base + lfo * width, 2.0f) - 1.0f, 1.0f);
            float dry = m.in[f];
            float wet = ring.read(d);
            // Only the dry signal is stored, so the chorus has no feedback, unlike the delay and
            // the flanger.
            ring.write(dry);
            m.out[f] = wet * mix + dry * (1.0f - mix);
        }
        benchmark::DoNotOptimize(m.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void chorus_subject(benchmark::State& state, bool dense)
{
    ModInputs m(static_cast<std::size_t>(state.range(0)), dense, {10.0f, 3.0f, 2.0f, 0.5f});
    run_stage(state, ops::Operator(ops::Chorus{false}), m.inputs(), m.out);
}

template <bool Dense> void flanger_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    ModInputs m(frames, Dense, {2.0f, 4.0f, 1.0f, 0.5f, 0.5f});
    // Holds the 20 ms minimum plus the full 10 ms depth: 960 + 480 = 1440 samples, read at d =
    // 1439, which is len - 3.
    Ring ring(1442);
    Phase phase;
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < frames; ++f)
        {
            float base = std::max(rate * clamp(at<Dense>(m.values[0], f), 0.0f, 20.0f) / 1000.0f, 2.0f);
            // Half the depth, because the oscillator spans -1 to 1 and so covers twice this
            // amount.
            float half = rate * clamp(at<Dense>(m.values[1], f), 0.0f, 10.0f) / 1000.0f * 0.5f;
            double increment =
                static_cast<double>(clamp(at<Dense>(m.values[2], f), 0.1f, 5.0f)) / static_cast<double>(rate);
            float fb = at<Dense>(m.values[3], f);
            // NaN is handled apart because clamp would turn it into -0.95, strong negative
            // feedback, where 0 means none.
            fb = std::isnan(fb) ? 0.0f : clamp(fb, -0.95f, 0.95f);
            float mix = clamp(at<Dense>(m.values[4], f), 0.0f, 1.0f);
            float lfo =
                static_cast<float>(std::sin(2.0 * std::numbers::pi * phase.step(increment, m.position[f])));
            // Adding half shifts the sweep so that its lowest point is base and not its centre.
            // With base 96 and half 96 the delay runs from 96 to 288 samples and d from 95 to 287.
            float d = std::max(base + half + lfo * half - 1.0f, 1.0f);
            float dry = m.in[f];
            float wet = ring.read(d);
            ring.write(dry + fb * wet);
            m.out[f] = wet * mix + dry * (1.0f - mix);
        }
        benchmark::DoNotOptimize(m.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void flanger_subject(benchmark::State& state, bool dense)
{
    ModInputs m(static_cast<std::size_t>(state.range(0)), dense, {2.0f, 4.0f, 1.0f, 0.5f, 0.5f});
    run_stage(state, ops::Operator(ops::Flanger{false}), m.inputs(), m.out);
}

// Needs no ring, since the output depends only on the current sample and the phase.
template <bool Dense> void tremolo_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    ModInputs m(frames, Dense, {0.6f, 5.0f});
    Phase phase;
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < frames; ++f)
        {
            float depth = clamp(at<Dense>(m.values[0], f), 0.0f, 1.0f);
            double increment = static_cast<double>(clamp(at<Dense>(m.values[1], f), 0.1f, 20.0f)) /
                               static_cast<double>(rate);
            double p = phase.step(increment, m.position[f]);
            // Raises the cosine from -1..1 to 0..1, with its peak at phase 0.
            float raised = static_cast<float>((std::cos(2.0 * std::numbers::pi * p) + 1.0) * 0.5);
            // The gain moves between 1 - depth and 1, so depth 0.6 dips to 0.4 and depth 0 leaves
            // the signal unchanged.
            m.out[f] = (raised * depth + (1.0f - depth)) * m.in[f];
        }
        benchmark::DoNotOptimize(m.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void tremolo_subject(benchmark::State& state, bool dense)
{
    ModInputs m(static_cast<std::size_t>(state.range(0)), dense, {0.6f, 5.0f});
    run_stage(state, ops::Operator(ops::Tremolo{false}), m.inputs(), m.out);
}

// This wrapper and those after it fix the dense choice, as a template argument for baselines and a
// plain argument for subjects, and give each case a function name that BENCHMARK can register.
// Both halves of a pair must make the same choice, or they would compare different work.
void BM_delay_constant_baseline(benchmark::State& state)
{
    delay_baseline<false>(state);
}
void BM_delay_constant(benchmark::State& state)
{
    delay_subject(state, false);
}
void BM_delay_dense_baseline(benchmark::State& state)
{
    delay_baseline<true>(state);
}
void BM_delay_dense(benchmark::State& state)
{
    delay_subject(state, true);
}
void BM_chorus_constant_baseline(benchmark::State& state)
{
    chorus_baseline<false>(state);
}
void BM_chorus_constant(benchmark::State& state)
{
    chorus_subject(state, false);
}
void BM_chorus_dense_baseline(benchmark::State& state)
{
    chorus_baseline<true>(state);
}
void BM_chorus_dense(benchmark::State& state)
{
    chorus_subject(state, true);
}
void BM_flanger_constant_baseline(benchmark::State& state)
{
    flanger_baseline<false>(state);
}
void BM_flanger_constant(benchmark::State& state)
{
    flanger_subject(state, false);
}
void BM_flanger_dense_baseline(benchmark::State& state)
{
    flanger_baseline<true>(state);
}
void BM_flanger_dense(benchmark::State& state)
{
    flanger_subject(state, true);
}
void BM_tremolo_constant_baseline(benchmark::State& state)
{
    tremolo_baseline<false>(state);
}
void BM_tremolo_constant(benchmark::State& state)
{
    tremolo_subject(state, false);
}
void BM_tremolo_dense_baseline(benchmark::State& state)
{
    tremolo_baseline<true>(state);
}
void BM_tremolo_dense(benchmark::State& state)
{
    tremolo_subject(state, true);
}

// Arg sets the frames per iteration. The stages' memory outlasts a block, so even at 64 frames the
// delay reaches back over seven blocks to find its 480-sample echo. 4096 is also the first value
// given to EngineContext, so raise the two together.
BENCHMARK(BM_delay_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_delay_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_delay_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_delay_dense)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_chorus_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_chorus_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_chorus_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_chorus_dense)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_flanger_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_flanger_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_flanger_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_flanger_dense)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_tremolo_constant_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_tremolo_constant)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_tremolo_dense_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_tremolo_dense)->Arg(64)->Arg(512)->Arg(4096);

} // namespace ops_delay_bench
