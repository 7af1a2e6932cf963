#pragma once
// The Position processor: a clip's running frame position. It reports minus the clip's distance until the
// distance comes within the clip's head, then latches and counts one per frame while that holds. Its state
// is made off the audio thread; processing and reset run on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"

#include <memory>

namespace corvane::ops
{

class PositionState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Position's signature declares

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Not started, at 0: the output follows minus the distance again until it latches.
    void reset() noexcept override;

    double position = 0; // the next counted value
    bool started = false;
};

// Off the audio thread. Position 0, not started.
std::unique_ptr<tarnel::run::ProcessorState> new_position_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 is the distance a, input 1 the head length b (F32 parameters); output 0 (F64) at
// each frame is the latched count once a <= b has held, else -a. Always succeeds or stops.
tarnel::run::RunResult process_position(const tarnel::run::Processor& processor,
                                        tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                        tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
