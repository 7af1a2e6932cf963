#pragma once
// Blocks of 32-bit float samples and frame ranges of them: the destination of every audio read.
// A buffer is owned by one thread at a time; nothing here locks or allocates after construction.

#include <cstddef>
#include <span>
#include <vector>

namespace wobrix::core
{

class AudioSlice;

// Channel-major samples: channel c occupies the frames-long run that begins at c × frames.
class AudioBuffer
{
public:
    // Zero-filled. A size whose bytes overflow the address space stops with "capacity overflow".
    AudioBuffer(std::size_t channels, std::size_t frames);

    std::size_t channels() const noexcept { return channels_; }
    std::size_t frames() const noexcept { return frames_; }

    // A channel index not below channels() stops the program.
    std::span<const float> channel(std::size_t index) const noexcept;
    std::span<float> channel_mut(std::size_t index) noexcept;

    std::span<const float> samples() const noexcept { return samples_; }
    std::span<float> samples_mut() noexcept { return samples_; }

    // Frames [start, end) of every channel; a range outside the buffer stops the program.
    AudioSlice slice(std::size_t start, std::size_t end) noexcept;
    AudioSlice whole() noexcept;

private:
    std::vector<float> samples_;
    std::size_t channels_;
    std::size_t frames_;
};

// A mutable view on a buffer's frames [start, end); a read writes frames start, start + 1, ... of each
// channel. The buffer must outlive the slice.
class AudioSlice
{
public:
    // start > end or end beyond the buffer's frames stops the program.
    AudioSlice(AudioBuffer& buffer, std::size_t start, std::size_t end) noexcept;

    AudioBuffer& buffer() const noexcept { return *buffer_; }
    std::size_t start() const noexcept { return start_; }
    std::size_t end() const noexcept { return end_; }
    std::size_t frames() const noexcept { return end_ - start_; }
    std::size_t channels() const noexcept { return buffer_->channels(); }

    // Frames [start, end) of one channel; the index must be below channels().
    std::span<float> channel(std::size_t index) const noexcept;

private:
    AudioBuffer* buffer_;
    std::size_t start_;
    std::size_t end_;
};

} // namespace wobrix::core
