// Mixer channels turned into their views.

#include "backend/src/mapping/channel_views.h"

#include "backend/src/mapping/messages.h"
#include "backend/src/mapping/param_views.h"
#include "base/src/stop.h"

namespace backend::mapping
{

// The result runs parallel to `channel.steps`, sends and bypassed steps included, so that
// device_views can index both with one counter. A channel without steps gives an empty list.
std::vector<corvane::document::data_type::ChannelType>
step_output_types(const corvane::document::clip::mixer::MixerChannel& channel)
{
    std::vector<corvane::document::data_type::ChannelType> types;
    types.reserve(channel.steps.size());
    corvane::document::data_type::ChannelType type = channel.input_type;
    for (const corvane::document::clip::mixer::Step& step : channel.steps)
    {
        // Each step starts from the type the step before it gave. With input type A, a device that
        // turns A into B and then a bypassed step, the list is B, B.
        type = step.output_type(type);
        types.push_back(type);
    }
    return types;
}

std::vector<protocol::answer::DeviceView>
device_views(std::span<const corvane::document::clip::mixer::Step> steps,
             std::span<const corvane::document::data_type::ChannelType> output_types)
{
    // Checked before the loop, which reads `output_types[i]` for a step index without a further
    // bounds test.
    base::check(output_types.size() == steps.size(), messages::step_types_listed);
    std::vector<protocol::answer::DeviceView> views;
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        const corvane::document::clip::mixer::Step& step = steps[i];
        const corvane::document::clip::mixer::device::Device* device = step.kind.as_device();
        // `i` still advances past a send, so the next device reads the type at its own step index
        // and not at its place among the views.
        if (device == nullptr)
            continue;
        protocol::answer::DeviceView view;
        view.step = step.id;
        view.name = step.name;
        view.kind = device->kind();
        view.output_data_type = output_types[i];
        view.params = param_views(*device);
        view.bypassed = step.bypassed;
        view.label = step.label;
        views.push_back(std::move(view));
    }
    return views;
}

protocol::answer::ChannelView channel_view(const corvane::document::clip::mixer::MixerChannel& channel)
{
    const std::vector<corvane::document::data_type::ChannelType> types = step_output_types(channel);
    protocol::answer::ChannelView view;
    view.name = channel.name;
    view.input_data_type = channel.input_type;
    // Asked of the model and not read from the last entry of `types`, which does not exist for a
    // channel without steps.
    view.output_data_type = channel.output_type();
    view.devices = device_views(channel.steps, types);
    return view;
}

} // namespace backend::mapping
