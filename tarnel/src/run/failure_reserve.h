#pragma once
// Room for a failed run's error layers, made off the audio thread, so that a failure there allocates nothing.
// Its own header: the voice commands carry one without pulling in the run machine.

#include "tarnel/src/run/error.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tarnel::run
{

// Room for the PipelineFailed layers of one failed run, made off the audio thread: per live frame a
// call-stack copy of `max_frames` entries and a box for the wrapped error. A failure takes from it instead of
// the heap; once taken, refill() (off the audio thread) makes it whole again. An empty reserve leaves a
// failure to the heap, as a run without one does.
class FailureReserve
{
public:
    explicit FailureReserve(std::size_t max_frames);

    // Control thread.
    void refill();
    // Audio thread. A stack with room for `frames` entries and an error box, or false when none is left.
    bool take(std::size_t frames, std::vector<CallFrame>& stack, std::unique_ptr<RunError>& box) noexcept;

private:
    std::size_t max_frames_;
    std::vector<std::vector<CallFrame>> stacks_;
    std::vector<std::unique_ptr<RunError>> boxes_;
};

} // namespace tarnel::run
