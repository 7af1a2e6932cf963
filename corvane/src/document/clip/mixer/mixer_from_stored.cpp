// A clip's stored mixer made live after a read. The readers check no references inside a mixer, so the
// outputs and sends that name a channel it lacks are dropped here, each with a warning, rather than reaching
// the analyses, which require them. Control thread.

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/tidy.h"

#include <unordered_set>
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
    std::unordered_set<ChannelId> held;
    for (const records::ChannelV14& channel : stored.channels)
        if (!held.insert(channel.id).second)
            base::fatal_stop("the document's tidy refuses a mixer listing a channel twice");

    Mixer mixer;
    for (records::ChannelV14& channel : stored.channels)
    {
        MixerChannel live{{},
                          storage::tidy_read_name("channel name", std::move(channel.name)),
                          live_type(channel.input_type)};
        live.steps.reserve(channel.steps.size());
        for (records::StepV14& step : channel.steps)
        {
            const ChannelId* target = std::get_if<ChannelId>(&step.kind);
            if (target != nullptr && !held.contains(*target))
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
        mixer.push_channel(channel.id, std::move(live));
    }
    for (const ChannelId& output : stored.outputs)
    {
        if (!held.contains(output))
        {
            base::log::warn(storage::tidy_log_target, "Dropped a mixer output that names no channel",
                            {{"channel", output.to_string()}});
            continue;
        }
        mixer.mark_output(output);
    }
    return mixer;
}

} // namespace corvane::document::clip::mixer
