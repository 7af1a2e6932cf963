#pragma once
// The source frames a resample stream holds around its filter: a fixed buffer refilled in place from a
// reader, the kept frames moved to the front. Owned by its stream, on the one thread that uses the stream.

#include "base/src/result.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/io/format/reader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace wobrix::io::stream
{

// Frames are numbered relative to the stream's source offset.
class ResampleWindow
{
public:
    // An empty window (not ended, start 0, filled 0) over a zero-filled buffer.
    ResampleWindow(std::size_t channels, std::size_t capacity_frames);

    // Drops the frames before `first` and reads on from `reader` until frame `last` is held or the source
    // ends (which records its end). Fails when the window is full before `last` is reached.
    base::Result<void> refill(format::FormatReader& reader, std::int64_t first, std::int64_t last);

    // Empties the window; the reader stands at source frame `start`.
    void restart(std::int64_t start) noexcept;
    // Empties the window of a source that ends at frame `end`.
    void restart_ended(std::int64_t end) noexcept;

    bool ended() const noexcept { return ended_; }
    // One past the source's last frame; meaningful once ended.
    std::int64_t end() const noexcept { return end_; }
    // The frame held in column 0.
    std::int64_t start() const noexcept { return start_; }
    std::int64_t filled() const noexcept { return filled_; }
    std::size_t channels() const noexcept { return buffer_.channels(); }
    std::size_t capacity() const noexcept { return buffer_.frames(); }
    // The valid frames [start, start + filled) of one channel.
    std::span<const float> held(std::size_t channel) const noexcept;

private:
    void drop_front(std::int64_t frames) noexcept;

    core::AudioBuffer buffer_;
    std::int64_t start_ = 0;
    std::int64_t filled_ = 0;
    std::int64_t end_ = 0;
    bool ended_ = false;
};

} // namespace wobrix::io::stream
