#pragma once
// The polyphonic instrument: a fixed set of voices, note-on with voice stealing, note-off and rendering, and
// the subtractive synthesiser's voice. Made on the control side (it owns its voices and one scratch block);
// note-on, note-off and render run on the audio thread.

#include "wobrix/src/core/control.h"
#include "wobrix/src/core/filter/second_order/state_variable.h"

#include "base/src/stop.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wobrix::synth::instrument
{

using core::filter::second_order::FilterMode;

enum class Waveform : std::uint8_t
{
    sine = 0,
    saw = 1,
    square = 2,
    triangle = 3,
    noise = 4,
};

enum class EnvelopeStage : std::uint8_t
{
    idle = 0,
    attack = 1,
    decay = 2,
    sustain = 3,
    release = 4,
};

// Times in seconds, each with the ratio by which its exponential overshoots the stage's target.
struct EnvelopeParams
{
    float attack = 0.0f;
    float attack_ratio = 0.001f;
    float decay = 0.0f;
    float decay_ratio = 0.001f;
    float sustain = 1.0f;
    float release = 0.0f;
    float release_ratio = 0.001f;

    // Audio thread. The controls read at `frame`: times raised to at least 0, sustain clamped to [0, 1]; NaN
    // gives 0.
    static EnvelopeParams at(const core::Control& attack, const core::Control& decay,
                             const core::Control& sustain, const core::Control& release,
                             std::size_t frame) noexcept;
};

// Exponential ADSR stepped once per sample. A new one is idle and acts as an instant gate until set.
class AdsrEnvelope
{
public:
    explicit AdsrEnvelope(float sample_rate) noexcept : sample_rate_(sample_rate) {}

    // Audio thread. Computes the per-stage multipliers and addends; stage and value are kept.
    void set_params(const EnvelopeParams& params) noexcept;

    // Audio thread. Advances one sample and returns the new value. In line, so that a voice's sample loop
    // keeps the envelope in registers.
    [[gnu::always_inline]] float step() noexcept
    {
        switch (stage_)
        {
        case EnvelopeStage::attack:
            value_ = value_ * attack_multiplier_ + attack_addend_;
            if (value_ >= 1.0f)
            {
                value_ = 1.0f;
                stage_ = EnvelopeStage::decay;
            }
            break;
        case EnvelopeStage::decay:
            value_ = value_ * decay_multiplier_ + decay_addend_;
            if (value_ <= sustain_)
            {
                value_ = sustain_;
                stage_ = EnvelopeStage::sustain;
            }
            break;
        case EnvelopeStage::release:
            value_ = value_ * release_multiplier_ + release_addend_;
            if (value_ <= 0.0f)
            {
                value_ = 0.0f;
                stage_ = EnvelopeStage::idle;
            }
            break;
        case EnvelopeStage::idle:
        case EnvelopeStage::sustain:
            break;
        }
        return value_;
    }

    void enter_attack() noexcept { stage_ = EnvelopeStage::attack; }
    void enter_release() noexcept { stage_ = EnvelopeStage::release; }
    // Cuts the envelope off at once: idle at 0.
    void silence() noexcept
    {
        stage_ = EnvelopeStage::idle;
        value_ = 0.0f;
    }

    EnvelopeStage stage() const noexcept { return stage_; }
    bool is_idle() const noexcept { return stage_ == EnvelopeStage::idle; }
    float value() const noexcept { return value_; }

private:
    float sample_rate_;
    EnvelopeStage stage_ = EnvelopeStage::idle;
    float value_ = 0.0f;
    float attack_multiplier_ = 0.0f;
    float attack_addend_ = 2.0f;
    float decay_multiplier_ = 0.0f;
    float decay_addend_ = 0.0f;
    float sustain_ = 1.0f;
    float release_multiplier_ = 0.0f;
    float release_addend_ = -1.0f;
};

// The per-block controls of a render; each is read at the output frame.
struct VoiceControls
{
    const core::Control& cutoff;          // Hz
    const core::Control& resonance;       // Q
    const core::Control& envelope_amount; // semitones at full filter envelope
    const core::Control& pulse_width;     // square wave duty cycle
};

// The subtractive synthesiser's voice: oscillator, state-variable filter, amplitude and filter envelopes.
class SynthVoice
{
public:
    struct StartSettings
    {
        float pitch;    // note number, possibly fractional; 69 = 440 Hz
        float velocity; // the voice's gain, unchanged
        EnvelopeParams amplitude;
        EnvelopeParams filter;
    };
    using Controls = VoiceControls;

    SynthVoice(std::uint64_t noise_seed, float sample_rate) noexcept;

    // Audio thread. Sets up a note: resets phase and filter state, computes both envelopes' coefficients and
    // puts them in attack from their current values.
    void start(const StartSettings& settings) noexcept;

    // The owner sets these at the start of every block.
    void set_waveform(Waveform waveform) noexcept { waveform_ = waveform; }
    void set_filter_mode(FilterMode mode) noexcept { filter_mode_ = mode; }

    // Audio thread. Cuts both envelopes off at once (no release tail).
    void silence() noexcept;
    // Audio thread. Moves a sounding note into release; a released or idle one is left alone.
    void release() noexcept;

    // Audio thread. Renders out.size() samples whose controls are read at frames first_frame, first_frame
    // + 1... A NaN cutoff counts as the upper limit max(0.49 × rate, 20), a NaN envelope amount as 0, a NaN
    // Q as 0.1.
    void render(std::span<float> out, std::size_t first_frame, const VoiceControls& controls) noexcept;

    // Audio thread. How many of n frames the controls cover: n, or the shortest per-frame control.
    static std::size_t renderable_frames(const VoiceControls& controls, std::size_t n) noexcept;

    EnvelopeStage amplitude_stage() const noexcept { return amplitude_.stage(); }
    const AdsrEnvelope& amplitude_envelope() const noexcept { return amplitude_; }
    const AdsrEnvelope& filter_envelope() const noexcept { return filter_envelope_; }
    float phase_increment() const noexcept { return increment_; }
    float gain() const noexcept { return gain_; }

private:
    float oscillate(float pulse_width) noexcept;
    void render_frames(std::span<float> out, std::size_t first_frame, const VoiceControls& controls) noexcept;

    std::uint64_t noise_state_;
    core::filter::second_order::StateVariableFilter filter_;
    AdsrEnvelope amplitude_;
    AdsrEnvelope filter_envelope_;
    std::uint32_t phase_ = 0;
    float sample_rate_;
    float increment_ = 0.0f;
    std::uint32_t phase_step_ = 0; // increment in 2^-32 cycles
    float blep_width_ = 0.0f;      // the increment's distance from a whole number of cycles
    float gain_ = 0.0f;
    Waveform waveform_ = Waveform::sine;
    FilterMode filter_mode_ = FilterMode::low_pass;
};

// What Poly asks of a voice type. A voice is made with its index (its noise seed) and the sample rate; the
// allocation reads only the amplitude envelope's stage, and `renderable_frames` says how many of n output
// frames its controls cover.
template <class V>
concept PolyVoice = requires(V voice, const V& const_voice, const typename V::StartSettings& settings,
                             const typename V::Controls& controls, std::span<float> out, std::size_t n)
{
    V(std::uint64_t{}, float{});
    {
        voice.start(settings)
    }
    noexcept;
    {
        voice.silence()
    }
    noexcept;
    {
        voice.release()
    }
    noexcept;
    {
        const_voice.amplitude_stage()
    }
    noexcept->std::same_as<EnvelopeStage>;
    {
        voice.render(out, n, controls)
    }
    noexcept;
    {
        V::renderable_frames(controls, n)
    }
    noexcept->std::same_as<std::size_t>;
};

// The polyphonic instrument over one voice type (SynthVoice for the subtractive synthesiser; the runner's
// preview voices bring their own). Thread use:
//   constructor                    control side (allocates voices and the scratch block)
//   note_on, note_off, render      audio thread, never allocate
//   voice, key, start_order        either, by the owner
template <PolyVoice Voice> class Poly
{
public:
    // Stops the program for a max_block_len of 0 ("a Poly needs a non-zero max_block_len") or no voices
    // ("a Poly needs at least one voice").
    Poly(std::size_t max_block_len, std::size_t voice_count, float sample_rate);

    // Audio thread. Starts a note on a free voice, or steals one: the oldest releasing voice, else the oldest
    // sounding one. A key that already sounds is cut off at once and restarted on a fresh voice.
    void note_on(std::uint64_t key, const typename Voice::StartSettings& settings) noexcept;

    // Audio thread. Moves the key's voice into release; a voice already releasing is left alone.
    void note_off(std::uint64_t key) noexcept;

    // Audio thread. Cuts every voice off at once and frees it.
    void silence_all() noexcept
    {
        for (Slot& slot : slots_)
        {
            slot.voice.silence();
            slot.free();
        }
    }

    // Audio thread. Overwrites `output` with the sum of every sounding voice. Only the first e frames are
    // rendered, e being output.size() or less where the controls cover fewer frames; the rest is 0.
    void render(std::span<float> output, const typename Voice::Controls& controls) noexcept;

    std::size_t voice_count() const noexcept { return slots_.size(); }
    Voice& voice(std::size_t index) noexcept { return slots_[index].voice; }
    const Voice& voice(std::size_t index) const noexcept { return slots_[index].voice; }
    // The note key a voice holds; none when the voice is free.
    std::optional<std::uint64_t> key(std::size_t index) const noexcept { return slots_[index].key; }
    std::optional<std::uint64_t> start_order(std::size_t index) const noexcept
    {
        return slots_[index].start_order;
    }
    std::uint32_t sample_rate() const noexcept { return sample_rate_; }
    std::size_t max_block_len() const noexcept { return scratch_.size(); }

private:
    struct Slot
    {
        std::optional<std::uint64_t> key;
        std::optional<std::uint64_t> start_order;
        Voice voice;

        void free() noexcept
        {
            key.reset();
            start_order.reset();
        }
    };

    void free_finished_voices() noexcept
    {
        for (Slot& slot : slots_)
            if (slot.voice.amplitude_stage() == EnvelopeStage::idle)
                slot.free();
    }

    Slot& choose_voice_to_steal() noexcept;

    std::vector<Slot> slots_;
    std::vector<float> scratch_;
    std::uint32_t sample_rate_;
    std::uint64_t start_counter_ = 0;
};

// The float rate truncated to a whole number of Hz, saturating.
std::uint32_t whole_sample_rate(float sample_rate) noexcept;

template <PolyVoice Voice>
Poly<Voice>::Poly(std::size_t max_block_len, std::size_t voice_count, float sample_rate)
    : sample_rate_(whole_sample_rate(sample_rate))
{
    base::check(max_block_len > 0, "a Poly needs a non-zero max_block_len");
    base::check(voice_count > 0, "a Poly needs at least one voice");
    slots_.reserve(voice_count);
    for (std::size_t i = 0; i < voice_count; ++i)
        slots_.push_back(Slot{std::nullopt, std::nullopt, Voice(i, sample_rate)});
    scratch_.assign(max_block_len, 0.0f);
}

template <PolyVoice Voice> typename Poly<Voice>::Slot& Poly<Voice>::choose_voice_to_steal() noexcept
{
    // Oldest releasing voice first (its tail matters least), then the oldest sounding one.
    Slot* releasing = nullptr;
    Slot* sounding = nullptr;
    for (Slot& slot : slots_)
    {
        EnvelopeStage stage = slot.voice.amplitude_stage();
        if (stage == EnvelopeStage::idle)
            continue;
        base::check(slot.start_order.has_value(), "a sounding voice always has a start order");
        Slot*& best = stage == EnvelopeStage::release ? releasing : sounding;
        if (best == nullptr || *slot.start_order < *best->start_order)
            best = &slot;
    }
    if (releasing != nullptr)
        return *releasing;
    if (sounding != nullptr)
        return *sounding;
    return slots_.front();
}

template <PolyVoice Voice>
void Poly<Voice>::note_on(std::uint64_t key, const typename Voice::StartSettings& settings) noexcept
{
    free_finished_voices();
    for (Slot& slot : slots_)
    {
        if (slot.key == key)
        {
            slot.voice.silence();
            slot.free();
            break;
        }
    }

    Slot* chosen = nullptr;
    for (Slot& slot : slots_)
    {
        if (!slot.key.has_value())
        {
            chosen = &slot;
            break;
        }
    }
    if (chosen == nullptr)
    {
        chosen = &choose_voice_to_steal();
        chosen->voice.silence();
        chosen->free();
    }

    chosen->voice.start(settings);
    chosen->key = key;
    chosen->start_order = start_counter_;
    ++start_counter_;
}

template <PolyVoice Voice> void Poly<Voice>::note_off(std::uint64_t key) noexcept
{
    for (Slot& slot : slots_)
    {
        if (slot.key != key)
            continue;
        if (slot.voice.amplitude_stage() == EnvelopeStage::idle)
            slot.free();
        else
            slot.voice.release();
        return;
    }
}

template <PolyVoice Voice>
void Poly<Voice>::render(std::span<float> output, const typename Voice::Controls& controls) noexcept
{
    free_finished_voices();
    std::fill(output.begin(), output.end(), 0.0f);

    const std::size_t frames = Voice::renderable_frames(controls, output.size());
    const std::size_t max_chunk = scratch_.size();
    for (std::size_t start = 0; start < frames; start += max_chunk)
    {
        const std::size_t chunk = std::min(max_chunk, frames - start);
        for (Slot& slot : slots_)
        {
            if (!slot.key.has_value())
                continue;
            slot.voice.render(std::span<float>(scratch_).first(chunk), start, controls);
            std::fill(scratch_.begin() + static_cast<std::ptrdiff_t>(chunk), scratch_.end(), 0.0f);
            for (std::size_t i = 0; i < chunk; ++i)
                output[start + i] += scratch_[i];
            if (slot.voice.amplitude_stage() == EnvelopeStage::idle)
                slot.free();
        }
    }
}

extern template class Poly<SynthVoice>;

} // namespace wobrix::synth::instrument
