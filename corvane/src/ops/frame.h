#pragma once
// The frame every native processor follows: the entry checks on the stage's state, parameter inputs read as
// one value per block or one value per frame, audio channels of input 0 paired with those of output 0, and
// the numeric helpers every kind shares. Audio thread: everything here; nothing allocates or keeps a view.

#include "base/src/stop.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/state.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace corvane::ops
{

// The kind field of a note event.
inline constexpr std::int32_t note_off = 0;
inline constexpr std::int32_t note_on = 1;

// Audio thread. Entry of a stateful process function: the stage's state as S, whose `state_type` is the
// identity its signature declares. No state and a state of another type stop with the kind's texts.
template <class S> S& state_as(tarnel::run::ProcessorState* state, const KindTexts& texts) noexcept
{
    if (state == nullptr) [[unlikely]]
        base::fatal_stop(texts.missing_state);
    if (state->type_id() != S::state_type) [[unlikely]]
        base::fatal_stop(texts.downcast_state);
    return static_cast<S&>(*state);
}

// A parameter for one block: one value for the whole block (a uniform view, or a stream cut to one element
// or broadcast) or one value per frame.
template <class T> class Piecewise
{
public:
    static Piecewise constant(T value) noexcept { return Piecewise(value, {}, true); }
    static Piecewise dense(tarnel::run::io::ChannelRef<T> values) noexcept
    {
        return Piecewise(T{}, values, false);
    }

    bool is_constant() const noexcept { return constant_; }
    // The constant; meaningful only when is_constant().
    T value() const noexcept { return value_; }
    // Frames a dense parameter covers.
    std::size_t frames() const noexcept { return values_.frames(); }
    // The per-frame values; meaningful only when !is_constant().
    const tarnel::run::io::ChannelRef<T>& values() const noexcept { return values_; }
    // The value at `frame`: the constant, or the frame's own value (the caller keeps frame below frames()).
    T at(std::size_t frame) const noexcept { return constant_ ? value_ : values_[frame]; }

private:
    Piecewise(T value, tarnel::run::io::ChannelRef<T> values, bool constant) noexcept
        : value_(value), values_(values), constant_(constant)
    {
    }
    T value_;
    tarnel::run::io::ChannelRef<T> values_;
    bool constant_;
};

// Audio thread. Input `index`, cut to the input range, read as a parameter of element type T (float, or
// double where a kind says so). Another element type stops with "expected <T>, got <type>", an event view
// with the Piecewise text, a channel past its storage with the backing text.
template <class T>
Piecewise<T> read_parameter(const tarnel::run::ProcessorCtx& ctx, std::size_t index) noexcept;

// Audio thread. Input `index` cut to the input range; an index past the inputs stops.
tarnel::run::io::DataRef cut_input(const tarnel::run::ProcessorCtx& ctx, std::size_t index) noexcept;

// Audio thread. Output 0 cut to the output range, as an audio output: an event view stops with the channels
// text, a uniform view with the kind's "output must be stream-timed", another element type than F32 with
// "expected f32, got <type>".
tarnel::run::io::DataMut audio_output(const tarnel::run::ProcessorCtx& ctx, const KindTexts& texts) noexcept;

// Audio thread. The channels of an audio input view (uniform: its values; stream: its shape's); an event
// view stops with the channels text.
std::size_t audio_channels(const tarnel::run::io::DataRef& input) noexcept;

// Audio thread. Channel `index` of an audio input, walked in step with an output channel of `frames` frames:
// a one-frame channel (uniform data) is held over the whole block.
tarnel::run::io::ChannelRef<float> audio_input_channel(const tarnel::run::io::DataRef& input,
                                                       std::size_t index, std::size_t frames) noexcept;

// One audio channel in, its partner out, over `frames` frames.
struct AudioPair
{
    tarnel::run::io::ChannelRef<float> in;
    tarnel::run::io::ChannelMut<float> out;
};

// The channels a device effect processes: channel 0 and, when both views have it, channel 1.
struct AudioPairs
{
    std::array<AudioPair, 2> pairs;
    std::size_t count = 0;
    std::size_t frames = 0; // of every pair
};

// Audio thread. Input 0 and output 0 paired for a device effect, each cut to its range; the output checked
// as audio_output does.
AudioPairs pair_audio(const tarnel::run::ProcessorCtx& ctx, const KindTexts& texts) noexcept;

// Audio thread. x limited to [low, high]; NaN gives `low`. std::clamp passes NaN through, which would then
// stay in filter and delay state.
inline float clamp(float x, float low, float high) noexcept
{
    return std::fmin(std::fmax(x, low), high);
}

// Audio thread. A tempo input in BPM limited to the 20..999 its input allows, so that a stray value never
// stalls or races a clock.
inline float clamped_tempo(float bpm) noexcept
{
    return clamp(bpm, 20.0f, 999.0f);
}

// Audio thread. Milliseconds to frames at `rate` Hz, in f32 with the product first: rate × ms / 1000 lands
// on whole numbers where rate × ms × 0.001f (0.001f lies above 0.001) lands just above them.
inline float ms_to_frames(float rate, float ms) noexcept
{
    return rate * ms / 1000.0f;
}

extern template Piecewise<float> read_parameter<float>(const tarnel::run::ProcessorCtx&,
                                                       std::size_t) noexcept;
extern template Piecewise<double> read_parameter<double>(const tarnel::run::ProcessorCtx&,
                                                         std::size_t) noexcept;

} // namespace corvane::ops
