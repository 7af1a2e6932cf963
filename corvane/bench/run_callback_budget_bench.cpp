// The callback budget: one voice of a compiled clip program (a notes clip holding 16 sustained notes into the
// subtractive synthesiser with 16 voices, then a filter, a compressor and a delay) through the audio
// callback of a stereo device at 48 kHz, against the same DSP as plain loops on raw arrays (Poly renders the
// voices; the filter, compressor and delay run their primitives frame by frame; the mono sum goes to both
// channels of a planar buffer, then interleaved). Each callback is timed on its own, so the counters give the
// mean and the 99.9th percentile in µs, the share of the buffer period, and the allocations per buffer.
// Single-threaded; the stream pool's worker idles.

#include "base/src/thread_clock.h"
#include "base/testing/alloc_counter.h"
#include "corvane/bench/callback_budget_chain.h"
#include "corvane/src/ops/compressor.h"
#include "corvane/src/ops/delay.h"
#include "corvane/src/ops/filter.h"
#include "corvane/src/run/audio_callback.h"
#include "wobrix/src/core/delay.h"
#include "wobrix/src/core/filter/second_order/state_variable.h"
#include "wobrix/src/synth/instrument/poly.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace run_callback_budget_bench
{

using namespace corvane::run;
using namespace corvane_bench;
using wobrix::core::Control;
using wobrix::synth::instrument::EnvelopeParams;
using wobrix::synth::instrument::Poly;
using wobrix::synth::instrument::SynthVoice;
using wobrix::synth::instrument::VoiceControls;
using wobrix::synth::instrument::Waveform;

constexpr float rate = budget_rate;
constexpr std::size_t channels = 2;
// Enough callbacks that the 99.9th percentile stands on a few dozen of them.
constexpr std::int64_t callbacks = 40'000;

// The thread's CPU time (what the callback costs, whatever else the machine runs) and the wall time of each
// callback, in µs.
class CallbackTimes
{
public:
    CallbackTimes()
    {
        cpu_.reserve(static_cast<std::size_t>(callbacks));
        wall_.reserve(static_cast<std::size_t>(callbacks));
    }

    template <class F> void time(F callback)
    {
        const double cpu_start = thread_cpu_us();
        const auto wall_start = std::chrono::steady_clock::now();
        callback();
        const auto wall_end = std::chrono::steady_clock::now();
        cpu_.push_back(thread_cpu_us() - cpu_start);
        wall_.push_back(std::chrono::duration<double, std::micro>(wall_end - wall_start).count());
    }

    // Mean and 99.9th percentile per callback (CPU; the wall's beside them), their shares of the buffer
    // period, and the allocations the thread made per callback meanwhile.
    void report(benchmark::State& state, std::size_t frames, std::uint64_t allocations)
    {
        if (cpu_.empty())
            return;
        const double period = static_cast<double>(frames) / static_cast<double>(rate) * 1e6;
        const double mean = mean_of(cpu_);
        const double p999 = p999_of(cpu_);
        state.counters["mean_us"] = mean;
        state.counters["p999_us"] = p999;
        state.counters["mean_pct_period"] = 100.0 * mean / period;
        state.counters["p999_pct_period"] = 100.0 * p999 / period;
        state.counters["wall_mean_us"] = mean_of(wall_);
        state.counters["wall_p999_us"] = p999_of(wall_);
        state.counters["allocs_per_buffer"] =
            static_cast<double>(allocations) / static_cast<double>(cpu_.size());
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
    }

private:
    static double thread_cpu_us()
    {
        return std::chrono::duration<double, std::micro>(base::ThreadCpuClock::now().time_since_epoch())
            .count();
    }
    static double mean_of(const std::vector<double>& times)
    {
        double sum = 0;
        for (double t : times)
            sum += t;
        return sum / static_cast<double>(times.size());
    }
    static double p999_of(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        const auto rank = static_cast<std::size_t>(std::ceil(0.999 * static_cast<double>(times.size())));
        return times[std::max<std::size_t>(rank, 1) - 1];
    }

    std::vector<double> cpu_;
    std::vector<double> wall_;
};

EnvelopeParams envelope(std::size_t first)
{
    return EnvelopeParams::at(
        Control::constant(synth_params[first]), Control::constant(synth_params[first + 1]),
        Control::constant(synth_params[first + 2]), Control::constant(synth_params[first + 3]), 0);
}

// The chain's arithmetic over raw arrays, with the states the processors keep.
struct PlainChain
{
    explicit PlainChain(std::size_t frames)
        : poly(frames, 16, rate), compressor(rate), line(corvane::ops::delay_line_len(rate)), mono(frames),
          planar(frames * channels), device(frames * channels)
    {
        for (std::size_t v = 0; v < poly.voice_count(); ++v)
            poly.voice(v).set_waveform(Waveform::saw);
        for (std::size_t n = 0; n < budget_notes; ++n)
            poly.note_on(n + 1, {budget_pitch(n), budget_velocity, envelope(0), envelope(11)});
    }

    void render()
    {
        const std::size_t frames = mono.size();
        poly.render(mono,
                    VoiceControls{Control::constant(synth_params[8]), Control::constant(synth_params[9]),
                                  Control::constant(synth_params[10]), Control::constant(synth_params[6])});
        for (float& x : mono)
            x *= synth_params[4];

        const corvane::ops::FilterSetting setting =
            corvane::ops::condition_filter(filter_params[0], filter_params[1], filter_params[2], rate);
        coefficients.set_coefficients(setting.mode, setting.normalized_cutoff, setting.q);
        for (float& x : mono)
            x = integrators.tick(coefficients, x);

        compressor.set_params({compressor_params[0], compressor_params[1], compressor_params[2],
                               compressor_params[3], compressor_params[4], compressor_params[5]},
                              rate);
        for (float& x : mono)
            x *= compressor.step(std::fabs(x));

        const float d = std::max(rate * delay_params[0] / 1000.0f - 1.0f, 1.0f);
        for (float& x : mono)
        {
            const float wet = corvane::ops::read_delay(line, d);
            line.write(x + wet * delay_params[1]);
            x = (wet - x) * delay_params[2] + x;
        }

        std::fill(planar.begin(), planar.end(), 0.0f);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t f = 0; f < frames; ++f)
                planar[c * frames + f] += mono[f];
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t f = 0; f < frames; ++f)
                device[f * channels + c] = planar[c * frames + f];
    }

    Poly<SynthVoice> poly;
    wobrix::core::filter::second_order::SvfCoefficients coefficients;
    wobrix::core::filter::second_order::SvfIntegrators integrators{};
    corvane::ops::CompressorState compressor;
    wobrix::core::DelayLine line;
    std::vector<float> mono, planar, device;
};

