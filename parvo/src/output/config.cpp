// Configuration choice among a device's supported ranges and the start's fallbacks.

#include "parvo/src/output/config.h"

#include "base/src/log.h"

#include <algorithm>
#include <limits>

namespace parvo::output
{

namespace
{

constexpr std::string_view log_target = "audio_runtime";

// An absent optional places no constraint, so a call with three empty optionals accepts any range
// whose bounds are in order. The bounds themselves count as inside: 44100 to 48000 admits a rate
// of 48000 and refuses 48001.
bool matches(const host::OutputConfigRange& range, std::optional<std::uint16_t> channels,
             std::optional<std::uint32_t> rate, std::optional<std::uint32_t> buffer_frames)
{
    // A range whose bounds are reversed holds no rate at all.
    if (range.lowest_rate > range.highest_rate)
        return false;
    if (channels && range.channels != *channels)
        return false;
    if (rate && (*rate < range.lowest_rate || *rate > range.highest_rate))
        return false;
    // A range that reports no buffer limits passes whatever size was requested. The device can
    // then still refuse that size when the stream is built, which is the case stream_build_error
    // translates.
    if (buffer_frames && range.buffer &&
        (*buffer_frames < range.buffer->lowest || *buffer_frames > range.buffer->highest))
        return false;
    return true;
}

// Turns the 0 that stands for "no request" into an empty optional. That switches off the buffer
// test in matches and leaves the frame count of the resulting configuration unset.
std::optional<std::uint32_t> frames_if_any(std::uint32_t buffer_frames)
{
    return buffer_frames > 0 ? std::optional<std::uint32_t>(buffer_frames) : std::nullopt;
}

// The fallback of DeviceDefault and Preferred: the default configuration itself.
base::Result<host::OutputConfig, AudioLoopError> from_defaults(const host::DefaultOutputConfig& defaults,
                                                               std::uint32_t buffer_frames)
{
    host::OutputConfig config{defaults.channels, defaults.sample_rate, frames_if_any(buffer_frames)};
    // The buffer limits are tested again here because the search before this fallback may have
    // failed on the buffer alone. With default limits of 64 to 4096, a request for 8192 frames
    // ends in UnsupportedBufferSize instead of a configuration outside those limits.
    if (buffer_frames > 0 && defaults.buffer &&
        (buffer_frames < defaults.buffer->lowest || buffer_frames > defaults.buffer->highest))
        return base::fail(AudioLoopError{AudioLoopError::UnsupportedBufferSize{buffer_frames}});
    return config;
}

} // namespace

std::optional<host::OutputConfig> choose_output_config(const host::Device& device,
                                                       std::optional<std::uint16_t> channels,
                                                       std::optional<std::uint32_t> rate,
                                                       std::optional<std::uint32_t> buffer_frames)
{
    if (!device.is_output())
        return std::nullopt;
    auto ranges = device.supported_output_configs();
    if (!ranges)
        return std::nullopt;
    // The device's own order decides: the first range that passes is used, and later ones are not
    // compared with it.
    for (const host::OutputConfigRange& range : *ranges)
    {
        if (!matches(range, channels, rate, buffer_frames))
            continue;
        // The sum is taken in 64 bits: two rates near the top of u32 would overflow.
        std::uint32_t midpoint = static_cast<std::uint32_t>(
            (std::uint64_t{range.lowest_rate} + std::uint64_t{range.highest_rate}) / 2);
        // A requested rate is already inside the range once matches has passed, so it comes
        // through unchanged; without one the midpoint is used, 28000 for a range of 8000 to 48000.
        // std::clamp requires its lower bound not to exceed the upper, which holds because matches
        // refuses reversed ranges.
        std::uint32_t chosen = std::clamp(rate.value_or(midpoint), range.lowest_rate, range.highest_rate);
        return host::OutputConfig{channels.value_or(range.channels), chosen, buffer_frames};
    }
    return std::nullopt;
}

std::vector<RateRange> supported_sample_rates(const host::Device& device)
{
    if (!device.is_output())
        return {};
    // The default configuration is read only for its channel count, which selects the ranges
    // below.
    auto defaults = device.default_output_config();
    if (!defaults)
        return {};
    auto ranges = device.supported_output_configs();
    if (!ranges)
        return {};

    std::vector<RateRange> rates;
    for (const host::OutputConfigRange& range : *ranges)
        if (range.channels == defaults->channels)
            rates.push_back({range.lowest_rate, range.highest_rate});
    // Ordering by the lower bound lets the merge below compare each range with the last merged one
    // alone.
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RateRange& a, const RateRange& b) { return a.lowest < b.lowest; });

    std::vector<RateRange> merged;
    for (const RateRange& range : rates)
    {
        if (!merged.empty())
        {
            RateRange& last = merged.back();
            // One past the upper bound, so that ranges which touch without overlapping also join:
            // 8000 to 16000 and 16001 to 48000 become 8000 to 48000. At the largest 32-bit value
            // the addition would wrap to 0 and keep overlapping ranges apart, so the bound stays
            // as it is.
            std::uint32_t reach =
                last.highest == std::numeric_limits<std::uint32_t>::max() ? last.highest : last.highest + 1;
            if (reach >= range.lowest)
            {
                // The maximum matters when a range lies inside the previous one: 16000 to 32000
                // after 8000 to 48000 must not pull the end down to 32000.
                last.highest = std::max(last.highest, range.highest);
                continue;
            }
        }
        merged.push_back(range);
    }
    return merged;
}

