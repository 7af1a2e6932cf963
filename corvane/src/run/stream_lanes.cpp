// Releasing and resetting stream lanes. Audio thread: compare-and-swap on the claim words, stop words to the
// worker; nothing waits, allocates or frees.

#include "corvane/src/run/stream_lanes.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace corvane::run
{
namespace
{

constexpr std::uint64_t low_half = 0xffff'ffff;

} // namespace

void StreamLanes::reset(std::size_t lane) noexcept
{
    // The lane's stop moves its sequence on and hands its head block back to the worker.
    pool_.lanes()[lane].stop();
}

void StreamLanes::release_voice(std::size_t slot) noexcept
{
    const auto words = pool_.claim_words();
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        // Acquire: pairs with the compare-and-swap of the claim this voice made.
        const std::uint64_t word = words[i].load(std::memory_order_acquire);
        if ((word & low_half) != slot + 1)
            continue;
        if (wobrix::io::stream::pool::release_lane(words, {i, word}))
            reset(i);
    }
}

void StreamLanes::retain_sources(
    std::span<const std::shared_ptr<const wobrix::core::AudioBuffer>> sources) noexcept
{
    const auto words = pool_.claim_words();
    const auto by_address = [](const std::shared_ptr<const wobrix::core::AudioBuffer>& a,
                               const wobrix::core::AudioBuffer* b) { return std::less<>()(a.get(), b); };
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        const std::uint64_t word = words[i].load(std::memory_order_acquire); // pairs as in release_voice
        if ((word & low_half) == 0)
        {
            reset(i);
            continue;
        }
        const wobrix::core::AudioBuffer* source = pool_.lanes()[i].head_block().get();
        if (source == nullptr)
            continue;
        const auto found = std::lower_bound(sources.begin(), sources.end(), source, by_address);
        if (found != sources.end() && found->get() == source)
            continue;
        // Whether the release wins a race with the owner's own release does not matter: the lane is reset.
        (void)wobrix::io::stream::pool::release_lane(words, {i, word});
        reset(i);
    }
}

} // namespace corvane::run
