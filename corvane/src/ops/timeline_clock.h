#pragma once
// The timeline clock: a timeline's running beat from its body distance and tempo, with its end distance,
// activity, beat playhead and one body distance per item. State made off the audio thread; processing on the
// audio thread, its per-block arrays taken from the run's arena.

#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"

#include <memory>
#include <optional>

namespace corvane::ops
{

class TimelineClockState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type;

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    void reset() noexcept override;

    std::optional<double> last_position; // the beat of the last frame whose beat was defined
    std::optional<float> previous_body;  // the body distance at the previous block's last frame
    double beat = 0;                     // the running beat, once started
    float rate = 0;                      // the playhead rate last written, beats per second
    bool started = false;
};

std::unique_ptr<tarnel::run::ProcessorState>
new_timeline_clock_state(const tarnel::run::Processor& processor);

// Audio thread. One block of the clock.
tarnel::run::RunResult process_timeline_clock(const tarnel::run::Processor& processor,
                                              tarnel::run::ProcessorCtx& ctx,
                                              tarnel::run::ProcessorState* state,
                                              tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
