// The mixer mutations' arms.

#include "backend/src/planner/mixer_arms.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/planner/device_paste.h"
#include "backend/src/planner/instance_outputs.h"
#include "backend/src/planner/lookups.h"
#include "backend/src/planner/move_to_parent.h"
#include "backend/src/planner/output_removal.h"
#include "backend/src/planner/paste_preview.h"
#include "backend/src/planner/references.h"
#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/mixer_edit.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"
#include "corvane/src/document/whitespace.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace backend::planner
{

namespace
{

namespace mixer = cd::clip::mixer;
namespace edits = workspace::project::document;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::MixerEdit;

// Turns each mixer mutation into a plan, reading the document and never changing it. An arm whose
// mutation is a single change wraps one edit and passes it to planned_clip_edit, mostly through
// here. An arm that changes several places collects a list of edits in the order they must run and
// returns it as one labelled group. A clip or channel is looked up first only where the arm itself
// needs the record, to limit an index, find a position or collect references; the other arms leave
// their ids to the planners they call.
PlanResult mixer_one(const PlanInputs& inputs, const cd::ClipId& clip, MixerEdit::Value edit)
{
    return planned_clip_edit(inputs.document, clip, ClipEdit{MixerEdit{std::move(edit)}});
}

// Joins a label to a planner's list of edits. The caller picks the label before it knows the
// outcome, so on a refusal the label is dropped and the error passed on unchanged.
PlanResult group_of(std::string label,
                    base::Result<std::vector<DocumentEdit>, workspace::project::MutationError> planned)
{
    if (!planned)
        return base::fail(std::move(planned).error());
    return PlannedEdit{PlannedEdit::Group{std::move(label), std::move(*planned)}};
}

// Adds `more` behind what `to` already holds and keeps both orders, which the channel removal
// relies on for its sequence. `more` is taken by value so that its edits can be moved out.
void append(std::vector<DocumentEdit>& to, std::vector<DocumentEdit> more)
{
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

PlanResult plan(pm::MixerInsertChannel mutation, const PlanInputs& inputs)
{
    // The index goes into the edit as it came, unlike the device insertion below, which limits its
    // index first.
    return mixer_one(
        inputs, mutation.clip,
        MixerEdit::InsertChannel{mutation.id, mutation.index,
                                 mixer::MixerChannel::with_default_steps(
                                     cd::tidy_whitespace_opt(mutation.name), mutation.data_type)});
}

PlanResult plan(pm::MixerRemoveChannel mutation, const PlanInputs& inputs)
{
    // The reference search needs the clip's record, so an unknown clip is refused before anything
    // is collected. The channel is not looked up here and is left to the edits that name it.
    auto clip = find_clip(inputs.document, mutation.clip);
    if (!clip)
        return base::fail(std::move(clip).error());
    std::vector<DocumentEdit> before = collect_reference_edits(
        **clip, mutation.clip, ReferenceTarget{ReferenceTarget::Channel{mutation.channel}});
    const std::vector<cd::ChannelId>& outputs = (*clip)->mixer.outputs;
    // The outputs list decides whether there is a mark to take away; for any other channel no
    // RemoveOutput is planned. With two references and one route from an instance, an output
    // channel's group is the two reference edits, the disconnection, RemoveOutput and
    // RemoveChannel, five edits in all.
    if (std::find(outputs.begin(), outputs.end(), mutation.channel) != outputs.end())
    {
        auto removal = plan_output_removal(inputs.document, mutation.clip, mutation.channel);
        if (!removal)
            return base::fail(std::move(removal).error());
        append(before, std::move(*removal));
    }
    // The channel's own removal is handed over apart from `before`, because the edits in that list
    // still name the channel and have to run while it exists.
    return planned_group(inputs.document, "Remove Channel", std::move(before), mutation.clip,
                         ClipEdit{MixerEdit{MixerEdit::RemoveChannel{mutation.channel}}});
}

PlanResult plan(pm::MixerRenameChannel mutation, const PlanInputs& inputs)
{
    return mixer_one(inputs, mutation.clip,
                     MixerEdit::RenameChannel{mutation.channel, cd::tidy_whitespace_opt(mutation.name)});
}

PlanResult plan(pm::MixerSetChannelDataType mutation, const PlanInputs& inputs)
{
    return mixer_one(inputs, mutation.clip,
                     MixerEdit::SetChannelDataType{mutation.channel, mutation.data_type});
}

PlanResult plan(pm::MixerInsertOutput mutation, const PlanInputs& inputs)
{
    return mixer_one(inputs, mutation.clip, MixerEdit::InsertOutput{mutation.channel, std::nullopt});
}

PlanResult plan(pm::MixerRemoveOutput mutation, const PlanInputs& inputs)
{
    // The planner returns the disconnections of the output's routes followed by the removal of the
    // mark, so undoing this one group restores both.
    return group_of("Remove Output", plan_output_removal(inputs.document, mutation.clip, mutation.channel));
}

PlanResult plan(pm::MixerInsertDevice mutation, const PlanInputs& inputs)
{
    // The record is needed for its step count, so an unknown clip or channel is refused here,
    // before an edit is built.
    auto channel = find_channel(inputs.document, mutation.clip, mutation.channel);
    if (!channel)
        return base::fail(std::move(channel).error());
    // The position just behind the last step is allowed. With 4 steps, index 2 stays 2 and index 9
    // becomes 4, which appends.
    const std::size_t index = std::min<std::size_t>(mutation.index, (*channel)->steps.size());
    // The step id is given twice, as the edit's key and inside the step, and the two must agree.
    // The new step has no name or label and is not bypassed.
    return mixer_one(
        inputs, mutation.clip,
        MixerEdit::InsertDevice{mutation.channel, mutation.step, index,
                                mixer::Step{std::nullopt, std::nullopt,
                                            mixer::StepKind::device(mixer::device::Device(mutation.kind)),
                                            mutation.step, false}});
}

PlanResult plan(pm::MixerPasteDevices mutation, const PlanInputs& inputs)
{
    auto found = find_channel(inputs.document, mutation.clip, mutation.channel);
    if (!found)
        return base::fail(std::move(found).error());
    const mixer::MixerChannel* channel = *found;

    // The clipboard text is read only after the target channel is found, so an unknown channel is
    // reported ahead of unreadable text.
    auto copied = cd::storage::clipboard::read_devices(mutation.text);
    if (!copied)
        return base::fail(workspace::project::MutationError{
            workspace::project::MutationError::Clipboard{std::move(copied).error()}});
    // Each copied device takes the id at its own position in the mutation, so the counts must be
    // equal. With 3 devices and 2 ids, the loop below would read past the end of the ids at k = 2.
    if (copied->size() != mutation.steps.size())
        return base::fail(workspace::project::MutationError{workspace::project::MutationError::PasteIdCount{
            static_cast<std::uint64_t>(copied->size()), static_cast<std::uint64_t>(mutation.steps.size())}});

    // Without `after` the devices go behind the channel's last step.
    std::size_t position = channel->steps.size();
    if (mutation.after)
    {
        const auto after = std::find_if(channel->steps.begin(), channel->steps.end(),
                                        [&](const mixer::Step& step) { return step.id == *mutation.after; });
        if (after == channel->steps.end())
            return base::fail(workspace::project::MutationError{
                workspace::project::MutationError::UnknownStep{*mutation.after}});
        // One past the step that was found: pasting after the second of 4 steps, at index 1, gives
        // position 2.
        position = static_cast<std::size_t>(after - channel->steps.begin()) + 1;
    }

    std::string label = copied->size() == 1 ? "Paste Device" : "Paste Devices";
    std::vector<mixer::Step> pasted;
    pasted.reserve(copied->size());
    for (std::size_t k = 0; k < copied->size(); ++k)
    {
        // Taken by non-const reference so that the name, label and device can be moved out, which
        // leaves `copied` spent after the loop. The bypass state comes along from the copy, while
        // the id is the mutation's.
        mixer::CopiedDevice& device = (*copied)[k];
        pasted.push_back(mixer::Step{std::move(device.name), std::move(device.label),
                                     mixer::StepKind::device(std::move(device.device)), mutation.steps[k],
                                     device.bypassed});
    }

    // The pasted steps are checked together at their final position, before any edit exists, since
    // a device may only fit because of the one pasted before it. A value here means the chain
    // breaks. It must run before `pasted` is moved away below.
    if (auto broken = check_paste_chain(*channel, position, pasted))
        return base::fail(
            workspace::project::MutationError{workspace::project::MutationError::PasteBreaksChain{*broken}});
    return group_of(std::move(label), paste_insert_edits(inputs.document, mutation.clip, mutation.channel,
                                                         position, std::move(pasted)));
}

PlanResult plan(pm::MixerRemoveStep mutation, const PlanInputs& inputs)
{
    auto clip = find_clip(inputs.document, mutation.clip);
    if (!clip)
        return base::fail(std::move(clip).error());
    // The edits that deal with references to the step are passed as the ones to run ahead of its
    // removal, so they apply while the step is still in the channel.
    return planned_group(
        inputs.document, "Remove Step",
        collect_reference_edits(**clip, mutation.clip,
                                ReferenceTarget{ReferenceTarget::Step{mutation.channel, mutation.step}}),
        mutation.clip, ClipEdit{MixerEdit{MixerEdit::RemoveStep{mutation.channel, mutation.step}}});
}

PlanResult plan(pm::MixerMoveStep mutation, const PlanInputs& inputs)
{
    auto channel = find_channel(inputs.document, mutation.clip, mutation.channel);
    if (!channel)
        return base::fail(std::move(channel).error());
    const std::size_t steps = (*channel)->steps.size();
    // A move does not lengthen the channel, so the limit is the last index and not the step count:
    // with 4 steps, index 9 becomes 3. The test for zero is needed because `steps - 1` is unsigned
    // and would wrap to the largest value, letting any index through.
    const std::size_t index = steps == 0 ? 0 : std::min<std::size_t>(mutation.to_index, steps - 1);
    return mixer_one(inputs, mutation.clip, MixerEdit::MoveStep{mutation.channel, mutation.step, index});
}

PlanResult plan(pm::MixerMoveToParent mutation, const PlanInputs& inputs)
{
    // The id for a to-stereo device comes with the mutation on every call, though the planner uses
    // it only when mono has to reach a stereo channel.
    return group_of("Move Device to Parent",
                    plan_move_to_parent(inputs.document, mutation.clip, mutation.channel, mutation.step,
                                        mutation.to_stereo));
}

PlanResult plan(pm::MixerSetStepBypassed mutation, const PlanInputs& inputs)
{
    return mixer_one(inputs, mutation.clip,
                     MixerEdit::SetStepBypassed{mutation.channel, mutation.step, mutation.bypassed});
}

PlanResult plan(pm::MixerSetStepLabel mutation, const PlanInputs& inputs)
{
    return mixer_one(
        inputs, mutation.clip,
        MixerEdit::SetStepLabel{mutation.channel, mutation.step, cd::tidy_whitespace_opt(mutation.label)});
}

PlanResult plan(pm::ConnectChannel mutation, const PlanInputs& inputs)
{
    // The source is converted before the edit is built, because the edit holds the document's form
    // of it. Connections belong to the clip and not to its mixer, so this is a ClipEdit of its own
    // and does not go through mixer_one.
    auto source = resolved_channel_source(mutation.source);
    if (!source)
        return base::fail(std::move(source).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             ClipEdit{ClipEdit::ConnectChannel{std::move(*source), mutation.channel}});
}

PlanResult plan(pm::DisconnectChannel mutation, const PlanInputs& inputs)
{
    // Converted by the same function as in the connecting arm, so the same request source names
    // the same connection in both.
    auto source = resolved_channel_source(mutation.source);
    if (!source)
        return base::fail(std::move(source).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             ClipEdit{ClipEdit::DisconnectChannel{std::move(*source), mutation.channel}});
}

PlanResult plan(pm::ConnectInstanceOutputs mutation, const PlanInputs& inputs)
{
    return group_of("Connect Outputs",
                    plan_instance_outputs(inputs.document, mutation.clip, mutation.instance, inputs.draws));
}

} // namespace backend::planner
