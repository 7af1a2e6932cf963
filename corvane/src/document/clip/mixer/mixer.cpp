// The mixer's channel and output edits.

#include "corvane/src/document/clip/mixer/mixer.h"

#include "base/src/stop.h"

#include <algorithm>
#include <iterator>

namespace corvane::document::clip::mixer
{

// Edits the map of channel records together with the ordered id lists beside it. A channel gets
// its record and its place first, may then be marked as an output, and must leave the outputs
// before it is removed. Broken preconditions on outputs and positions stop the program, whereas
// looking up or removing an unknown id just yields nothing.
bool operator==(const Mixer&, const Mixer&) = default;

const MixerChannel* Mixer::channel(const ChannelId& id) const noexcept
{
    auto found = channel_records.find(id);
    return found == channel_records.end() ? nullptr : &found->second;
}

MixerChannel* Mixer::channel(const ChannelId& id) noexcept
{
    auto found = channel_records.find(id);
    return found == channel_records.end() ? nullptr : &found->second;
}

void Mixer::push_channel(const ChannelId& id, MixerChannel channel)
{
    channel_records.insert_or_assign(id, std::move(channel));
    channels.push_back(id);
}

void Mixer::insert_channel_at(const ChannelId& id, MixerChannel channel, std::size_t index)
{
    // With three channels, 0 to 3 are accepted, and 3 appends.
    if (index > channels.size())
        base::fatal_stopf("a channel is inserted within the order, not at %zu of %zu", index,
                          channels.size());
    channel_records.insert_or_assign(id, std::move(channel));
    channels.insert(channels.begin() + static_cast<std::ptrdiff_t>(index), id);
}

void Mixer::mark_output(const ChannelId& id)
{
    base::check(channel_records.contains(id), "assertion failed: self.contains(&id)");
    outputs.push_back(id);
}

void Mixer::mark_output_at(const ChannelId& id, std::size_t index)
{
    base::check(channel_records.contains(id), "assertion failed: self.contains(&id)");
    if (index > outputs.size())
        base::fatal_stopf("an output is marked within the outputs, not at %zu of %zu", index, outputs.size());
    outputs.insert(outputs.begin() + static_cast<std::ptrdiff_t>(index), id);
}

std::optional<std::pair<MixerChannel, std::size_t>> Mixer::remove_channel(const ChannelId& id)
{
    // Otherwise the outputs would keep an id that has no record.
    base::check(std::find(outputs.begin(), outputs.end(), id) == outputs.end(),
                "unmark an output before removing it");
    auto listed = std::find(channels.begin(), channels.end(), id);
    if (listed == channels.end())
        return std::nullopt;
    // Taken before the erase, which invalidates the iterator. Removing b from a, b, c gives 1, and
    // inserting it again at 1 restores the order.
    auto index = static_cast<std::size_t>(std::distance(channels.begin(), listed));
    auto record = channel_records.find(id);
    base::check(record != channel_records.end(), "an ordered channel exists");
    channels.erase(listed);
    // Moved out first, since erasing the entry destroys its record.
    MixerChannel removed = std::move(record->second);
    channel_records.erase(record);
    return std::pair{std::move(removed), index};
}

} // namespace corvane::document::clip::mixer