base::Result<host::OutputConfig, AudioLoopError>
choose_stream_config(const host::Device& device, const host::DefaultOutputConfig& defaults,
                     const SampleRateRequest& request, std::uint32_t buffer_frames)
{
    auto frames = frames_if_any(buffer_frames);
    // A required rate never reaches from_defaults: it is met exactly or the start fails.
    if (const auto* required = std::get_if<SampleRateRequest::Required>(&request.value))
    {
        if (auto config = choose_output_config(device, defaults.channels, required->rate, frames))
            return *config;
        // A second look without the buffer constraint tells a refused buffer from a refused rate.
        if (frames && choose_output_config(device, defaults.channels, required->rate, std::nullopt))
            return base::fail(AudioLoopError{AudioLoopError::UnsupportedBufferSize{buffer_frames}});
        return base::fail(AudioLoopError{AudioLoopError::UnsupportedRate{required->rate}});
    }

    // DeviceDefault and Preferred differ only in the rate searched for. If Preferred asks for
    // 96000 and no range allows it, the result is the default configuration at its own rate, still
    // carrying the requested frame count if that fits the default's limits.
    std::uint32_t rate = defaults.sample_rate;
    if (const auto* preferred = std::get_if<SampleRateRequest::Preferred>(&request.value))
        rate = preferred->rate;
    if (auto config = choose_output_config(device, defaults.channels, rate, frames))
        return *config;
    return from_defaults(defaults, buffer_frames);
}

AudioLoopError stream_build_error(const host::PlatformError& error, const SampleRateRequest& request,
                                  std::uint32_t buffer_frames)
{
    if (error.kind() == host::PlatformErrorKind::unsupported_config)
    {
        std::optional<AudioLoopError> explained;
        // The buffer is blamed before the rate: a request with both 256 frames and a required
        // 96000 Hz reports the buffer size. With neither, nothing in the request explains the
        // refusal and the platform error is returned below.
        if (buffer_frames > 0)
            explained = AudioLoopError{AudioLoopError::UnsupportedBufferSize{buffer_frames}};
        else if (const auto* required = std::get_if<SampleRateRequest::Required>(&request.value))
            explained = AudioLoopError{AudioLoopError::UnsupportedRate{required->rate}};
        if (explained)
        {
            // The error returned next has no room for the platform's own text, so the log is where
            // that detail is kept.
            base::log::warn(log_target, fill(messages::stream_refused, error.text()));
            return *explained;
        }
    }
    return AudioLoopError{AudioLoopError::BuildStreamFailed{error}};
}

} // namespace parvo::output
