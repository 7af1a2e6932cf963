// Voice allocation, envelopes and the subtractive voice's sample loop. Construction on the control side;
// everything else on the audio thread, allocation-free.

#include "wobrix/src/synth/instrument/poly.h"

#include "wobrix/src/core/math.h"

#include "base/src/stop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wobrix::synth::instrument
{
namespace
{

// Per-sample multiplier of an exponential that covers 1 + r of its way in `seconds`; 0 (an instant stage) for
// a zero time. r is kept at least the smallest normal float so that ln((1 + r) / r) stays finite.
float envelope_coefficient(float ratio, float seconds, float sample_rate) noexcept
{
    float r = std::max(ratio, 0x1p-126f);
    float samples = seconds * sample_rate;
    if (!(samples > 0.0f))
        return 0.0f;
    return std::exp(-std::log((1.0f + r) / r) / samples);
}

float fraction(float z) noexcept
{
    float f = z - std::floor(z);
    return f == 1.0f ? 0.0f : f;
}

// Polynomial band-limited step and ramp corrections around a discontinuity at phase 0, dt wide.
float blep(float t, float dt) noexcept
{
    if (t < dt)
    {
        float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

float blamp(float t, float dt) noexcept
{
    if (t < dt)
    {
        float u = t / dt - 1.0f;
        return -(u * u * u) / 3.0f;
    }
    if (t > 1.0f - dt)
    {
        float u = (t - 1.0f) / dt + 1.0f;
        return u * u * u / 3.0f;
    }
    return 0.0f;
}

// Odd polynomial approximation of sin(pi/2 * s) for s in [-1, 1].
float sine_of_phase(float p) noexcept
{
    float s = 4.0f * (p - std::round(p));
    if (std::fabs(s) > 1.0f)
        s = std::copysign(2.0f, s) - s;
    float s2 = s * s;
    return s * (1.5707963f +
                s2 * (-0.6459634f + s2 * (0.079688475f + s2 * (-0.0046722204f + s2 * 0.00015081716f))));
}

// One step of the wyrand generator.
std::uint64_t next_noise(std::uint64_t& state) noexcept
{
    state += 0x2d358dccaa6c78a5ull;
    unsigned __int128 product =
        static_cast<unsigned __int128>(state) * static_cast<unsigned __int128>(state ^ 0x8bb84b93962eacc9ull);
    return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
}

// x limited to [lower, upper]; NaN gives `lower` (std::clamp would pass it on into the filter set-up).
float clamp_float(float x, float lower, float upper) noexcept
{
    return std::fmin(std::fmax(x, lower), upper);
}

// The filter's normalized cutoff for a cutoff control value, an envelope amount (semitones) and the filter
// envelope's value. A NaN cutoff opens the filter as far as it goes, as the Filter device does; a NaN
// envelope amount moves nothing. Both would otherwise reach the filter set-up, which stops on a NaN cutoff.
float normalized_cutoff(float cutoff, float amount, float envelope, float sample_rate) noexcept
{
    const float limit = std::max(0.49f * sample_rate, 20.0f);
    cutoff = std::isnan(cutoff) ? limit : clamp_float(cutoff, 20.0f, 20000.0f);
    if (amount != 0.0f && !std::isnan(amount))
        cutoff = clamp_float(cutoff * std::exp2(amount * envelope / 12.0f), 20.0f, 20000.0f);
    cutoff = std::min(cutoff, limit);
    return clamp_float(cutoff / sample_rate, 0.00001f, 0.49f);
}

} // namespace

EnvelopeParams EnvelopeParams::at(const core::Control& attack, const core::Control& decay,
                                  const core::Control& sustain, const core::Control& release,
                                  std::size_t frame) noexcept
{
    // fmax, unlike std::max, turns a not-a-number time into 0.
    EnvelopeParams params;
    params.attack = std::fmax(attack.value_at(frame), 0.0f);
    params.decay = std::fmax(decay.value_at(frame), 0.0f);
    params.sustain = clamp_float(sustain.value_at(frame), 0.0f, 1.0f);
    params.release = std::fmax(release.value_at(frame), 0.0f);
    return params;
}

void AdsrEnvelope::set_params(const EnvelopeParams& params) noexcept
{
    attack_multiplier_ = envelope_coefficient(params.attack_ratio, params.attack, sample_rate_);
    attack_addend_ = (1.0f + params.attack_ratio) * (1.0f - attack_multiplier_);
    decay_multiplier_ = envelope_coefficient(params.decay_ratio, params.decay, sample_rate_);
    decay_addend_ = (params.sustain - params.decay_ratio) * (1.0f - decay_multiplier_);
    release_multiplier_ = envelope_coefficient(params.release_ratio, params.release, sample_rate_);
    release_addend_ = -params.release_ratio * (1.0f - release_multiplier_);
    sustain_ = params.sustain;
}

SynthVoice::SynthVoice(std::uint64_t noise_seed, float sample_rate) noexcept
    : noise_state_(noise_seed), amplitude_(sample_rate), filter_envelope_(sample_rate),
      sample_rate_(sample_rate)
{
}

void SynthVoice::start(const StartSettings& settings) noexcept
{
    float frequency = 440.0f * std::exp2((settings.pitch - 69.0f) / 12.0f);
    increment_ = frequency / sample_rate_;
    // The phase wraps at 2^32, one cycle; an increment that is not a number leaves it where it is. Both
    // values depend on the increment alone, so they are worked out here rather than per sample.
    phase_step_ = static_cast<std::uint32_t>(core::saturating_to_i64(std::round(increment_ * 4294967296.0f)));
    blep_width_ = std::fabs(increment_ - std::round(increment_));
    gain_ = settings.velocity;
    phase_ = 0;
    // A fresh filter: zero state and an empty coefficient cache.
    filter_ = core::filter::second_order::StateVariableFilter{};
    amplitude_.set_params(settings.amplitude);
    filter_envelope_.set_params(settings.filter);
    amplitude_.enter_attack();
    filter_envelope_.enter_attack();
}

void SynthVoice::silence() noexcept
{
    amplitude_.silence();
    filter_envelope_.silence();
}

void SynthVoice::release() noexcept
{
    switch (amplitude_.stage())
    {
    case EnvelopeStage::attack:
    case EnvelopeStage::decay:
    case EnvelopeStage::sustain:
        amplitude_.enter_release();
        if (!filter_envelope_.is_idle())
            filter_envelope_.enter_release();
        break;
    case EnvelopeStage::idle:
    case EnvelopeStage::release:
        break;
    }
}

[[gnu::always_inline]] inline float SynthVoice::oscillate(float pulse_width) noexcept
{
    float p = static_cast<float>(phase_ >> 8) * 0x1p-24f;
    phase_ += phase_step_;
    const float dt = blep_width_;

    switch (waveform_)
    {
    case Waveform::sine:
        return sine_of_phase(p);
    case Waveform::saw:
        return (2.0f * p - 1.0f) - blep(p, dt);
    case Waveform::square:
        return blep(p, dt) + (p < pulse_width ? 1.0f : -1.0f) - blep(fraction(p - pulse_width), dt);
    case Waveform::triangle:
        return 2.0f * (std::fabs(2.0f * p - 1.0f) - 0.5f) - 4.0f * dt * blamp(p, dt) +
               4.0f * dt * blamp(fraction(p - 0.5f), dt);
    case Waveform::noise:
        return static_cast<float>(next_noise(noise_state_) >> 1) * 0x1p-63f * 2.0f - 1.0f;
    }
    return 0.0f;
}

std::size_t SynthVoice::renderable_frames(const VoiceControls& controls, std::size_t n) noexcept
{
    for (const core::Control* control :
         {&controls.cutoff, &controls.resonance, &controls.envelope_amount, &controls.pulse_width})
        if (!control->is_constant())
            n = std::min(n, control->values().size());
    return n;
}

void SynthVoice::render(std::span<float> out, std::size_t first_frame, const VoiceControls& controls) noexcept
{
    // The block runs on copies of the voice and of its controls, which stay in registers: on the members,
    // every float of them would be read again each sample, as a store to `out` might have overwritten it.
    SynthVoice voice = *this;
    const core::Control cutoff = controls.cutoff;
    const core::Control resonance = controls.resonance;
    const core::Control amount = controls.envelope_amount;
    const core::Control width = controls.pulse_width;
    voice.render_frames(out, first_frame, VoiceControls{cutoff, resonance, amount, width});
    *this = voice;
}

[[gnu::always_inline]] inline void SynthVoice::render_frames(std::span<float> out, std::size_t first_frame,
                                                             const VoiceControls& controls) noexcept
{
    // Constant controls with no envelope amount hold the filter for the whole block: its setting is worked
    // out once (the per-sample set-up would find it cached), and the filter envelope only steps.
    const float first_amount = controls.envelope_amount.value_at(first_frame);
    if (controls.cutoff.is_constant() && controls.resonance.is_constant() &&
        controls.envelope_amount.is_constant() && !(first_amount != 0.0f && !std::isnan(first_amount)))
    {
        filter_.set_coefficients(
            filter_mode_,
            normalized_cutoff(controls.cutoff.value_at(first_frame), first_amount, 0.0f, sample_rate_),
            clamp_float(controls.resonance.value_at(first_frame), 0.1f, 10.0f));
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            float y = oscillate(controls.pulse_width.value_at(first_frame + i));
            filter_envelope_.step();
            float filtered = filter_.tick(y);
            out[i] = filtered * amplitude_.step() * gain_;
        }
        return;
    }
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        std::size_t frame = first_frame + i;
        float y = oscillate(controls.pulse_width.value_at(frame));
        float cutoff = controls.cutoff.value_at(frame);
        float q = controls.resonance.value_at(frame);
        float amount = controls.envelope_amount.value_at(frame);

        float envelope = filter_envelope_.step();
        float normalized = normalized_cutoff(cutoff, amount, envelope, sample_rate_);
        filter_.set_coefficients(filter_mode_, normalized, clamp_float(q, 0.1f, 10.0f));
        float filtered = filter_.tick(y);

        out[i] = filtered * amplitude_.step() * gain_;
    }
}

std::uint32_t whole_sample_rate(float sample_rate) noexcept
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(core::saturating_to_u64(sample_rate),
                                                              std::numeric_limits<std::uint32_t>::max()));
}

template class Poly<SynthVoice>;

} // namespace wobrix::synth::instrument
