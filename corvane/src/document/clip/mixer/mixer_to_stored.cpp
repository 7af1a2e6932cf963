// A mixer's stored record for a save: channels in channel order, each step with its texts, id, bypass flag
// and kind (a send's target or the device's stored record), then the outputs in order.

#include "base/src/stop.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/clip/stored_values.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/stored_device.h"

#include <cstddef>

namespace corvane::document::clip::mixer
{

namespace
{

namespace records = storage::records;

// Fills a record made in its list, so that neither it nor its device is moved again.
void fill_stored_step(records::StepV14& stored, const Step& step)
{
    stored.id = step.id;
    stored.name = step.name;
    stored.label = step.label;
    stored.bypassed = step.bypassed;
    if (const ChannelId* target = step.kind.as_send())
        stored.kind.emplace<0>(*target);
    else
        stored.kind.emplace<1>(storage::device_to_stored(*step.kind.as_device()));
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
        records::ChannelV14& channel_record = stored.channels.emplace_back();
        channel_record.id = id;
        channel_record.name = record->name;
        channel_record.input_type = stored_channel_type(record->input_type);
        channel_record.steps.resize(record->steps.size());
        for (std::size_t i = 0; i < record->steps.size(); ++i)
            fill_stored_step(channel_record.steps[i], record->steps[i]);
    }
    stored.outputs = outputs;
    return stored;
}

} // namespace corvane::document::clip::mixer