void BM_callback_budget_baseline(benchmark::State& state)
{
    const auto frames = static_cast<std::size_t>(state.range(0));
    PlainChain chain(frames);
    chain.render(); // the notes start before the measured buffers, as in the callback's
    CallbackTimes times;
    const std::uint64_t allocations = vessik_testing::thread_allocation_count();
    for (auto _ : state)
    {
        times.time([&] { chain.render(); });
        benchmark::DoNotOptimize(chain.device.data());
        benchmark::ClobberMemory();
    }
    times.report(state, frames, vessik_testing::thread_allocation_count() - allocations);
}

float peak(const std::vector<float>& samples)
{
    float largest = 0.0f;
    for (float x : samples)
        largest = std::max(largest, std::fabs(x));
    return largest;
}

void BM_callback_budget(benchmark::State& state)
{
    const auto frames = static_cast<std::size_t>(state.range(0));
    std::string error;
    std::optional<BudgetVoice> voice = budget_voice(frames, error);
    if (!voice)
    {
        state.SkipWithError(error.c_str());
        return;
    }

    RunnerConfig config;
    config.voice_slots = 1;
    auto [loop, service] = RunnerAudioLoop::create(static_cast<std::uint32_t>(rate), config, frames);
    auto [control_producer, control] = wobrix::core::make_spsc_ring<RunnerCommand>(64);
    auto [link, updates] = wobrix::core::make_spsc_ring<RunnerUpdate>(loop.update_ring_capacity());
    auto [retire, retired] = wobrix::core::make_spsc_ring<RetiredValue>(1024);
    CallbackState callback(std::move(loop), std::move(control), std::move(link),
                           RetireSink(std::move(retire)), channels, nullptr);
    (void)control_producer.push(RunnerCommand(std::move(voice->swap)));
    (void)control_producer.push(RunnerCommand(VoiceCommand(std::move(voice->start))));
    std::vector<float> device(frames * channels);
    const DeviceBuffer buffer{device.data(), device.size(), SampleFormat::f32};
    audio_callback(callback, buffer, {}); // applies the commands; the notes start
    audio_callback(callback, buffer, {});
    if (callback.loop.runner().playing_voices() != 1 || peak(device) == 0.0f)
    {
        state.SkipWithError("the clip's voice does not sound");
        return;
    }
    // The baseline plays the same DSP: its first two buffers are the callback's.
    PlainChain plain(frames);
    plain.render();
    plain.render();
    float difference = 0.0f;
    for (std::size_t i = 0; i < device.size(); ++i)
        difference = std::max(difference, std::fabs(device[i] - plain.device[i]));
    state.counters["max_diff_to_baseline"] = difference;
    if (difference > 1e-4f * peak(device))
    {
        state.SkipWithError("the baseline's buffers differ from the callback's");
        return;
    }

    RunnerUpdate update;
    CallbackTimes times;
    const std::uint64_t allocations = vessik_testing::thread_allocation_count();
    for (auto _ : state)
    {
        times.time([&] { audio_callback(callback, buffer, {}); });
        benchmark::DoNotOptimize(device.data());
        benchmark::ClobberMemory();
        // The worker's share: the buffer's updates drained, outside the callback's time.
        while (updates.pop(update))
        {
        }
    }
    times.report(state, frames, vessik_testing::thread_allocation_count() - allocations);
    if (callback.loop.runner().playing_voices() != 1)
        state.SkipWithError("the clip's voice ended");
}

BENCHMARK(BM_callback_budget_baseline)->Arg(256)->Arg(512)->Iterations(callbacks);
BENCHMARK(BM_callback_budget)->Arg(256)->Arg(512)->Iterations(callbacks);

} // namespace run_callback_budget_bench
