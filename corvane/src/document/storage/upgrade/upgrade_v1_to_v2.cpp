// The step from version 1 to 2: the whole document of "document.json" split into its four members, each step
// given an id and each device parameter path pointed at its step by that id.

#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/upgrade/chain_steps.h"
#include "corvane/src/document/storage/upgrade/convert_clips.h"

#include <cstdint>
#include <map>
#include <utility>
#include <variant>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// This clip's steps by (channel, position); a channel listed twice keeps the ids of its later listing.
using StepLookup = std::map<std::pair<ChannelId, std::uint64_t>, StepId>;

MixerV2 mixer_v2(MixerV1 mixer, StepLookup& lookup, IdSource& ids)
{
    MixerV2 out;
    out.channels.reserve(mixer.channels.size());
    for (ChannelV1& channel : mixer.channels)
    {
        ChannelV2& converted = out.channels.emplace_back();
        converted.id = channel.id;
        converted.name = std::move(channel.name);
        converted.input_type = channel.input_type;
        converted.steps.reserve(channel.steps.size());
        for (std::uint64_t position = 0; position < channel.steps.size(); ++position)
        {
            StepV1& step = channel.steps[position];
            const StepId id{ids.next()};
            lookup.insert_or_assign(std::pair(channel.id, position), id);
            converted.steps.push_back(
                StepV2{id, std::move(step.name), std::move(step.kind), step.bypassed, std::move(step.label)});
        }
    }
    out.outputs = std::move(mixer.outputs);
    return out;
}

// Core input, instance input and modulator parameter paths are the same records in both versions.
struct PathV2
{
    const StepLookup& lookup;
    IdSource& ids;

    InputPathV2 operator()(DeviceParamPathV1& device) const
    {
        const auto found = lookup.find(std::pair(device.channel, device.step_index));
        // A path to no step keeps naming none: a fresh id matches no step of any mixer.
        const StepId step = found != lookup.end() ? found->second : StepId{ids.next()};
        return DeviceParamPathV2{device.channel, step, device.param_index};
    }
    template <class Same> InputPathV2 operator()(Same& path) const { return std::move(path); }
};

ClipV2 clip_v2(ClipV1 clip, IdSource& ids)
{
    StepLookup lookup;
    ClipV2 out;
    out.name = std::move(clip.name);
    out.color = clip.color;
    out.is_public = clip.is_public;
    out.core = std::move(clip.core);
    out.core_input_values = std::move(clip.core_input_values);
    out.instances = std::move(clip.instances);
    out.patch = std::move(clip.patch);
    // The mixer first: the paths look its steps up.
    out.mixer = mixer_v2(std::move(clip.mixer), lookup, ids);
    out.connections.inputs.reserve(clip.connections.inputs.size());
    for (auto& [path, sources] : clip.connections.inputs)
        out.connections.inputs.emplace_back(
            std::visit(PathV2{lookup, ids}, static_cast<InputPathV1::variant&>(path)), std::move(sources));
    out.connections.outputs = std::move(clip.connections.outputs);
    return out;
}

} // namespace

StoredDocumentV2 upgrade_v1_to_v2(DocumentV1 document, IdSource& ids)
{
    StoredDocumentV2 out;
    out.meta = DocumentMetaV2{std::move(document.name), std::move(document.authors), document.sample_rate};
    out.clips = convert_clips<ClipV2>(std::move(document.clips),
                                      [&ids](ClipV1 clip) { return clip_v2(std::move(clip), ids); });
    out.clip_tree = ClipTreeV2{std::move(document.clip_tree.nodes), std::move(document.clip_tree.top_level)};
    out.assets = std::move(document.assets.entries);
    return out;
}

} // namespace corvane::document::storage::upgrade
