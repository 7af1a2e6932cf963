// New channels with their default steps, moving a step, and copying a device step.

#include "corvane/src/document/clip/mixer/channel.h"

#include <algorithm>
#include <iterator>

namespace corvane::document::clip::mixer
{

namespace
{

// Builds a channel's starting steps, reorders steps by id and answers what one step does to the
// signal type. Steps made here carry a fresh id, a device with its defaults, no texts and no
// bypass. Both the typing and the clipboard copy tell a device from a send by as_device, which
// gives null for a send.
Step default_step(device::DeviceKind kind)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(device::Device(kind)), StepId::new_v4(), false};
}

} // namespace

bool operator==(const MixerChannel&, const MixerChannel&) = default;

std::optional<CopiedDevice> Step::to_copied_device() const
{
    const device::Device* device = kind.as_device();
    if (device == nullptr)
        return std::nullopt;
    return CopiedDevice{name, label, *device, bypassed};
}

data_type::ChannelType Step::output_type(data_type::ChannelType input) const noexcept
{
    const device::Device* device = kind.as_device();
    if (device == nullptr || bypassed)
        return input;
    return device_output_type(device->kind(), input).value_or(input);
}

MixerChannel MixerChannel::with_default_steps(std::optional<std::string> name, data_type::ChannelType type)
{
    MixerChannel channel{{}, std::move(name), type};
    if (type.layout() == data_type::ChannelLayout::stereo)
        channel.steps.push_back(default_step(device::DeviceKind::pan));
    if (type.is_audio())
        channel.steps.push_back(default_step(device::DeviceKind::gain));
    return channel;
}

void MixerChannel::move_step(const StepId& id, std::size_t index)
{
    auto found = std::find_if(steps.begin(), steps.end(), [&](const Step& step) { return step.id == id; });
    if (found == steps.end())
        return;
    auto from = static_cast<std::size_t>(std::distance(steps.begin(), found));
    if (from == index)
        return;
    // The step is moved out before the erase, which shifts later steps over its slot and
    // invalidates the iterator.
    Step moved = std::move(*found);
    steps.erase(found);
    // The index counts positions in the list without the step: moving A to 2 in A B C D leaves B C
    // D, then gives B C A D. An index past the end appends.
    std::size_t to = std::min(index, steps.size());
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

} // namespace corvane::document::clip::mixer
