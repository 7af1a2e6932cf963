#pragma once
// One channel of a modulated delay (the chorus and the flanger): a delay line read at a delay that a sine LFO
// sweeps, the LFO's phase following the position input. Made off the audio thread; stepped, read, written and
// reset on the audio thread.

#include "base/src/result.h"
#include "corvane/src/ops/lfo.h"
#include "wobrix/src/core/delay.h"

#include <array>
#include <string_view>

namespace corvane::ops
{

// Why a modulated-delay channel could not be made. Only the first three come from a maximum delay.
enum class ModDelayError
{
    not_finite,
    invalid_capacity,
    max_delay_too_large,
    negative_depth,
    below_minimum_delay,
    capacity_exceeded,
};

// The error as printed: "NotFinite", "InvalidCapacity", ….
std::string_view name(ModDelayError error) noexcept;

class ModDelayChannel
{
public:
    // Off the audio thread. A channel whose line holds ceil(max_delay) + 2 silent samples: max_delay must be
    // finite (not_finite), at least 2 frames (invalid_capacity) and its line allocatable
    // (max_delay_too_large).
    static base::Result<ModDelayChannel, ModDelayError> make(float max_delay, double phase_offset,
                                                             float rate);

    // Audio thread. Steps the LFO to `position` at `increment` cycles per frame and gives its value,
    // sin(2π (phase + the channel's offset)).
    float step_lfo(double increment, double position) noexcept;

    // Audio thread. The line silenced and rewound, the LFO not started at phase 0; length, offset, rate stay.
    void reset() noexcept;

    LfoPhase lfo;
    wobrix::core::DelayLine line;
    float max_delay;     // frames
    double phase_offset; // cycles: 0 for channel 0, a quarter for channel 1
    float rate;          // engine rate, Hz

private:
    ModDelayChannel(std::size_t len, float max_delay, double phase_offset, float rate);
};

// Off the audio thread. Channel 0 at phase offset 0 and channel 1 a quarter cycle ahead, each with a line for
// `max_delay` frames. A failure stops with `failure_format` ("… channel: %s") and the error's name.
std::array<ModDelayChannel, 2> make_mod_delay_channels(float max_delay, float rate,
                                                       const char* failure_format);

} // namespace corvane::ops
