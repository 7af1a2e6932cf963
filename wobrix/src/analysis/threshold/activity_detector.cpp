// Activity detection by block RMS and a hold counter. Construction on the control side; update on the audio
// thread.

#include "wobrix/src/analysis/threshold/activity_detector.h"

#include "base/src/stop.h"

#include <algorithm>
#include <cmath>

namespace wobrix::analysis::threshold
{

ActivityDetector::ActivityDetector(std::uint64_t hold_samples, std::size_t block_len, float threshold_db,
                                   std::size_t channel_count)
    : threshold_(std::pow(10.0f, threshold_db / 20.0f)), hold_samples_(hold_samples)
{
    if (channel_count > 0)
        base::check(hold_samples > 0, "hold must be > 0 samples");
    channels_.assign(channel_count, Channel{0.0f, hold_samples});
    work_.assign(block_len, 0.0f);
}

bool ActivityDetector::update(std::span<const core::Control> channels, std::size_t frames) noexcept
{
    base::check(channels.size() == channels_.size(),
                "an activity detector is updated with the channel count it was made for");
    bool active = false;
    for (std::size_t c = 0; c < channels_.size(); ++c)
    {
        std::span<const float> samples;
        if (channels[c].is_constant())
        {
            base::check(frames <= work_.size(), "an activity detector's block fits its work buffer");
            std::fill_n(work_.begin(), frames, channels[c].value_at(0));
            samples = std::span<const float>(work_).first(frames);
        }
        else
        {
            base::check(frames <= channels[c].values().size(), "each channel holds the block's frames");
            samples = channels[c].values().first(frames);
        }
        float sum = 0.0f;
        for (float x : samples)
            sum += x * x;
        float rms = std::sqrt(sum / static_cast<float>(frames));

        Channel &channel = channels_[c];
        channel.level = rms;
        if (rms < threshold_)
            channel.hold_counter -= std::min<std::uint64_t>(channel.hold_counter, frames);
        else
            channel.hold_counter = hold_samples_;
        active = active || channel.hold_counter != 0;
    }
    return active;
}

} // namespace wobrix::analysis::threshold
