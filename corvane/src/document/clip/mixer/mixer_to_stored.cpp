// A mixer's stored record for a save: channels in channel order, each step with its texts, id, bypass flag
// and kind (a send's target or the device's stored record), then the outputs in order.

#include "base/src/stop.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/clip/stored_values.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/stored_device.h"

namespace corvane::document::clip::mixer
{

namespace
{

namespace records = storage::records;

records::StepV14 stored_step(const Step& step)
{
    records::StepV14 stored;
    stored.id = step.id;
    stored.name = step.name;
    stored.label = step.label;
    stored.bypassed = step.bypassed;
    if (const ChannelId* target = step.kind.as_send())
        stored.kind = records::StepKindV14(std::in_place_index<0>, *target);
    else
        stored.kind =
            records::StepKindV14(std::in_place_index<1>, storage::device_to_stored(*step.kind.as_device()));
    return stored;
}

} // namespace

records::MixerV14 Mixer::to_stored() const
{
    records::MixerV14 stored;
    stored.channels.reserve(channels.size());
    for (const ChannelId& id : channels)
    {
        const MixerChannel* record = channel(id);
        base::check(record != nullptr, "no entry found for key");
        records::ChannelV14 channel_record;
        channel_record.id = id;
        channel_record.name = record->name;
        channel_record.input_type = stored_channel_type(record->input_type);
        channel_record.steps.reserve(record->steps.size());
        for (const Step& step : record->steps)
            channel_record.steps.push_back(stored_step(step));
        stored.channels.push_back(std::move(channel_record));
    }
    stored.outputs = outputs;
    return stored;
}

} // namespace corvane::document::clip::mixer
