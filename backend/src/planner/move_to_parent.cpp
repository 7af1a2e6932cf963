// The move-to-parent planner: its checks in the order the user's reasons are ranked, then its edits.

#include "backend/src/planner/move_to_parent.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/planner/lookups.h"
#include "backend/src/planner/paste_preview.h"
#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/mixer_edit.h"
#include "corvane/src/document/clip/core/output_id_of.h"
#include "corvane/src/document/clip/mixer/device/device.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

namespace backend::planner
{

namespace
{

namespace mixer = cd::clip::mixer;
namespace edits = workspace::project::document;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using mixer::device::DeviceKind;
using workspace::project::MutationError;
using Why = MoveToParentRefusalKind;
using MoveEdits = base::Result<std::vector<edits::DocumentEdit>, MutationError>;

// Plans moving the tail of a child clip's output channel to the front of the parent channel it
// feeds. plan_move_to_parent checks the child, finds the one route out of it, checks the parent
// channel and compares the types, and only then has move_edits build the list. Each stage stops at
// its first failure, so the order of the checks decides which reason the user sees. The steps to
// move are passed along as a view into the document, which must stay unchanged until the plan is
// returned.
MutationError refused_move(MoveToParentRefusal refusal)
{
    return MutationError{MutationError::MoveToParent{refusal}};
}

// Chorus, flanger and tremolo run on the clip's own position, which a parent's differs from.
bool reads_clip_position(const mixer::Step& step)
{
    const mixer::device::Device* device = step.kind.as_device();
    // A send has no device, and a bypassed device does not count, so a bypassed chorus does not
    // block the move.
    if (device == nullptr || step.bypassed)
        return false;
    const DeviceKind kind = device->kind();
    return kind == DeviceKind::chorus || kind == DeviceKind::flanger || kind == DeviceKind::tremolo;
}

bool is_moving(std::span<const mixer::Step> moving, const cd::StepId& step)
{
    return std::any_of(moving.begin(), moving.end(),
                       [&](const mixer::Step& held) { return held.id == step; });
}

// A target's routing entry holds its sources and its base together, so each entry is one distinct target.
std::uint64_t driven_param_count(const cd::clip::Clip& clip, const cd::ChannelId& channel,
                                 std::span<const mixer::Step> moving)
{
    std::uint64_t count = 0;
    for (const auto& [target, modulation] : clip.connections.modulations)
    {
        // Targets of other kinds yield null and are skipped. Parameters of steps ahead of the
        // moved ones stay where they are and do not count: two driven parameters on a moved step
        // and one on an earlier step give 2.
        const auto* param = std::get_if<cd::InputPath::DeviceParam>(&target.value);
        if (param != nullptr && param->path.channel == channel && is_moving(moving, param->path.step))
            ++count;
    }
    return count;
}

// The child's own reasons, after the moving steps are known.
std::optional<MoveToParentRefusal> child_refusal(const cd::clip::Clip& clip, const cd::ChannelId& id,
                                                 const mixer::MixerChannel& channel,
                                                 std::span<const mixer::Step> moving)
{
    // The caller has already refused a send as the chosen step, so one found here comes after it,
    // which is what the reason says.
    if (std::any_of(moving.begin(), moving.end(),
                    [](const mixer::Step& step) { return step.kind.as_send() != nullptr; }))
        return MoveToParentRefusal{Why::send_after};
    // The whole channel is checked and not just the moved steps, because move_types later derives
    // its types by walking through the earlier steps as well.
    if (!channel_type_findings(channel.input_type, channel.steps).empty())
        return MoveToParentRefusal{Why::channel_type_error};
    if (const std::uint64_t driven = driven_param_count(clip, id, moving); driven > 0)
        return MoveToParentRefusal::driven_params(driven);
    if (std::any_of(moving.begin(), moving.end(), reads_clip_position))
        return MoveToParentRefusal{Why::reads_position};
    // Tested last although it is the cheapest: a public clip with a driven parameter reports the
    // parameter.
    if (clip.is_public)
        return MoveToParentRefusal{Why::public_clip};
    return std::nullopt;
}

// Whatever else reaches the parent's channel would pass through the moved devices too.
std::optional<MutationError> parent_channel_refusal(const ParentRouting& parent,
                                                    const mixer::MixerChannel& fed, const cd::ClipId& child,
                                                    const cd::OutputId& output)
{
    // Several routes into the channel are accepted as long as each carries this same child output,
    // for example from two instances of the child.
    for (const auto& [source, channel] : parent.clip->connections.outputs)
    {
        if (channel != parent.channel)
            continue;
        const auto* from_instance = std::get_if<mixer::ChannelSource::InstanceOutput>(&source.value);
        // This has to come before the next test, since routes_child_output is also false for a
        // missing instance and the broken route would be reported as a shared channel.
        if (from_instance != nullptr && !parent.clip->instances.contains(from_instance->instance))
            return MutationError{MutationError::UnknownInstance{from_instance->instance}};
        if (!routes_child_output(*parent.clip, source, child, output))
            return refused_move({Why::shared_channel});
    }
    // Sends are looked for in every channel of the parent clip, and a bypassed send counts too.
    for (const auto& [id, channel] : parent.clip->mixer.channel_records)
        for (const mixer::Step& step : channel.steps)
            if (const cd::ChannelId* target = step.kind.as_send();
                target != nullptr && *target == parent.channel)
                return refused_move({Why::sent_into});
    if (!channel_type_findings(fed.input_type, fed.steps).empty())
        return refused_move({Why::parent_channel_type_error});
    return std::nullopt;
}

struct MoveTypes
{
    // What reaches the first moved step, and so the parent channel's type after the move.
    ChannelType reaching;
    // True when the child's channel ends in mono and the parent channel takes stereo, so that a
    // to-stereo device has to follow the moved steps.
    bool upmix = false;
};

base::Result<MoveTypes, MutationError> move_types(const mixer::MixerChannel& channel, std::size_t first,
                                                  const mixer::MixerChannel& fed)
{
    // Follows the type from the channel's input through the steps that stay behind. If the input
    // is mono and step 0 turns it into stereo, `first` = 1 gives stereo; `first` = 0 skips the
    // loop and gives the input type.
    ChannelType reaching = channel.input_type;
    for (std::size_t k = 0; k < first; ++k)
        reaching = channel.steps[k].output_type(reaching);
    // The type after the last moved step, which the parent channel's present first step will
    // receive once the move is done.
    const ChannelType output = channel.output_type();
    if (output == fed.input_type)
        return MoveTypes{reaching, false};
    // Mono into stereo is the one mismatch that can be bridged. The reverse, stereo into mono,
    // falls through to the refusal.
    if (output == ChannelType::audio(ChannelLayout::mono) &&
        fed.input_type == ChannelType::audio(ChannelLayout::stereo))
        return MoveTypes{reaching, true};
    return base::fail(refused_move({Why::incompatible_parent_channel}));
}

// Returns the refusal, or nothing on success, which is the reverse of a Result. `out` grows only
// when the edit passes its check.
std::optional<MutationError> push_checked(std::vector<edits::DocumentEdit>& out, const cd::Document& document,
                                          const cd::ClipId& clip, edits::MixerEdit::Value edit)
{
    auto checked = checked_clip_edit(document, clip, edits::ClipEdit{edits::MixerEdit{std::move(edit)}});
    if (!checked)
        return std::move(checked).error();
    out.push_back(std::move(*checked));
    return std::nullopt;
}

struct MoveTarget
{
    // A reference, so the routing must outlive this object; the caller keeps it in a local
    // variable for the whole call.
    const ParentRouting& parent;
    // The parent channel's input type before the move, compared with `types.reaching` to see
    // whether it must change.
    ChannelType parent_type;
    MoveTypes types;
    cd::StepId to_stereo;
};

MoveEdits move_edits(const cd::Document& document, const cd::ClipId& child, const cd::ChannelId& channel,
                     std::span<const mixer::Step> moving, const MoveTarget& target)
{
    using Mixer = edits::MixerEdit;
    const cd::ClipId& parent = target.parent.id;
    const cd::ChannelId& fed = target.parent.channel;
    std::vector<edits::DocumentEdit> out;
    std::optional<MutationError> refusal;
    // The removals come first, so the child and the parent never hold the same step id at once.
    // Every loop and branch below also tests `refusal`, so the first refused edit ends the work
    // and the partial list is discarded.
    for (std::size_t k = 0; k < moving.size() && !refusal; ++k)
        refusal = push_checked(out, document, child, Mixer::RemoveStep{channel, moving[k].id});
    // What used to enter the first moved step now enters the parent channel, so its type is set
    // before the steps go in. When a mono tail moves to a stereo channel, the channel becomes mono
    // here and the to-stereo device restores stereo for the older steps.
    if (!refusal && target.types.reaching != target.parent_type)
        refusal = push_checked(out, document, parent, Mixer::SetChannelDataType{fed, target.types.reaching});
    // Counting the index up keeps the order: three steps land at 0, 1 and 2 and push the older
    // ones back by three. Inserting each at 0 would reverse them.
    for (std::size_t k = 0; k < moving.size() && !refusal; ++k)
        refusal = push_checked(out, document, parent, Mixer::InsertDevice{fed, moving[k].id, k, moving[k]});
    // Placed at the index just behind the moved steps, 3 when three have moved, and so ahead of
    // the parent's older steps.
    if (!refusal && target.types.upmix)
        refusal = push_checked(out, document, parent,
                               Mixer::InsertDevice{fed, target.to_stereo, moving.size(),
                                                   mixer::Step{std::nullopt, std::nullopt,
                                                               mixer::StepKind::device(mixer::device::Device(
                                                                   DeviceKind::to_stereo)),
                                                               target.to_stereo, false}});
    if (refusal)
        return base::fail(std::move(*refusal));
    return out;
}

} // namespace

bool routes_child_output(const cd::clip::Clip& parent, const mixer::ChannelSource& source,
                         const cd::ClipId& child, const cd::OutputId& output)
{
    const auto* instance_output = std::get_if<mixer::ChannelSource::InstanceOutput>(&source.value);
    if (instance_output == nullptr || instance_output->output != output)
        return false;
    // An instance the parent does not hold counts as no match and not as an error;
    // parent_channel_refusal reports that case itself.
    const auto instance = parent.instances.find(instance_output->instance);
    return instance != parent.instances.end() && instance->second.clip == child;
}

base::Result<ParentRouting, MoveToParentRefusal>
find_parent_routing(const cd::Document& document, const cd::ClipId& child, const cd::OutputId& output)
{
    std::optional<ParentRouting> found;
    for (const cd::ClipId& id : clip_ids_ascending(document))
    {
        const cd::clip::Clip& holder = document.clips.at(id);
        for (const auto& [source, channel] : holder.connections.outputs)
        {
            if (!routes_child_output(holder, source, child, output))
                continue;
            // The first match is kept and later ones are compared with it by clip and channel. A
            // second instance feeding the same channel is therefore accepted, while one feeding
            // another channel ends the search.
            if (!found)
                found = ParentRouting{id, &holder, channel};
            else if (found->id != id || found->channel != channel)
                return base::fail(MoveToParentRefusal{Why::routed_to_several_channels});
        }
    }
    if (!found)
        return base::fail(MoveToParentRefusal{Why::not_routed});
    // Judged only after all clips have been searched, so a child routed into both itself and
    // another clip is refused for several channels.
    if (found->id == child)
        return base::fail(MoveToParentRefusal{Why::routed_into_itself});
    // The ids are copies, but `clip` points into the document and is valid only as long as that
    // record is.
    return *found;
}

MoveEdits plan_move_to_parent(const cd::Document& document, const cd::ClipId& clip,
                              const cd::ChannelId& channel, const cd::StepId& step,
                              const cd::StepId& to_stereo)
{
    auto found = find_channel(document, clip, channel);
    if (!found)
        return base::fail(std::move(found).error());
    const mixer::MixerChannel& source = **found;
    const auto at = std::find_if(source.steps.begin(), source.steps.end(),
                                 [&](const mixer::Step& held) { return held.id == step; });
    if (at == source.steps.end())
        return base::fail(MutationError{MutationError::UnknownStep{step}});
    // Tested ahead of child_refusal so that choosing a send gets its own reason, distinct from a
    // send further down the channel.
    if (at->kind.as_send() != nullptr)
        return base::fail(refused_move({Why::send}));
    // Not null, because find_channel has already refused an unknown clip.
    const cd::clip::Clip& child = *document.clip(clip);
    if (std::find(child.mixer.outputs.begin(), child.mixer.outputs.end(), channel) ==
        child.mixer.outputs.end())
        return base::fail(refused_move({Why::not_on_output}));

    const auto first = static_cast<std::size_t>(at - source.steps.begin());
    // Runs from the chosen step to the end of the channel: with 5 steps and the chosen one at
    // index 2, the 3 steps at 2, 3 and 4 move. It is never empty, since the step was found.
    const std::span<const mixer::Step> moving = std::span(source.steps).subspan(first);
    if (std::optional<MoveToParentRefusal> refusal = child_refusal(child, channel, source, moving))
        return base::fail(refused_move(*refusal));

    const cd::OutputId output = cd::clip::core::output_id_of(channel);
    auto parent = find_parent_routing(document, clip, output);
    if (!parent)
        return base::fail(refused_move(parent.error()));
    // Loading keeps a route into a channel its clip lacks, so this is the file's fault, not a broken
    // invariant: refused like any other unknown channel.
    const mixer::MixerChannel* fed = parent->clip->mixer.channel(parent->channel);
    if (fed == nullptr)
        return base::fail(MutationError{MutationError::UnknownChannel{parent->channel}});
    if (std::optional<MutationError> refusal = parent_channel_refusal(*parent, *fed, clip, output))
        return base::fail(std::move(*refusal));

    // Left until both channels have passed their type checks, because it trusts the types their
    // steps report.
    auto types = move_types(source, first, *fed);
    if (!types)
        return base::fail(std::move(types).error());
    return move_edits(document, clip, channel, moving,
                      MoveTarget{*parent, fed->input_type, *types, to_stereo});
}

} // namespace backend::planner
