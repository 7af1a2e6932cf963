// Refilling the resample window from its reader. Runs on the thread that owns the stream (a stream worker or
// a loading thread); allocates nothing.

#include "wobrix/src/io/stream/resample_window.h"

#include "base/src/stop.h"
#include "wobrix/src/io/stream/resample_messages.h"

#include <algorithm>
#include <string>

namespace wobrix::io::stream
{

// Slides a run of source frames through a fixed buffer: start_ numbers the frame in column 0 and
// filled_ counts the valid columns. refill loops over dropping, testing and reading, while
// drop_front shifts the kept frames so that new reads append behind them. The restarts reset only
// the counters, so the reader must stand at start_ + filled_ before the next refill.
ResampleWindow::ResampleWindow(std::size_t channels, std::size_t capacity_frames)
    : buffer_(channels, capacity_frames)
{
}

base::Result<void> ResampleWindow::refill(format::FormatReader& reader, std::int64_t first, std::int64_t last)
{
    base::check(filled_ >= 0, "wobrix::io::stream: a resample window's filled count is never negative");
    const std::int64_t capacity = static_cast<std::int64_t>(buffer_.frames());
    for (;;)
    {
        // Dropping comes before the full test to make room. With capacity 8, start_ 0 and first
        // 20, three reads of 8 leave frames 20 to 23.
        if (first > start_)
        {
            // In 128 bits: a window restarted far below 0 may lie more than 2^63 frames before `first`.
            const __int128 gap = static_cast<__int128>(first) - start_;
            drop_front(static_cast<std::int64_t>(std::min<__int128>(gap, filled_)));
        }
        // An ended source succeeds even when `last` was never reached.
        if (ended_ || static_cast<__int128>(start_) + filled_ > last)
            return {};
        if (filled_ == capacity)
            return base::fail_message(std::string(messages::window_overflowed));
        auto read = reader.read_frames(buffer_.slice(static_cast<std::size_t>(filled_), buffer_.frames()));
        if (!read)
            return base::fail(std::move(read).error());
        if (*read == 0)
        {
            ended_ = true;
            end_ = start_ + filled_;
            return {};
        }
        filled_ += static_cast<std::int64_t>(*read);
    }
}

void ResampleWindow::drop_front(std::int64_t frames) noexcept
{
    const std::size_t d = static_cast<std::size_t>(frames);
    const std::size_t kept = static_cast<std::size_t>(filled_) - d;
    if (kept > 0)
    {
        for (std::size_t c = 0; c < buffer_.channels(); ++c)
        {
            const std::span<float> run = buffer_.channel_mut(c);
            // Forward copying suits this overlap, since d is above 0 whenever frames are kept.
            std::copy(run.begin() + static_cast<std::ptrdiff_t>(d),
                      run.begin() + static_cast<std::ptrdiff_t>(d + kept), run.begin());
        }
    }
    start_ += frames;
    filled_ -= frames;
}

void ResampleWindow::restart(std::int64_t start) noexcept
{
    start_ = start;
    filled_ = 0;
    ended_ = false;
    end_ = 0;
}

void ResampleWindow::restart_ended(std::int64_t end) noexcept
{
    start_ = end;
    filled_ = 0;
    // Makes refill return before it touches the reader.
    ended_ = true;
    end_ = end;
}

std::span<const float> ResampleWindow::held(std::size_t channel) const noexcept
{
    // Columns past filled_ may hold stale samples.
    return buffer_.channel(channel).first(static_cast<std::size_t>(filled_));
}

} // namespace wobrix::io::stream
