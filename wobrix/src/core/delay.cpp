// Delay line reads and writes. Construction on the control side; read and write on the audio thread.

#include "wobrix/src/core/delay.h"

#include "wobrix/src/core/math.h"

#include "base/src/stop.h"

#include <algorithm>
#include <cmath>

namespace wobrix::core
{

DelayLine::DelayLine(std::size_t len)
{
    base::check(len > 0, "assertion failed: len > 0");
    buffer_.assign(len, 0.0f);
}

float DelayLine::tap(std::int64_t k) const noexcept
{
    std::int64_t len = static_cast<std::int64_t>(buffer_.size());
    if (k < 1 || k > len)
        return 0.0f;
    return buffer_[static_cast<std::size_t>((static_cast<std::int64_t>(write_position_) + len - k) % len)];
}

float DelayLine::read(float d) const noexcept
{
    std::int64_t n = saturating_to_i64(std::floor(d));
    float t = d - static_cast<float>(n);
    // Only taps 1..len exist, so narrowing n to just outside that range changes no result and keeps n + 3
    // from overflowing.
    std::int64_t len = static_cast<std::int64_t>(buffer_.size());
    n = std::clamp<std::int64_t>(n, -4, len + 1);
    float y0 = tap(n);
    float y1 = tap(n + 1);
    float y2 = tap(n + 2);
    float y3 = tap(n + 3);
    float c1 = 0.5f * y2 - 0.5f * y0;
    float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    float c3 = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
    return y1 + t * c1 + t * t * c2 + t * t * t * c3;
}

void DelayLine::write(float x) noexcept
{
    base::check(write_position_ < buffer_.size(), "a delay line's write position stays below its length");
    buffer_[write_position_] = x;
    ++write_position_;
    if (write_position_ == buffer_.size())
        write_position_ = 0;
}

void DelayLine::clear() noexcept
{
    std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    write_position_ = 0;
}

} // namespace wobrix::core
