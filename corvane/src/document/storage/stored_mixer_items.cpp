// The device kinds of versions 9 to 13 and of the current version hold the same record types, so each device
// moves into the alternative of its own type: the renumbering is the variant's, not a table to keep in step.

#include "corvane/src/document/storage/stored_mixer_items.h"

#include <utility>
#include <variant>

namespace corvane::document::storage
{

namespace
{

using namespace records;

StepKindV14 step_kind_v14(StepKindV9 kind)
{
    if (auto* send = std::get_if<ChannelId>(&kind))
        return *send;
    return std::visit([](auto& device) { return StepKindV14(DeviceV14(std::move(device))); },
                      static_cast<DeviceV9::variant&>(std::get<DeviceV9>(kind)));
}

} // namespace

MixerV14 convert_stored_mixer_items(MixerV9 mixer)
{
    MixerV14 out;
    out.channels.reserve(mixer.channels.size());
    for (ChannelV9& channel : mixer.channels)
    {
        ChannelV14& converted = out.channels.emplace_back();
        converted.id = channel.id;
        converted.name = std::move(channel.name);
        converted.input_type = std::move(channel.input_type);
        converted.steps.reserve(channel.steps.size());
        for (StepV9& step : channel.steps)
            converted.steps.push_back(StepV14{step.id, std::move(step.name),
                                              step_kind_v14(std::move(step.kind)), step.bypassed,
                                              std::move(step.label)});
    }
    out.outputs = std::move(mixer.outputs);
    return out;
}

} // namespace corvane::document::storage
