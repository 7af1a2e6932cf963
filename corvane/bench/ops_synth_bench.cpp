// The subtractive synthesiser with 16 sounding voices through Processor::process, against the voices' own
// Poly::render on raw arrays (the processor's overhead); the activity detector and the note activity meter
// per block through Processor::process, against plain loops of the same arithmetic. Single-threaded.

#include "corvane/src/ops/kinds.h"
#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/processor.h"
#include "wobrix/src/synth/instrument/poly.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace ops_synth_bench
{

namespace io = tarnel::run::io;
namespace ops = tarnel::ops;
using tarnel::data_type::DataType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::run::Processor;
using tarnel::run::ProcessorState;

// Compares three instruments and meters, run as processors, with direct code doing the
// corresponding work. Note input is written as structured events into an arena that stays alive
// for the whole benchmark, while audio and scalar values are passed as views over local storage.
// The synthesiser is first given a block that starts its notes and is then timed on the blocks
// that follow; the two meters replay one fixed block. Throughput is counted in frames for the
// synthesiser and the detector, and in blocks for the note meter.
constexpr float rate = 48000.0f;
// Shared by the operator, the raw voices and the note lists, so both synth benchmarks start the
// same number of notes.
constexpr std::size_t voices = 16;

// The engine kinds must be installed before the operator builds its processor, and the call is
// repeated so that no benchmark depends on another having run.
Processor processor_of(const ops::Operator& op)
{
    corvane::ops::install_engine_kinds();
    tarnel::run::EngineContext engine{4096, rate};
    return op.processor(tarnel::run::BuildContext{engine});
}

// Views the caller's float in place, so the argument must be a variable that outlives the view; a
// temporary would be gone after the call.
io::DataRef uniform(const float& value)
{
    return io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(&value, 1)));
}

// Note events (kind, id, pitch, velocity) at the given frames, sealed over the arena.
io::DataRef note_events(tarnel::run::Arena& arena, const std::vector<std::array<float, 4>>& rows,
                        const std::vector<std::uint32_t>& frames)
{
    // These types and their order must match the Scalars in each row pushed below.
    const DataType fields[] = {
        DataType::primitive(PrimitiveType::i32), DataType::primitive(PrimitiveType::i64),
        DataType::primitive(PrimitiveType::f32), DataType::primitive(PrimitiveType::f32)};
    // Sized for exactly as many events as there are rows, which may be none.
    io::DataMut buffer = tarnel::run::alloc_structured_event(arena, rows.size(), fields);
    const io::StructuredEventMut& structured = *buffer.structured_events();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Scalar row[] = {Scalar::i32(static_cast<std::int32_t>(rows[i][0])),
                              Scalar::i64(static_cast<std::int64_t>(rows[i][1])), Scalar::f32(rows[i][2]),
                              Scalar::f32(rows[i][3])};
        // Needs one entry in frames for each row. Both callers that pass events give frames in
        // non-decreasing order.
        structured.push(frames[i], row);
    }
    return io::DataRef::event(structured.into_ref());
}

