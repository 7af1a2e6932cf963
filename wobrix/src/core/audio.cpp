// Blocks of samples and their frame ranges. Sizes are fixed at construction; views never allocate.

#include "wobrix/src/core/audio.h"

#include "base/src/stop.h"

#include <limits>

namespace wobrix::core
{

namespace
{

// Called from the initializer list, so a bad size stops before samples_ is allocated. A wrapped
// product would give a small vector under large channel and frame counts.
std::size_t checked_sample_count(std::size_t channels, std::size_t frames) noexcept
{
    std::size_t samples = 0;
    // The allocation must fit the address space in bytes, not only in samples.
    if (__builtin_mul_overflow(channels, frames, &samples) ||
        samples > std::numeric_limits<std::ptrdiff_t>::max() / sizeof(float))
        base::fatal_stop("capacity overflow");
    return samples;
}

} // namespace

AudioBuffer::AudioBuffer(std::size_t channels, std::size_t frames)
    : samples_(checked_sample_count(channels, frames), 0.0f), channels_(channels), frames_(frames)
{
}

std::span<const float> AudioBuffer::channel(std::size_t index) const noexcept
{
    // The index is checked rather than the offset, so a buffer of zero frames also rejects a
    // channel it lacks. With 512 frames, channel 1 begins at sample 512.
    base::check(index < channels_, "wobrix::core::audio: channel index beyond the buffer's channels");
    return std::span<const float>(samples_).subspan(index * frames_, frames_);
}

std::span<float> AudioBuffer::channel_mut(std::size_t index) noexcept
{
    base::check(index < channels_, "wobrix::core::audio: channel index beyond the buffer's channels");
    return std::span<float>(samples_).subspan(index * frames_, frames_);
}

AudioSlice AudioBuffer::slice(std::size_t start, std::size_t end) noexcept
{
    return AudioSlice(*this, start, end);
}

AudioSlice AudioBuffer::whole() noexcept
{
    return AudioSlice(*this, 0, frames_);
}

AudioSlice::AudioSlice(AudioBuffer& buffer, std::size_t start, std::size_t end) noexcept
    : buffer_(&buffer), start_(start), end_(end)
{
    // start == end is allowed and gives an empty slice, even at the buffer's end. Ordering the two
    // keeps end_ - start_ from wrapping.
    base::check(start <= end && end <= buffer.frames(),
                "wobrix::core::audio: slice outside the buffer's frames");
}

std::span<float> AudioSlice::channel(std::size_t index) const noexcept
{
    // Index 0 of the result is frame start_: for [128, 256) of 512 frames, channel 1 covers
    // samples 640 to 767.
    return buffer_->channel_mut(index).subspan(start_, end_ - start_);
}

} // namespace wobrix::core
