// The stand-in voice: envelope coefficients from the engine rate and the per-sample triangle with its
// corner corrections. Rendering runs on the audio thread.

#include "corvane/src/run/stand_in.h"

#include <cmath>
#include <limits>

namespace corvane::run
{
namespace
{

constexpr float attack_seconds = 0.01f;
constexpr float decay_seconds = 0.25f;
constexpr float release_seconds = 0.3f;
// The decay heads a little below the sustain level, so that it reaches it: 0.6 − 0.001 rounded once to f32.
constexpr float decay_target = static_cast<float>(0.6 - 0.001);
constexpr float ln_2 = 0.693147180559945309f;
constexpr float ln_1001 = 6.90875477931522f;

struct Stage
{
    float base;
    float coefficient;
};

// A stage that heads for `target` and lasts `frames` steps while its exponential covers ln(ratio); a stage
// without positive length jumps to its target.
Stage stage(float frames, float log_ratio, float target) noexcept
{
    if (!(frames > 0.0f))
        return {target, 0.0f};
    const float coefficient = std::exp(-log_ratio / frames);
    return {(1.0f - coefficient) * target, coefficient};
}

// The correction of a triangle corner at phase x (a fraction of a period) for a step of dt.
float corner(float x, float dt) noexcept
{
    if (x < dt)
    {
        const float d = x / dt - 1.0f;
        return -(d * d * d) / 3.0f;
    }
    if (x > 1.0f - dt)
    {
        const float d = (x - 1.0f) / dt + 1.0f;
        return d * d * d / 3.0f;
    }
    return 0.0f;
}

// rint(f × 2^32) as a saturating signed 64-bit integer (NaN gives 0), modulo 2^32.
std::uint32_t phase_increment(float frequency) noexcept
{
    const double scaled = std::rint(static_cast<double>(frequency) * 4294967296.0);
    std::int64_t whole = 0;
    if (scaled >= 9223372036854775807.0)
        whole = std::numeric_limits<std::int64_t>::max();
    else if (scaled <= -9223372036854775808.0)
        whole = std::numeric_limits<std::int64_t>::min();
    else if (scaled == scaled)
        whole = static_cast<std::int64_t>(scaled);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
}

} // namespace

StandInVoice::StandInVoice(std::uint64_t, float rate) noexcept
{
    const Stage attack = stage(attack_seconds * rate, ln_2, 2.0f);
    const Stage decay = stage(decay_seconds * rate, ln_1001, decay_target);
    const Stage release = stage(release_seconds * rate, ln_1001, -0.001f);
    attack_base_ = attack.base;
    attack_coefficient_ = attack.coefficient;
    decay_base_ = decay.base;
    decay_coefficient_ = decay.coefficient;
    release_base_ = release.base;
    release_coefficient_ = release.coefficient;
}

void StandInVoice::start(const StartSettings& settings) noexcept
{
    frequency_ = settings.frequency;
    gain_ = settings.gain;
    phase_ = 0;
    stage_ = static_cast<std::uint8_t>(EnvelopeStage::attack);
}

void StandInVoice::silence() noexcept
{
    stage_ = static_cast<std::uint8_t>(EnvelopeStage::idle);
    level_ = 0.0f;
}

void StandInVoice::release() noexcept
{
    const auto current = amplitude_stage();
    if (current == EnvelopeStage::attack || current == EnvelopeStage::decay ||
        current == EnvelopeStage::sustain)
        stage_ = static_cast<std::uint8_t>(EnvelopeStage::release);
}

float StandInVoice::step_envelope() noexcept
{
    switch (amplitude_stage())
    {
    case EnvelopeStage::attack:
        level_ = level_ * attack_coefficient_ + attack_base_;
        if (level_ >= 1.0f)
        {
            level_ = 1.0f;
            stage_ = static_cast<std::uint8_t>(EnvelopeStage::decay);
        }
        break;
    case EnvelopeStage::decay:
        level_ = level_ * decay_coefficient_ + decay_base_;
        if (level_ <= sustain_level_)
        {
            level_ = sustain_level_;
            stage_ = static_cast<std::uint8_t>(EnvelopeStage::sustain);
        }
        break;
    case EnvelopeStage::release:
        level_ = level_ * release_coefficient_ + release_base_;
        if (level_ <= 0.0f)
        {
            level_ = 0.0f;
            stage_ = static_cast<std::uint8_t>(EnvelopeStage::idle);
        }
        break;
    case EnvelopeStage::idle:
    case EnvelopeStage::sustain:
        break;
    }
    return level_;
}

void StandInVoice::render(std::span<float> out, std::size_t, const Controls&) noexcept
{
    const std::uint32_t increment = phase_increment(frequency_);
    const float dt = std::fabs(frequency_ - std::round(frequency_));
    for (float& sample : out)
    {
        const float t = static_cast<float>(phase_ >> 8) * 0x1p-24f;
        float u = (t - 0.5f) - std::floor(t - 0.5f);
        if (u >= 1.0f)
            u = 0.0f;
        const float triangle = 2.0f * std::fabs(2.0f * t - 1.0f) - 1.0f;
        const float y = triangle - 4.0f * dt * corner(t, dt) + 4.0f * dt * corner(u, dt);
        sample = y * step_envelope() * gain_;
        phase_ += increment; // wraps at 2^32
    }
}

StandInVoice::StartSettings stand_in_note(float pitch, float velocity, float rate) noexcept
{
    const float frequency = 440.0f * std::exp2((pitch - 69.0f) / 12.0f) / rate;
    return {frequency, std::fmin(std::fmax(velocity, 0.0f), 1.0f) * 0.25f};
}

} // namespace corvane::run

template class wobrix::synth::instrument::Poly<corvane::run::StandInVoice>;
