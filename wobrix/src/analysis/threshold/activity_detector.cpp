// Activity detection by block RMS and a hold counter. Construction on the control side; update on the audio
// thread.

#include "wobrix/src/analysis/threshold/activity_detector.h"

#include "base/src/stop.h"

#include <algorithm>
#include <cmath>

namespace wobrix::analysis::threshold
{

// The threshold is turned into a linear amplitude once, here, so that each block's RMS is compared
// without a logarithm: -40 dB becomes 10^(-40 / 20) = 0.01.
ActivityDetector::ActivityDetector(std::uint64_t hold_samples, std::size_t block_len, float threshold_db,
                                   std::size_t channel_count)
    : threshold_(std::pow(10.0f, threshold_db / 20.0f)), hold_samples_(hold_samples)
{
    if (channel_count > 0)
        base::check(hold_samples > 0, "hold must be > 0 samples");
    // Counters start full, so each channel counts as active until hold_samples quiet frames have
    // been measured.
    channels_.assign(channel_count, Channel{0.0f, hold_samples});
    work_.assign(block_len, 0.0f);
}

bool ActivityDetector::update(std::span<const core::Control> channels, std::size_t frames) noexcept
{
    base::check(channels.size() == channels_.size(),
                "an activity detector is updated with the channel count it was made for");
    // No early exit on the first active channel: every hold has to advance with each block.
    for (std::size_t c = 0; c < channels_.size(); ++c)
    {
        if (channels[c].is_constant())
        {
            // A constant has no per-frame values, so it is spread over work_ and measured like the
            // rest. This overwrites whatever was gathered in scratch().
            base::check(frames <= work_.size(), "an activity detector's block fits its work buffer");
            std::fill_n(work_.begin(), frames, channels[c].value_at(0));
            measure(c, std::span<const float>(work_).first(frames));
        }
        else
        {
            base::check(frames <= channels[c].values().size(), "each channel holds the block's frames");
            measure(c, channels[c].values().first(frames));
        }
    }
    return is_active();
}

void ActivityDetector::measure_strided(std::size_t channel_index, const float* first, std::size_t frames,
                                       std::size_t stride) noexcept
{
    if (frames == 0)
        return;
    float sum = 0.0f;
    for (std::size_t f = 0; f < frames; ++f)
        sum += first[f * stride] * first[f * stride];
    float rms = std::sqrt(sum / static_cast<float>(frames));

    // The decrement below is capped at what is left, because the unsigned counter would otherwise
    // wrap to a huge hold. With a hold of 1000 and quiet blocks of 256 frames it runs 744, 488,
    // 232, 0.
    Channel& channel = channels_[channel_index];
    channel.level = rms;
    // Written as "below" so that a NaN level restarts the hold rather than ending it.
    if (rms < threshold_)
        channel.hold_counter -= std::min<std::uint64_t>(channel.hold_counter, frames);
    else
        channel.hold_counter = hold_samples_;
}

bool ActivityDetector::is_active() const noexcept
{
    return std::any_of(channels_.begin(), channels_.end(),
                       [](const Channel& channel) { return channel.hold_counter != 0; });
}

void ActivityDetector::reset() noexcept
{
    for (Channel& channel : channels_)
        channel.hold_counter = hold_samples_;
}

} // namespace wobrix::analysis::threshold
