#pragma once
// The stand-in instrument: a band-limited triangle voice with an exponential envelope, played polyphonically
// by the Poly instrument for clips that make no sound of their own. Built off the audio thread; notes start,
// release and render on the audio thread without allocating.

#include "wobrix/src/synth/instrument/poly.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane::run
{

using wobrix::synth::instrument::EnvelopeStage;

inline constexpr std::size_t stand_in_voice_count = 16;
inline constexpr std::size_t stand_in_chunk_frames = 512;

// The stand-in renders from nothing but its notes.
struct StandInControls
{
};

class StandInVoice
{
public:
    struct StartSettings
    {
        float frequency = 0.0f; // cycles per frame
        float gain = 0.0f;
    };
    using Controls = StandInControls;

    // Envelope coefficients for the engine rate; the voice starts idle at level 0.
    StandInVoice(std::uint64_t index, float rate) noexcept;

    // Audio thread. Phase 0, the note's frequency and gain, and the attack from the current level.
    void start(const StartSettings& settings) noexcept;
    // Audio thread. Idle at level 0 at once.
    void silence() noexcept;
    // Audio thread. Attack, decay and sustain move to release; idle and release stay.
    void release() noexcept;
    EnvelopeStage amplitude_stage() const noexcept { return static_cast<EnvelopeStage>(stage_); }

    // Audio thread. Overwrites `out` with the next out.size() samples.
    void render(std::span<float> out, std::size_t first_frame, const Controls& controls) noexcept;
    static std::size_t renderable_frames(const Controls&, std::size_t frames) noexcept { return frames; }

    float level() const noexcept { return level_; }
    float frequency() const noexcept { return frequency_; }
    float gain() const noexcept { return gain_; }
    std::uint32_t phase() const noexcept { return phase_; }
    float attack_coefficient() const noexcept { return attack_coefficient_; }
    float attack_base() const noexcept { return attack_base_; }
    float decay_coefficient() const noexcept { return decay_coefficient_; }
    float decay_base() const noexcept { return decay_base_; }
    float release_coefficient() const noexcept { return release_coefficient_; }
    float release_base() const noexcept { return release_base_; }

private:
    // One envelope step; returns the level after it.
    float step_envelope() noexcept;

    std::uint32_t phase_ = 0; // 2^32 is one period
    float frequency_ = 0.0f;
    float gain_ = 0.0f;
    float attack_base_;
    float attack_coefficient_;
    float decay_base_;
    float decay_coefficient_;
    float sustain_level_ = 0.6f;
    float release_base_;
    float release_coefficient_;
    float level_ = 0.0f;
    std::uint8_t stage_ = 0;
};

using StandIn = wobrix::synth::instrument::Poly<StandInVoice>;

// A stand-in note at `pitch` (69 = 440 Hz) and `velocity` (0 to 1) for the engine rate.
StandInVoice::StartSettings stand_in_note(float pitch, float velocity, float rate) noexcept;

} // namespace corvane::run

extern template class wobrix::synth::instrument::Poly<corvane::run::StandInVoice>;
