#pragma once
// The phase of an LFO that follows a position instead of a clock of its own, so that replaying positions
// replays the modulation. Shared by the chorus, flanger and tremolo. Audio thread.

namespace corvane::ops
{

struct LfoPhase
{
    bool started = false;
    double last_position = 0; // meaningful only once started
    double phase = 0;         // in [0, 1)

    // Audio thread. Moves the phase to `position` at `increment` cycles per frame of position: from the last
    // position once started, from position 0 before. A step that would not give a finite phase (a non-finite
    // position) keeps the phase and the last position, so one bad frame cannot stop the LFO until a reset.
    double step(double increment, double position) noexcept;

    // Audio thread. Not started, phase 0: the next step takes its phase from the position alone.
    void reset() noexcept;
};

} // namespace corvane::ops
