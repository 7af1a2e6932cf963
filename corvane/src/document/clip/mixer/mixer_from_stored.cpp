// A clip's stored mixer made live after a read. The readers check no references inside a mixer, so the
// outputs and sends that name a channel it lacks are dropped here, each with a warning, rather than reaching
// the analyses, which require them. Control thread.

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/tidy.h"

#include <utility>
#include <variant>

namespace corvane::document::clip::mixer
{

namespace
{

namespace records = storage::records;

data_type::ChannelType live_type(const records::ChannelTypeV8& stored) noexcept
{
    if (const auto* layout = std::get_if<records::ChannelLayoutV8>(&stored))
        return data_type::ChannelType::audio(*layout == records::ChannelLayoutV8::mono
                                                 ? data_type::ChannelLayout::mono
                                                 : data_type::ChannelLayout::stereo);
    return data_type::ChannelType::notes();
}

} // namespace

Mixer Mixer::tidy_after_read(records::MixerV14 stored)
{
    // The channel records are placed first, so that a send can check its target against them; the steps
    // follow once each channel is known.
    Mixer mixer;
    mixer.channels.reserve(stored.channels.size());
    // Reserving for none would still allocate buckets.
    if (!stored.channels.empty())
        mixer.channel_records.reserve(stored.channels.size());
    for (const records::ChannelV14& channel : stored.channels)
    {
        if (!mixer.channel_records
                 .try_emplace(channel.id, MixerChannel{{}, std::nullopt, live_type(channel.input_type)})
                 .second)
            base::fatal_stop("the document's tidy refuses a mixer listing a channel twice");
        mixer.channels.push_back(channel.id);
    }
    auto held = [&](const ChannelId& id) { return mixer.channel_records.contains(id); };

    for (records::ChannelV14& channel : stored.channels)
    {
        MixerChannel& live = mixer.channel_records.at(channel.id);
        live.name = storage::tidy_read_name("channel name", std::move(channel.name));
        live.steps.reserve(channel.steps.size());
        for (records::StepV14& step : channel.steps)
        {
            const ChannelId* target = std::get_if<ChannelId>(&step.kind);
            if (target != nullptr && !held(*target))
            {
                base::log::warn(storage::tidy_log_target,
                                "Dropped a send into a channel the mixer doesn't hold",
                                {{"channel", target->to_string()}, {"step", step.id.to_string()}});
                continue;
            }
            std::optional<std::string> name = storage::tidy_read_name("step name", std::move(step.name));
            std::optional<std::string> label = storage::tidy_read_name("step label", std::move(step.label));
            StepKind kind = target != nullptr ? StepKind::send(*target)
                                              : StepKind::device(device::Device::from_stored_clamped(
                                                    std::get<records::DeviceV14>(step.kind)));
            live.steps.push_back(
                Step{std::move(name), std::move(label), std::move(kind), step.id, step.bypassed});
        }
    }
    // The stored list is taken over and compacted in place, keeping the outputs' order and the warnings'.
    mixer.outputs = std::move(stored.outputs);
    auto kept = mixer.outputs.begin();
    for (const ChannelId& output : mixer.outputs)
    {
        if (!held(output))
        {
            base::log::warn(storage::tidy_log_target, "Dropped a mixer output that names no channel",
                            {{"channel", output.to_string()}});
            continue;
        }
        *kept++ = output;
    }
    mixer.outputs.erase(kept, mixer.outputs.end());
    return mixer;
}

} // namespace corvane::document::clip::mixer
