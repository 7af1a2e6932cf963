// Designing a load's rate conversions and converting a whole asset. Load threads and the calling thread.

#include "corvane/src/run/rate_conversion.h"

#include "base/src/stop.h"
#include "corvane/src/run/contents_messages.h"

#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

namespace corvane::run
{

std::shared_ptr<const RateConversion> design_conversion(std::uint32_t source, std::uint32_t target)
{
    auto design = RateConversion::design(source, target, wobrix::core::resample::system_design_parameters,
                                         wobrix::core::resample::coefficient_size);
    if (!design.ok())
        base::fatal_stop(messages::conversion_design);
    return std::make_shared<const RateConversion>(design.value());
}

std::optional<const char*> asset_rate_refusal(std::uint32_t source, std::uint32_t target)
{
    if (source == 0)
        return messages::no_sample_rate;
    auto design = RateConversion::design(source, target, wobrix::core::resample::system_design_parameters,
                                         wobrix::core::resample::coefficient_size);
    // Any other refusal comes from the engine's own rate or parameters, which design_conversion stops on.
    if (!design.ok() && design.error() == wobrix::core::resample::ResamplerDesignError::too_large)
        return messages::rate_too_far;
    return std::nullopt;
}

base::Result<wobrix::core::AudioBuffer> try_zeroed_buffer(std::size_t channels, std::uint64_t frames)
{
    // Refused before asking, so a crafted size never reaches the allocator's own overflow stop.
    unsigned __int128 bytes = static_cast<unsigned __int128>(channels) * frames * sizeof(float);
    if (bytes > static_cast<unsigned __int128>(std::numeric_limits<std::ptrdiff_t>::max()))
        return base::fail_message(messages::out_of_memory);
    try
    {
        return wobrix::core::AudioBuffer(channels, static_cast<std::size_t>(frames));
    }
    catch (const std::bad_alloc&)
    {
        return base::fail_message(messages::out_of_memory);
    }
    catch (const std::length_error&)
    {
        return base::fail_message(messages::out_of_memory);
    }
}

std::optional<std::uint64_t> converted_length(const RateConversion& conversion, std::uint64_t frames) noexcept
{
    using u128 = unsigned __int128;
    const u128 source = conversion.source_rate();
    const u128 length = (u128{frames} * conversion.target_rate() + source - 1) / source;
    if (length > std::numeric_limits<std::uint64_t>::max())
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

base::Result<wobrix::core::AudioBuffer> convert_buffer(const RateConversion& conversion,
                                                       const wobrix::core::AudioBuffer& buffer)
{
    std::optional<std::uint64_t> frames = converted_length(conversion, buffer.frames());
    if (!frames)
        base::fatal_stop(messages::converted_fits);
    auto converted = try_zeroed_buffer(buffer.channels(), *frames);
    if (!converted.ok() || *frames == 0)
        return converted;
    std::optional<wobrix::core::resample::SourcePosition> from = conversion.seek_helper(0);
    base::check(from.has_value(), messages::converted_fits);
    // Every channel at once: they share the position arithmetic.
    std::vector<std::span<const float>> in;
    std::vector<std::span<float>> out;
    for (std::size_t c = 0; c < buffer.channels(); ++c)
    {
        in.push_back(buffer.channel(c));
        out.push_back(converted->channel_mut(c));
    }
    conversion.render(in, 0, *from, out);
    return converted;
}

} // namespace corvane::run
