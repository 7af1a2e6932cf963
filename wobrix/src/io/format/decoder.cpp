// The channel-count rule shared by every operation that needs a channel count.

#include "wobrix/src/io/format/decoder.h"

#include <bit>

namespace wobrix::io::format
{

// Maps a declared layout to its number of channels by visiting the variant with one overload per
// kind, so a kind added without a rule fails to compile. Only an undeclared layout gives none; an
// empty mask or label list gives a present zero, which callers must tell apart.
std::optional<std::size_t> channel_count(const ChannelLayout& layout) noexcept
{
    struct Count
    {
        std::optional<std::size_t> operator()(std::monostate) const noexcept { return std::nullopt; }
        std::optional<std::size_t> operator()(const PositionedChannels& p) const noexcept
        {
            return static_cast<std::size_t>(std::popcount(p.mask));
        }
        std::optional<std::size_t> operator()(const DiscreteChannels& d) const noexcept { return d.count; }
        std::optional<std::size_t> operator()(const AmbisonicChannels& a) const noexcept
        {
            // Order 0 gives 1 channel and order 3 gives 4 × 4 = 16.
            std::size_t side = std::size_t{a.order} + 1;
            return side * side;
        }
        std::optional<std::size_t> operator()(const LabelledChannels& l) const noexcept
        {
            return l.labels.size();
        }
    };
    return std::visit(Count{}, layout);
}

} // namespace wobrix::io::format
