#pragma once
// Says once per block whether any channel of a signal has been above a level within a hold time. Made on the
// control side (it owns a work buffer of one block); updated on the audio thread by the owning processor.

#include "wobrix/src/core/control.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wobrix::analysis::threshold
{

class ActivityDetector
{
public:
    // `block_len` is the most frames one block can have. With at least one channel, a hold of 0 samples stops
    // the program ("hold must be > 0 samples").
    ActivityDetector(std::uint64_t hold_samples, std::size_t block_len, float threshold_db,
                     std::size_t channel_count);

    // Audio thread. One block of `frames` frames per channel (a constant channel counts as that value on
    // every frame). A channel stays active until its RMS has stayed below the threshold for the hold length.
    // Returns whether any channel is active.
    bool update(std::span<const core::Control> channels, std::size_t frames) noexcept;

    // Audio thread. One channel's block, given as its samples: their RMS becomes the channel's level; below
    // the threshold the hold counts down by the sample count (not below 0), at or above it (or NaN) the hold
    // restarts. A block without samples changes nothing, as it says nothing about the signal.
    void measure(std::size_t channel, std::span<const float> samples) noexcept
    {
        measure_strided(channel, samples.data(), samples.size(), 1);
    }
    // Audio thread. As measure, for `frames` samples `stride` floats apart (one channel of interleaved
    // frames), read in place.
    void measure_strided(std::size_t channel, const float* first, std::size_t frames,
                         std::size_t stride) noexcept;

    // Audio thread. Whether any channel's hold is still running.
    bool is_active() const noexcept;

    // Audio thread. Every channel's hold restarts; the levels stay.
    void reset() noexcept;

    // Audio thread. The work buffer of one block, for owners that gather a channel before measuring it.
    std::span<float> scratch() noexcept { return work_; }

    // The RMS of the channel's last block.
    float level(std::size_t channel) const noexcept { return channels_[channel].level; }
    // Frames of quiet left before the channel counts as inactive.
    std::uint64_t countdown(std::size_t channel) const noexcept { return channels_[channel].hold_counter; }
    std::size_t channel_count() const noexcept { return channels_.size(); }

private:
    struct Channel
    {
        float level = 0.0f;
        std::uint64_t hold_counter;
    };

    float threshold_;
    std::uint64_t hold_samples_;
    std::vector<Channel> channels_;
    std::vector<float> work_;
};

} // namespace wobrix::analysis::threshold
