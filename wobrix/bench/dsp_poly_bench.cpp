// Rendering 16 subtractive voices for one second at 48 kHz, in blocks of the given size, against a plain loop
// of the same oscillator, filter, amplitude envelope and gain arithmetic on raw arrays. Items are output
// frames, so the real-time factor is items/s divided by 48000.

#include "wobrix/src/synth/instrument/poly.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The envelope the voices play: a short attack and decay to a held level, as the benchmark's notes hold.
EnvelopeParams sustained_envelope()
{
    EnvelopeParams sustained;
    sustained.attack = 0.01f;
    sustained.sustain = 0.8f;
    sustained.decay = 0.1f;
    return sustained;
}

// Per-sample multiplier of an exponential stage, as the voice's envelope computes it.
float stage_multiplier(float ratio, float seconds)
{
    return std::exp(-std::log((1.0f + ratio) / ratio) / (seconds * rate));
}

// Sine oscillators through a fixed low-pass, shaped by their attack, decay and held level and scaled by their
// velocity: the voices' arithmetic on raw arrays, without parameter reads, the filter envelope (whose amount
// is 0 here) or the coefficient cache. Each step is the voice's own operation, so the samples are the same.
struct PlainVoices
{
    std::array<std::uint32_t, voices> phase{};
    std::array<std::uint32_t, voices> step{};
    std::array<float, voices> ic1{}, ic2{};
    std::array<float, voices> level{};
    std::array<std::uint8_t, voices> stage{}; // 0 attack, 1 decay, 2 held
    float a1, a2, a3;
    float attack_multiplier, attack_addend, decay_multiplier, decay_addend, held;

    PlainVoices()
    {
        for (std::size_t v = 0; v < voices; ++v)
            step[v] = static_cast<std::uint32_t>(
                std::round(440.0f * std::exp2(static_cast<float>(v) / 12.0f) / rate * 4294967296.0f));
        const float g = std::tan(3.1415927f * 0.1f);
        const float k = 1.0f / 0.7071f;
        a1 = 1.0f / (g * (g + k) + 1.0f);
        a2 = g * a1;
        a3 = g * a2;
        const EnvelopeParams envelope = sustained_envelope();
        held = envelope.sustain;
        attack_multiplier = stage_multiplier(envelope.attack_ratio, envelope.attack);
        attack_addend = (1.0f + envelope.attack_ratio) * (1.0f - attack_multiplier);
        decay_multiplier = stage_multiplier(envelope.decay_ratio, envelope.decay);
        decay_addend = (envelope.sustain - envelope.decay_ratio) * (1.0f - decay_multiplier);
    }

    // One block of every voice into `out`, through `scratch`. In line, so that the state stays in registers
    // where it can.
    [[gnu::always_inline]] void render(std::vector<float>& out, std::vector<float>& scratch)
    {
        const std::size_t block = out.size();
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
                if (stage[v] == 0)
                {
                    level[v] = level[v] * attack_multiplier + attack_addend;
                    if (level[v] >= 1.0f)
                        level[v] = 1.0f, stage[v] = 1;
                }
                else if (stage[v] == 1)
                {
                    level[v] = level[v] * decay_multiplier + decay_addend;
                    if (level[v] <= held)
                        level[v] = held, stage[v] = 2;
                }
                scratch[i] = low * level[v] * 0.5f;
            }
            for (std::size_t i = 0; i < block; ++i)
                out[i] += scratch[i];
        }
    }
};

void BM_poly_16_voices_baseline(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    PlainVoices plain;
    std::vector<float> out(block), scratch(block);
    for (auto _ : state)
    {
        for (std::size_t start = 0; start < second; start += block)
        {
            plain.render(out, scratch);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(second));
}

// Sixteen voices a semitone apart from A4 up, each holding its note at half velocity.
void start_voices(Poly<SynthVoice>& poly)
{
    const EnvelopeParams sustained = sustained_envelope();
    for (std::size_t v = 0; v < voices; ++v)
    {
        poly.voice(v).set_waveform(Waveform::sine);
        poly.note_on(v, {69.0f + static_cast<float>(v), 0.5f, sustained, sustained});
    }
}

void BM_poly_16_voices(benchmark::State& state)
{
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const Control cutoff = Control::constant(4800.0f);
    const Control resonance = Control::constant(0.7071f);
    const Control amount = Control::constant(0.0f);
    const Control width = Control::constant(0.5f);
    const VoiceControls controls{cutoff, resonance, amount, width};
    std::vector<float> out(block);
    {
        // Untimed: the first second of the voices gives the baseline's samples to the bit.
        Poly<SynthVoice> poly(block, voices, rate);
        start_voices(poly);
        PlainVoices plain;
        std::vector<float> expected(block), scratch(block);
        for (std::size_t start = 0; start < second; start += block)
        {
            poly.render(out, controls);
            plain.render(expected, scratch);
            if (std::memcmp(out.data(), expected.data(), block * sizeof(float)) != 0)
            {
                state.SkipWithError("the voices' samples differ from the baseline's");
                return;
            }
        }
    }
    Poly<SynthVoice> poly(block, voices, rate);
    start_voices(poly);
    for (auto _ : state)
    {
        for (std::size_t start = 0; start < second; start += block)
        {
            poly.render(out, controls);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(second));
}

BENCHMARK(BM_poly_16_voices_baseline)->Arg(64)->Arg(480);
BENCHMARK(BM_poly_16_voices)->Arg(64)->Arg(480);

} // namespace dsp_poly_bench
