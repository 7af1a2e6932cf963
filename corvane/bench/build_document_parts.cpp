// The build benchmark's document (build_document_parts.h).

#include "corvane/bench/build_document_parts.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/tests/document/generated_live_document.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

namespace build_document_parts
{

using namespace corvane::document;
using clip::Clip;
using clip::mixer::device::DeviceKind;

namespace
{

constexpr int timeline_items = 500;
constexpr int timeline_lanes = 4;
// Channels 0 to 6 take the instances' outputs and send into channel 7, the mixer's output.
constexpr int mixer_channels = 8;
constexpr std::array<DeviceKind, 6> channel_devices = {DeviceKind::gain,       DeviceKind::filter,
                                                       DeviceKind::compressor, DeviceKind::distortion,
                                                       DeviceKind::delay,      DeviceKind::chorus};

const data_type::ChannelType stereo = data_type::ChannelType::audio(data_type::ChannelLayout::stereo);

using corvane_test::SeededIds;

clip::mixer::Step step(SeededIds& ids, clip::mixer::StepKind kind)
{
    return clip::mixer::Step{std::nullopt, std::nullopt, std::move(kind), ids.next<StepId>(), false};
}

// Eight stereo channels of six devices; the first seven send into the last, the output. Returns the channels.
std::vector<ChannelId> add_mixer(SeededIds& id_source, Clip& clip)
{
    std::vector<ChannelId> ids;
    for (int i = 0; i < mixer_channels; ++i)
        ids.push_back(id_source.next<ChannelId>());
    for (int i = 0; i < mixer_channels; ++i)
    {
        std::vector<clip::mixer::Step> steps;
        for (DeviceKind kind : channel_devices)
            steps.push_back(
                step(id_source, clip::mixer::StepKind::device(clip::mixer::device::Device(kind))));
        if (i + 1 < mixer_channels)
            steps.push_back(step(id_source, clip::mixer::StepKind::send(ids.back())));
        clip.mixer.push_channel(ids[i], clip::mixer::MixerChannel{std::move(steps), std::nullopt, stereo});
    }
    clip.mixer.mark_output(ids.back());
    return ids;
}

// The child's one output into one of the holder's input channels.
void route(Clip& holder, const InstanceId& instance, const ChannelId& child_output, const ChannelId& channel)
{
    holder.connections.outputs.emplace(clip::mixer::ChannelSource{clip::mixer::ChannelSource::InstanceOutput{
                                           instance, OutputId::checked(child_output.uuid.to_string())}},
                                       channel);
}

// The clips no other clip plays, in id order.
std::vector<ClipId> top_clips(const Document& document)
{
    std::unordered_set<ClipId> played;
    for (const auto& [id, clip] : document.clips)
        for (const auto& [instance, record] : clip.instances)
            played.insert(record.clip);
    std::vector<ClipId> top;
    for (const auto& [id, clip] : document.clips)
        if (!played.contains(id))
            top.push_back(id);
    std::sort(top.begin(), top.end());
    return top;
}

// A timeline of `item_count` items on 4 lanes, 4 beats apart on each, playing `children` in turn, each item's
// output routed into one of the first 7 of its 8 channels.
Clip timeline_clip(SeededIds& ids, std::int64_t item_count,
                   const std::vector<std::pair<ClipId, ChannelId>>& children)
{
    const auto items_total = static_cast<int>(item_count);
    auto timeline = clip::core::timeline::Timeline::create(clip::core::timeline::Beats{
        4 * std::max(items_total, 1) / timeline_lanes * clip::core::timeline::Beats::ticks_per_beat});
    std::array<clip::core::timeline::Lane, timeline_lanes> lanes;
    std::vector<std::pair<InstanceId, ClipId>> items;
    for (int i = 0; i < items_total; ++i)
    {
        const InstanceId instance = ids.next<InstanceId>();
        lanes[static_cast<std::size_t>(i % timeline_lanes)].items.emplace(
            instance, clip::core::timeline::Beats{4 * (i / timeline_lanes) *
                                                  clip::core::timeline::Beats::ticks_per_beat});
        items.emplace_back(instance, children[static_cast<std::size_t>(i) % children.size()].first);
    }
    for (std::size_t lane = 0; lane < lanes.size(); ++lane)
        timeline->insert_lane(lane, ids.next<LaneId>(), std::move(lanes[lane]));
    Clip holder = Clip::create("Timeline", clip::core::AnyClipCore(std::move(*timeline)));
    const std::vector<ChannelId> channels = add_mixer(ids, holder);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        holder.instances.emplace(items[i].first, clip::ClipInstance{items[i].second, {}, {}});
        route(holder, items[i].first, children[i % children.size()].second,
              channels[i % (channels.size() - 1)]);
    }
    return holder;
}

// A sequence of two stages playing the stack trees `stacks[s]` and `stacks[s + 1]` (wrapping), each stage's
// output routed into one of the sequence's channels. Returns its id and its output channel.
std::pair<ClipId, ChannelId> add_sequence(SeededIds& ids, Document& document,
                                          const std::vector<ClipId>& stacks, std::size_t s)
{
    const std::array<InstanceId, 2> stages = {ids.next<InstanceId>(), ids.next<InstanceId>()};
    Clip sequence = Clip::create(
        "Sequence", clip::core::AnyClipCore(clip::core::sequence::SequenceCore{{stages[0], stages[1]}}));
    const std::vector<ChannelId> channels = add_mixer(ids, sequence);
    for (std::size_t n = 0; n < stages.size(); ++n)
    {
        const ClipId& child = stacks[(s + n) % stacks.size()];
        sequence.instances.emplace(stages[n], clip::ClipInstance{child, {}, {}});
        route(sequence, stages[n], document.clips.at(child).mixer.outputs.front(), channels[n]);
    }
    const ClipId id = ids.next<ClipId>();
    document.clips.emplace(id, std::move(sequence));
    return {id, channels.back()};
}

} // namespace

// A group may be played by two sequences.
Document make_document(std::int64_t clip_count)
{
    SeededIds ids;
    const std::int64_t groups = clip_count / 5;
    Document document = corvane_test::generated_live_document(groups * 4, ids);
    const std::vector<ClipId> stacks = top_clips(document);
    std::vector<std::pair<ClipId, ChannelId>> sequences;
    for (std::int64_t s = 0; s + 1 < clip_count - groups * 4; ++s)
        sequences.push_back(add_sequence(ids, document, stacks, static_cast<std::size_t>(s)));

    const ClipId timeline = ids.next<ClipId>();
    document.clips.emplace(timeline, timeline_clip(ids, timeline_items, sequences));
    return document;
}

Document make_sequence_document()
{
    SeededIds ids;
    Document document = corvane_test::generated_live_document(8, ids);
    add_sequence(ids, document, top_clips(document), 0);
    return document;
}

Document make_timeline_document(std::int64_t item_count)
{
    SeededIds ids;
    Document document = corvane_test::generated_live_document(4, ids);
    const std::vector<ClipId> top = top_clips(document);
    const ClipId child = top.front();
    const ChannelId output = document.clips.at(child).mixer.outputs.front();
    const ClipId timeline = ids.next<ClipId>();
    document.clips.emplace(timeline, timeline_clip(ids, item_count, {{child, output}}));
    return document;
}

} // namespace build_document_parts