// The synth's parameters: a gate envelope, a saw through a moving-free low-pass, unit gain.
struct SynthParams
{
    // Indexed by input position. Entry 0 only fills the place of the event input and is not read;
    // the synth benchmark takes entries 1 to 15.
    std::array<float, 16> values{0.0f, 0.0f,    0.0f,    1.0f, 0.0f, 1.0f, 1.0f, 0.5f,
                                 0.0f, 2000.0f, 0.7071f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
};

// Full sustain keeps a held note at a constant level, so the voices go on sounding however many
// blocks are timed.
wobrix::synth::instrument::EnvelopeParams gate()
{
    wobrix::synth::instrument::EnvelopeParams params;
    params.sustain = 1.0f;
    return params;
}

void BM_synth_16_voices_baseline(benchmark::State& state)
{
    using namespace wobrix::synth::instrument;
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    Poly<SynthVoice> poly(4096, voices, rate);
    for (std::size_t v = 0; v < voices; ++v)
    {
        poly.voice(v).set_waveform(Waveform::saw);
        // Pitches 48 to 63 at velocity 0.5, the same notes that the processor version sends as
        // events. They are never released, so the voice count stays constant.
        poly.note_on(v, {48.0f + static_cast<float>(v), 0.5f, gate(), gate()});
    }
    const wobrix::core::Control cutoff = wobrix::core::Control::constant(2000.0f);
    const wobrix::core::Control q = wobrix::core::Control::constant(0.7071f);
    const wobrix::core::Control amount = wobrix::core::Control::constant(0.0f);
    const wobrix::core::Control width = wobrix::core::Control::constant(0.5f);
    std::vector<float> out(block);
    for (auto _ : state)
    {
        // One call renders the block for the whole set of voices, so the cost per item is that of
        // sixteen voices, not one.
        poly.render(out, VoiceControls{cutoff, q, amount, width});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_synth_16_voices(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const Processor synth = processor_of(ops::Operator(ops::SubtractiveOperator{voices}));
    std::unique_ptr<ProcessorState> synth_state = ProcessorState::new_state(synth);
    // A separate arena from the one given to the run context, so the events do not share storage
    // with whatever a process call allocates.
    tarnel::run::Arena events_arena(1 << 16);
    std::vector<std::array<float, 4>> ons;
    for (std::size_t v = 0; v < voices; ++v)
        ons.push_back({1.0f, static_cast<float>(v), 48.0f + static_cast<float>(v), 0.5f});
    // All sixteen notes start at frame 0 of the warm-up block.
    const io::DataRef starts = note_events(events_arena, ons, std::vector<std::uint32_t>(voices, 0));
    const io::DataRef none = note_events(events_arena, {}, {});
    SynthParams params;
    std::vector<io::DataRef> inputs{starts};
    // Starts at 1 because position 0 holds the events. The views point into params, which
    // therefore has to stay in scope.
    for (std::size_t p = 1; p < 16; ++p)
        inputs.push_back(uniform(params.values[p]));
    std::vector<float> out(block);
    std::vector<io::DataMut> outputs{io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                                         io::StreamDataShape::interleaved(1, block))};
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    tarnel::run::ProcessorCtx ctx{inputs, 0, block, outputs, 0, block};
    // The voices start in a block of their own, before the measured ones.
    (void)synth.process(ctx, synth_state.get(), context);
    // Swaps in the empty event list after the warm-up; sending the starts again would add sixteen
    // note-ons per iteration.
    inputs[0] = none;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(synth.process(ctx, synth_state.get(), context));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::vector<float> noise(std::size_t n, float amplitude)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = dist(rng);
    return samples;
}

// Quiet noise, so that the hold counts down and restarts as the block RMS wanders around the threshold.
void BM_activity_detector_baseline(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const std::uint16_t channels = static_cast<std::uint16_t>(state.range(1));
    // Uniform noise has an RMS of its amplitude over the square root of 3, here about 0.00098,
    // just under the threshold of 0.001 computed below.
    const std::vector<float> in = noise(block * channels, 0.0017f);
    const float threshold = std::pow(10.0f, -60.0f / 20.0f);
    // The 0.15 given to the processor version is 7200 frames at 48000 Hz, and the countdown starts
    // one above that.
    const std::uint64_t hold = 7201;
    std::array<std::uint64_t, 2> countdown{hold, hold};
    std::array<float, 2> level{};
    bool active = false;
    for (auto _ : state)
    {
        for (std::size_t c = 0; c < channels; ++c)
        {
            float sum = 0.0f;
            for (std::size_t f = 0; f < block; ++f)
                sum += in[f * channels + c] * in[f * channels + c];
            // The mean is taken over the whole block, so each channel makes one decision per
            // block, whatever its length.
            float rms = std::sqrt(sum / static_cast<float>(block));
            level[c] = rms;
            // Subtracting at most what is left stops the unsigned count at 0 instead of letting it
            // wrap. At 512 frames per block, 7201 lasts 15 quiet blocks: 14 leave 33, and the next
            // one reaches 0. A loud block restores the full hold.
            countdown[c] =
                rms < threshold ? countdown[c] - std::min<std::uint64_t>(countdown[c], block) : hold;
        }
        active = countdown[0] != 0 || countdown[1] != 0;
        benchmark::DoNotOptimize(active);
        benchmark::DoNotOptimize(level.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_activity_detector(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const std::uint16_t channels = static_cast<std::uint16_t>(state.range(1));
    const std::vector<float> in = noise(block * channels, 0.0017f);
    // The same threshold and hold time as the baseline, given in decibels and seconds rather than
    // as a level and a frame count.
    const Processor detector = processor_of(ops::Operator(ops::ActivityDetector{-60.0f, 0.15f, channels}));
    std::unique_ptr<ProcessorState> detector_state = ProcessorState::new_state(detector);
    std::vector<io::DataRef> inputs{io::DataRef::stream(io::ElementSlice::of(std::span<const float>(in)),
                                                        io::StreamDataShape::interleaved(channels, block))};
    // A plain bool, because the output is a single flag per block and its view spans just this
    // variable.
    bool active = false;
    std::vector<io::DataMut> outputs{
        io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(&active, 1)))};
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    tarnel::run::ProcessorCtx ctx{inputs, 0, block, outputs, 0, block};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(detector.process(ctx, detector_state.get(), context));
        benchmark::DoNotOptimize(active);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A block's events: pairs of note on and note off over a spread of pitches, `events` in all.
std::vector<std::array<float, 4>> meter_rows(std::size_t events)
{
    std::vector<std::array<float, 4>> rows;
    // Events 0 and 1 are an on and an off at pitch 36, events 2 and 3 at pitch 43. Stepping by 7
    // modulo 60 visits 60 distinct pitches from 36 to 95 before repeating, and velocities run from
    // 0.1 to 0.9. Since each on is followed by its off, the counts are back at zero when a block
    // ends.
    for (std::size_t e = 0; e < events; ++e)
        rows.push_back({e % 2 == 0 ? 1.0f : 0.0f, static_cast<float>(e / 2),
                        36.0f + static_cast<float>((e / 2) * 7 % 60),
                        0.1f + 0.05f * static_cast<float>(e % 17)});
    return rows;
}

// Items are blocks.
void BM_note_activity_meter_baseline(benchmark::State& state)
{
    const std::vector<std::array<float, 4>> rows = meter_rows(static_cast<std::size_t>(state.range(0)));
    // Splits the rows into columns before timing. The note id is dropped, as the arithmetic below
    // counts by pitch alone.
    std::vector<std::int32_t> kinds;
    std::vector<float> pitches, velocities;
    for (const auto& row : rows)
    {
        kinds.push_back(static_cast<std::int32_t>(row[0]));
        pitches.push_back(row[2]);
        velocities.push_back(row[3]);
    }
    // Slots 0 to 127 are pitches, 128 collects those below the range and 129 those above. Counts
    // and levels persist across blocks.
    std::array<std::uint32_t, 130> counts{};
    std::array<std::uint8_t, 130> levels{};
    std::vector<std::int32_t> out(260);
    for (auto _ : state)
    {
        std::array<std::uint8_t, 130> report{};
        std::array<std::uint8_t, 130> onset{};
        // Starts from the levels held on entry, so a note that ends during this block still shows
        // in its report.
        for (std::size_t s = 0; s < 130; ++s)
            report[s] = levels[s];
        for (std::size_t i = 0; i < kinds.size(); ++i)
        {
            float p = std::round(pitches[i]);
            // Must come before the conversion to an index, which is undefined for NaN.
            if (std::isnan(p))
                continue;
            // The range is tested on the rounded value: -0.4 rounds to zero and lands in slot 0,
            // while 127.5 rounds to 128 and lands in slot 129.
            std::size_t s = p < 0.0f ? 128 : p > 127.0f ? 129 : static_cast<std::size_t>(p);
            if (kinds[i] == 0)
            {
                // The level is cleared only when the last overlapping note on this slot ends.
                if (counts[s] <= 1)
                    levels[s] = 0;
                // An off without a matching on leaves the count at 0 rather than wrapping it.
                counts[s] -= std::min<std::uint32_t>(counts[s], 1);
            }
            else if (kinds[i] == 1)
            {
                // Scales a clamped velocity to 0 to 127: 0.5 gives 63.5, which rounds to 64. A NaN
                // velocity becomes 0 through fmax.
                auto v = static_cast<std::uint8_t>(
                    std::round(std::fmin(std::fmax(velocities[i], 0.0f), 1.0f) * 127.0f));
                // A note-on of velocity 0 still reports 1, since 0 stands for a silent slot.
                v = std::max<std::uint8_t>(v, 1);
                // Stops at the maximum; wrapping to 0 would make a busy slot look empty.
                if (counts[s] != UINT32_MAX)
                    ++counts[s];
                levels[s] = std::max(levels[s], v);
                report[s] = std::max(report[s], v);
                onset[s] = 1;
            }
        }
        for (std::size_t s = 0; s < 130; ++s)
        {
            // The first 130 values are levels and the next 130 are onset flags, hence the size of
            // 260.
            out[s] = report[s];
            out[130 + s] = onset[s];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_note_activity_meter(benchmark::State& state)
{
    const std::vector<std::array<float, 4>> rows = meter_rows(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint32_t> frames(rows.size());
    // Spaces events three frames apart: with 128 events the last falls on frame 381, inside the
    // 512-frame block used below.
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<std::uint32_t>(i * 3);
    tarnel::run::Arena events_arena(1 << 16);
    const Processor meter = processor_of(ops::Operator(ops::NoteActivityMeter{}));
    std::unique_ptr<ProcessorState> meter_state = ProcessorState::new_state(meter);
    // Built once and replayed in each iteration, so writing the events is not part of the measured
    // time.
    std::vector<io::DataRef> inputs{note_events(events_arena, rows, frames)};
    std::vector<std::int32_t> out(260);
    std::vector<io::DataMut> outputs{
        io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out)))};
    tarnel::run::Arena arena(4096);
    tarnel::run::RunContext context(arena, 1, 1);
    // The block length is fixed here because the benchmark argument is the number of events, not
    // of frames.
    tarnel::run::ProcessorCtx ctx{inputs, 0, 512, outputs, 0, 512};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(meter.process(ctx, meter_state.get(), context));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_synth_16_voices_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_synth_16_voices)->Arg(64)->Arg(512)->Arg(4096);
// Arguments are frames, then channels.
BENCHMARK(BM_activity_detector_baseline)
    ->Args({64, 1})
    ->Args({512, 1})
    ->Args({4096, 1})
    ->Args({64, 2})
    ->Args({512, 2})
    ->Args({4096, 2});
BENCHMARK(BM_activity_detector)
    ->Args({64, 1})
    ->Args({512, 1})
    ->Args({4096, 1})
    ->Args({64, 2})
    ->Args({512, 2})
    ->Args({4096, 2});
// The argument is events per block; 0 shows the fixed cost of reporting the slots when nothing
// happens.
BENCHMARK(BM_note_activity_meter_baseline)->Arg(0)->Arg(16)->Arg(128);
BENCHMARK(BM_note_activity_meter)->Arg(0)->Arg(16)->Arg(128);

} // namespace ops_synth_bench
