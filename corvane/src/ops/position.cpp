// Position: the latch and count over one block. Audio thread, apart from making the state.

#include "corvane/src/ops/position.h"

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/std/loops.h"

#include <algorithm>

namespace corvane::ops
{

// Turns distance and head length into a running frame count, with the latch and next count kept in
// PositionState so that counting carries on across blocks until a reset.
const tarnel::run::StateTypeId PositionState::state_type = tarnel::run::state_type_ids::position;

void PositionState::reset() noexcept
{
    position = 0;
    started = false;
}

std::unique_ptr<tarnel::run::ProcessorState> new_position_state(const tarnel::run::Processor&)
{
    return std::make_unique<PositionState>();
}

tarnel::run::RunResult process_position(const tarnel::run::Processor&, tarnel::run::ProcessorCtx& ctx,
                                        tarnel::run::ProcessorState* state, tarnel::run::RunContext&) noexcept
{
    PositionState& position = state_as<PositionState>(state, messages::position);
    Piecewise<float> distance = read_parameter<float>(ctx, 0);
    Piecewise<float> head = read_parameter<float>(ctx, 1);
    std::span<double> out = tarnel::standard::loops::flat_output<double>(ctx);
    std::size_t n = out.size();
    // A per-frame input shorter than the output ends the loop early, leaving the remaining output
    // frames unwritten here.
    if (!distance.is_constant())
        n = std::min(n, distance.frames());
    if (!head.is_constant())
        n = std::min(n, head.frames());
    for (std::size_t k = 0; k < n; ++k)
    {
        float a = distance.at(k);
        float b = head.at(k);
        // Taken before the latch, so the latching frame still outputs -a and the count keeps its
        // fraction: a = 0.25 with b = 1 gives -0.25, then 0.75, 1.75. Once started, a frame with a
        // > b repeats the held count without advancing it.
        double value = position.started ? position.position : -static_cast<double>(a);
        // A NaN on either side compares false and neither latches nor counts.
        if (a <= b)
        {
            position.started = true;
            position.position = value + 1.0;
        }
        out[k] = value;
    }
    return {};
}

} // namespace corvane::ops
