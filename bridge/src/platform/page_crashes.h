#pragma once
// Whether a window loads its page again after the page's process ended: yes, until it has ended too often
// in a short time, when a reload would only crash again. Main thread; one per window.

#include <chrono>
#include <cstddef>
#include <vector>

namespace bridge::platform
{

class PageCrashes
{
public:
    using Clock = std::chrono::steady_clock;

    // The ends within `span` that stop the reloads: the `limit`th one is not reloaded.
    static constexpr std::size_t limit = 5;
    static constexpr std::chrono::seconds span{60};

    // Counts an end at `now`. True: load the page again; false: the page has ended `limit` times within
    // `span` and stays down, for this and every later end.
    bool reload_after(Clock::time_point now);
    bool given_up() const { return given_up_; }

private:
    // The ends within `span` before the last one, oldest first.
    std::vector<Clock::time_point> recent_;
    bool given_up_ = false;
};

} // namespace bridge::platform
