// Rendering 16 subtractive voices for one second at 48 kHz, in blocks of the given size, against a plain loop
// of the same oscillator, filter and gain arithmetic on raw arrays. Items are output frames, so the real-time
// factor is items/s divided by 48000.

#include "wobrix/src/synth/instrument/poly.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dsp_poly_bench
{

using wobrix::core::Control;
using wobrix::synth::instrument::EnvelopeParams;
using wobrix::synth::instrument::Poly;
using wobrix::synth::instrument::SynthVoice;
using wobrix::synth::instrument::VoiceControls;
using wobrix::synth::instrument::Waveform;

constexpr float rate = 48000.0f;
constexpr std::size_t voices = 16;
constexpr std::size_t second = 48000;

float sine_of_phase(float p)
{
    float s = 4.0f * (p - std::round(p));
    if (std::fabs(s) > 1.0f)
        s = std::copysign(2.0f, s) - s;
    float s2 = s * s;
    return s * (1.5707963f +
                s2 * (-0.6459634f + s2 * (0.079688475f + s2 * (-0.0046722204f + s2 * 0.00015081716f))));
}

// Sine oscillators through a fixed low-pass at a held level: the voices' arithmetic without parameter reads,
// envelopes or the coefficient cache.
void BM_poly_16_voices_baseline(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    std::array<std::uint32_t, voices> phase{};
    std::array<std::uint32_t, voices> step{};
    std::array<float, voices> ic1{}, ic2{};
    for (std::size_t v = 0; v < voices; ++v)
        step[v] = static_cast<std::uint32_t>(
            std::round(440.0f * std::exp2(static_cast<float>(v) / 12.0f) / rate * 4294967296.0f));
    const float g = std::tan(3.1415927f * 0.1f);
    const float k = 1.0f / 0.7071f;
    const float a1 = 1.0f / (g * (g + k) + 1.0f), a2 = g * a1, a3 = g * a2;
    std::vector<float> out(block), scratch(block);
    for (auto _ : state)
    {
        for (std::size_t start = 0; start < second; start += block)
        {
            std::fill(out.begin(), out.end(), 0.0f);
            for (std::size_t v = 0; v < voices; ++v)
            {
                for (std::size_t i = 0; i < block; ++i)
                {
                    float p = static_cast<float>(phase[v] >> 8) * 0x1p-24f;
                    phase[v] += step[v];
                    float x = sine_of_phase(p);
                    float d = x - ic2[v];
                    float band = a1 * ic1[v] + a2 * d;
                    float low = ic2[v] + a2 * ic1[v] + a3 * d;
                    ic1[v] = 2.0f * band - ic1[v];
                    ic2[v] = 2.0f * low - ic2[v];
                    scratch[i] = low * 0.5f;
                }
                for (std::size_t i = 0; i < block; ++i)
                    out[i] += scratch[i];
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(second));
}

void BM_poly_16_voices(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    Poly<SynthVoice> poly(block, voices, rate);
    EnvelopeParams sustained;
    sustained.attack = 0.01f;
    sustained.sustain = 0.8f;
    sustained.decay = 0.1f;
    for (std::size_t v = 0; v < voices; ++v)
    {
        poly.voice(v).set_waveform(Waveform::sine);
        poly.note_on(v, {69.0f + static_cast<float>(v), 0.5f, sustained, sustained});
    }
    const Control cutoff = Control::constant(4800.0f);
    const Control resonance = Control::constant(0.7071f);
    const Control amount = Control::constant(0.0f);
    const Control width = Control::constant(0.5f);
    std::vector<float> out(block);
    for (auto _ : state)
    {
        for (std::size_t start = 0; start < second; start += block)
        {
            poly.render(out, VoiceControls{cutoff, resonance, amount, width});
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(second));
}

BENCHMARK(BM_poly_16_voices_baseline)->Arg(64)->Arg(480);
BENCHMARK(BM_poly_16_voices)->Arg(64)->Arg(480);

} // namespace dsp_poly_bench
