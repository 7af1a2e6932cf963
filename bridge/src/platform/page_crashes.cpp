/*
 * Keeps a sliding list of recent ends: those at 0, 10, 20 and 30 s reload, the one at 40 s latches
 * given_up_.
 */
#include "bridge/src/platform/page_crashes.h"

#include <algorithm>

namespace bridge::platform
{

bool PageCrashes::reload_after(Clock::time_point now)
{
    if (given_up_)
        return false;
    std::erase_if(recent_, [&](Clock::time_point end) { return now - end >= span; });
    recent_.push_back(now);
    given_up_ = recent_.size() >= limit;
    return !given_up_;
}

} // namespace bridge::platform
