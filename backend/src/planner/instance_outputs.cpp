// The instance-outputs planner.

#include "backend/src/planner/instance_outputs.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/planner/conversions.h"
#include "backend/src/planner/lookups.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/output_id_of.h"

#include <algorithm>
#include <string>
#include <utility>

namespace backend::planner
{

namespace
{

namespace edits = workspace::project::document;
using cd::clip::mixer::ChannelSource;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::MixerEdit;
using workspace::project::MutationError;

// The two audio types tied by the upmix rule: a mono output may feed a stereo channel, but a
// stereo output needs a stereo channel of its own.
constexpr ChannelType mono = ChannelType::audio(ChannelLayout::mono);
constexpr ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// One output of the played clip. The type is what its channel puts out, not what it takes in; the
// holder's channels are matched by what they take in.
struct PlayedOutput
{
    cd::OutputId id;
    ChannelType type;
};

// Keeps the mixer's output order, which later decides the order of the new channels and of the
// routes. The first output without a channel record ends the search with its id in the error.
base::Result<std::vector<PlayedOutput>, MutationError> played_outputs(const cd::clip::Clip& played)
{
    std::vector<PlayedOutput> outputs;
    for (const cd::ChannelId& channel : played.mixer.outputs)
    {
        const cd::clip::mixer::MixerChannel* record = played.mixer.channel(channel);
        if (record == nullptr)
            return base::fail(MutationError{MutationError::UnknownChannel{channel}});
        outputs.push_back({cd::clip::core::output_id_of(channel), record->output_type()});
    }
    return outputs;
}

// The types the holder needs a new channel for, in the order the outputs first need them.
std::vector<ChannelType> needed_types(const ChannelsByType& channels,
                                      const std::vector<PlayedOutput>& outputs)
{
    // Stereo counts as available even if only a later output calls for it, since that output will
    // get a stereo channel made. With no channels in the holder, outputs mono then stereo need
    // just stereo, and the mono one upmixes; a lone mono output needs mono.
    const bool stereo_available =
        channels.has(stereo) || std::any_of(outputs.begin(), outputs.end(),
                                            [](const PlayedOutput& output) { return output.type == stereo; });
    std::vector<ChannelType> needed;
    for (const PlayedOutput& output : outputs)
    {
        if (channels.has(output.type) || (output.type == mono && stereo_available))
            continue;
        // Each type is listed once, so two stereo outputs share one new channel.
        if (std::find(needed.begin(), needed.end(), output.type) == needed.end())
            needed.push_back(output.type);
    }
    return needed;
}

} // namespace

// Keyed by input type, since these channels will receive the outputs. A later channel of a type
// already seen is passed over, so the earliest in mixer order wins.
ChannelsByType ChannelsByType::first_of(const cd::clip::mixer::Mixer& mixer)
{
    ChannelsByType channels;
    for (const cd::ChannelId& id : mixer.channels)
    {
        const cd::clip::mixer::MixerChannel* record = mixer.channel(id);
        base::check(record != nullptr, "no entry found for key");
        if (!channels.has(record->input_type))
            channels.set(record->input_type, id);
    }
    return channels;
}

// An exact match comes before the upmix, so a mono output uses a mono channel even when a stereo
// one exists. The returned reference points into this object and must not outlive it.
const cd::ChannelId& ChannelsByType::channel_for(ChannelType type) const
{
    if (const std::optional<cd::ChannelId>& own = channels_[type.code()])
        return *own;
    const std::optional<cd::ChannelId>& upmix = channels_[stereo.code()];
    // Holds for the planner below because a channel has been set for each needed type before any
    // output is routed.
    base::check(type == mono && upmix.has_value(),
                "every output type has a channel or upmixes into a stereo one");
    return *upmix;
}

// Works out the missing types first, then creates their channels, then routes the outputs. The
// edits are only collected, so a refusal midway returns the error and leaves the document
// unchanged.
base::Result<std::vector<DocumentEdit>, MutationError> plan_instance_outputs(const cd::Document& document,
                                                                             const cd::ClipId& clip_id,
                                                                             const cd::InstanceId& instance,
                                                                             PlanDraws& draws)
{
    auto found = find_clip(document, clip_id);
    if (!found)
        return base::fail(std::move(found).error());
    const cd::clip::Clip* clip = *found;
    const auto record = clip->instances.find(instance);
    if (record == clip->instances.end())
        return base::fail(MutationError{MutationError::UnknownInstance{instance}});
    const cd::ClipId played_id = record->second.clip;
    const cd::clip::Clip* played = document.clip(played_id);
    if (played == nullptr)
        return base::fail(MutationError{MutationError::UnknownClip{played_id}});

    ChannelsByType channels = ChannelsByType::first_of(clip->mixer);
    auto outputs = played_outputs(*played);
    if (!outputs)
        return base::fail(std::move(outputs).error());
    const std::vector<ChannelType> needed = needed_types(channels, *outputs);
    const std::string base_name =
        played->name ? *played->name : default_clip_name(cd::clip::core::kind_of(played->core));

    std::vector<DocumentEdit> out;
    std::vector<cd::ChannelId> created;
    // Counts from 1 for the name suffix, while the index adds k - 1 to the present channel count.
    // If the holder has 2 channels and two types are needed for a clip named "Pad", they become
    // "Pad 1" at 2 and "Pad 2" at 3.
    for (std::size_t k = 1; k <= needed.size(); ++k)
    {
        const ChannelType type = needed[k - 1];
        const std::string name = needed.size() == 1 ? base_name : base_name + " " + std::to_string(k);
        const auto id = draws.new_id<cd::ChannelId>();
        auto insert = checked_clip_edit(document, clip_id,
                                        ClipEdit{MixerEdit{MixerEdit::InsertChannel{
                                            id, clip->mixer.channels.size() + k - 1,
                                            cd::clip::mixer::MixerChannel::with_default_steps(name, type)}}});
        if (!insert)
            return base::fail(std::move(insert).error());
        out.push_back(std::move(*insert));
        // Must follow the insertion, as it names the channel just added. It goes unchecked because
        // the document does not hold that channel yet.
        out.push_back(unchecked_clip_edit(clip_id, MixerEdit{MixerEdit::InsertOutput{id, std::nullopt}}));
        // Lets the routing loop find the new channel by type, exactly as it finds those the holder
        // already had.
        channels.set(type, id);
        created.push_back(id);
    }
    for (const PlayedOutput& output : *outputs)
    {
        const cd::ChannelId& channel = channels.channel_for(output.type);
        ClipEdit::ConnectChannel connect{ChannelSource{ChannelSource::InstanceOutput{instance, output.id}},
                                         channel};
        // Tells new channels from existing ones by id. A mono output upmixed into a new stereo
        // channel also takes the unchecked way.
        if (std::find(created.begin(), created.end(), channel) != created.end())
        {
            out.push_back(unchecked_clip_edit(clip_id, std::move(connect)));
            continue;
        }
        auto checked = checked_clip_edit(document, clip_id, ClipEdit{std::move(connect)});
        if (!checked)
            return base::fail(std::move(checked).error());
        out.push_back(std::move(*checked));
    }
    return out;
}

} // namespace backend::planner
