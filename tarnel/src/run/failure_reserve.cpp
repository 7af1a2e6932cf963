/*
 * Holds two pools, call-stack vectors with their capacity already reserved and default-built error
 * boxes, which take() hands out in pairs by moving and refill() tops up to max_frames_ of each.
 */
#include "tarnel/src/run/failure_reserve.h"

#include <utility>

namespace tarnel::run
{

FailureReserve::FailureReserve(std::size_t max_frames) : max_frames_(max_frames)
{
    refill();
}

void FailureReserve::refill()
{
    stacks_.reserve(max_frames_);
    boxes_.reserve(max_frames_);
    while (stacks_.size() < max_frames_)
    {
        stacks_.emplace_back();
        stacks_.back().reserve(max_frames_);
    }
    while (boxes_.size() < max_frames_)
        boxes_.push_back(std::make_unique<RunError>());
}

bool FailureReserve::take(std::size_t frames, std::vector<CallFrame>& stack,
                          std::unique_ptr<RunError>& box) noexcept
{
    // Tested before either pool is touched, so a false return leaves the arguments and the reserve
    // as they were.
    if (frames > max_frames_ || stacks_.empty() || boxes_.empty())
        return false;
    // Moving out and popping the emptied slot frees nothing.
    stack = std::move(stacks_.back());
    stacks_.pop_back();
    box = std::move(boxes_.back());
    boxes_.pop_back();
    return true;
}

} // namespace tarnel::run
