// The mixer edits: every check before any write, then the write and the inverse from the state it replaced.

#include "backend/src/workspace/project/document/mixer_edit.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <algorithm>
#include <concepts>
#include <iterator>
#include <utility>

namespace backend::workspace::project::document
{

namespace
{

using cd::clip::mixer::Mixer;
using cd::clip::mixer::MixerChannel;
using cd::clip::mixer::Step;
using K = EditErrorKind;

// Callers pass one plain change and one plain edit, which convert to the two variants here. Both
// are taken by value so that a whole channel or step record can be moved into the inverse.
MixerEditOutcome mixer_applied(MixerChange::Value change, MixerEdit::Value inverse)
{
    return MixerEditOutcome::applied(MixerChange{std::move(change)}, MixerEdit{std::move(inverse)});
}

// Hands the edit back whole inside the refusal. Callers copy any id or index they need for
// `detail` before they move the edit in, because the order in which arguments are evaluated is not
// fixed.
template <class Kind> MixerEditOutcome mixer_refused(Kind edit, EditErrorKind error, EditError::Detail detail)
{
    return MixerEditOutcome::refused(MixerEdit{std::move(edit)}, EditError(error, std::move(detail)));
}

// A kind that names a step the channel must already hold.
template <class Kind>
concept NamesHeldStep = requires(Kind kind)
{
    // `InsertDevice` has a `step` too, but there it is the id the new step will get, so requiring
    // it to be held would refuse every valid insertion.
    kind.step;
}
&&!std::same_as<Kind, MixerEdit::InsertDevice>;

// Compares ids one by one; a channel without steps gives false.
bool holds_step(const MixerChannel& channel, const cd::StepId& step)
{
    return std::any_of(channel.steps.begin(), channel.steps.end(),
                       [&](const Step& held) { return held.id == step; });
}

bool is_output(const Mixer& mixer, const cd::ChannelId& channel)
{
    return std::find(mixer.outputs.begin(), mixer.outputs.end(), channel) != mixer.outputs.end();
}

// The first checks of every kind but InsertChannel: the channel, then the step it names. None when both hold;
// else the refusal, with the edit moved into it.
template <class Kind> std::optional<MixerEditOutcome> refuse_missing(const Mixer& mixer, Kind& edit)
{
    // A null result means the mixer has no such channel, which makes the step test below
    // pointless.
    const MixerChannel* channel = mixer.channel(edit.channel);
    if (channel == nullptr)
    {
        // Copied first, since the next line moves the edit away.
        const cd::ChannelId id = edit.channel;
        return mixer_refused(std::move(edit), K::channel_not_found, id);
    }
    // Must stay `if constexpr`: kinds such as `RenameChannel` have no `step` member, so an
    // ordinary `if` would not compile for them.
    if constexpr (NamesHeldStep<Kind>)
        if (!holds_step(*channel, edit.step))
        {
            const cd::StepId id = edit.step;
            return mixer_refused(std::move(edit), K::step_not_found, id);
        }
    // The edit has not been moved on this path, so the caller can go on using it.
    return std::nullopt;
}

// The channel the checks found; a step's edits reach it again after the checks.
MixerChannel& checked_channel(Mixer& mixer, const cd::ChannelId& id)
{
    // Looks the channel up anew because `refuse_missing` returns just a refusal or nothing, not
    // the channel it found.
    MixerChannel* channel = mixer.channel(id);
    base::check(channel != nullptr, messages::channel_checked);
    return *channel;
}

// The reference points into `channel.steps`; do not keep it across an insertion or removal there.
Step& checked_step(MixerChannel& channel, const cd::StepId& step)
{
    return channel.steps[checked_step_position(channel, step)];
}

// Skips `refuse_missing`, since here the channel must be absent. A taken id is reported before a
// bad index when both apply.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::InsertChannel edit)
{
    const cd::ChannelId id = edit.channel;
    if (mixer.channel(id) != nullptr)
        return mixer_refused(std::move(edit), K::channel_already_exists, id);
    // An index equal to the count appends. With 3 channels, index 3 is accepted and index 4 is
    // refused with `IndexPastEnd{4, 3}`.
    const std::size_t count = mixer.channels.size();
    if (edit.index > count)
    {
        const std::size_t index = edit.index;
        return mixer_refused(std::move(edit), K::channel_index_out_of_range,
                             EditError::IndexPastEnd{index, count});
    }
    // Moves just the record out of the edit, so `edit.index` can still be read for the change
    // below.
    mixer.insert_channel_at(id, std::move(edit.record), edit.index);
    return mixer_applied(MixerChange::ChannelInserted{id, edit.index}, MixerEdit::RemoveChannel{id});
}

// The inverse carries the removed record and its old position, so undoing puts back the channel
// with what it held.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::RemoveChannel edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    const cd::ChannelId id = edit.channel;
    // The mixer stops on removing an output; the edit refuses it first.
    if (is_output(mixer, id))
        return mixer_refused(std::move(edit), K::channel_is_output, id);
    auto removed = mixer.remove_channel(id);
    base::check(removed.has_value(), messages::channel_checked);
    // Bound by reference so that the record can be moved out of `removed` into the inverse without
    // a copy.
    auto& [record, index] = *removed;
    return mixer_applied(MixerChange::ChannelRemoved{id},
                         MixerEdit::InsertChannel{id, index, std::move(record)});
}

// Setting the type the channel already has gives `unchanged`, with neither a change nor an
// inverse.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::SetChannelDataType edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    MixerChannel& channel = checked_channel(mixer, edit.channel);
    if (channel.input_type == edit.data_type)
        return MixerEditOutcome::unchanged();
    // Writes the new type and yields the old one in one step, which the inverse needs.
    cd::data_type::ChannelType before = std::exchange(channel.input_type, edit.data_type);
    return mixer_applied(MixerChange::ChannelDataTypeSet{edit.channel, edit.data_type},
                         MixerEdit::SetChannelDataType{edit.channel, before});
}

// `refuse_missing` tests just the channel here, because `NamesHeldStep` leaves this kind out; the
// step id is tested below, the other way round.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::InsertDevice edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    MixerChannel& channel = checked_channel(mixer, edit.channel);
    const cd::StepId step = edit.step;
    // Step ids are unique within a channel only: another channel may hold the same id.
    if (holds_step(channel, step))
        return mixer_refused(std::move(edit), K::step_already_exists, step);
    // Taken before the insertion, so an index equal to it appends.
    const std::size_t count = channel.steps.size();
    if (edit.index > count)
    {
        const std::size_t index = edit.index;
        return mixer_refused(std::move(edit), K::step_index_out_of_range,
                             EditError::IndexPastEnd{index, count});
    }
    // The edit's id wins over whatever id the record came with. Without this the stored step could
    // not be found by the `RemoveStep` inverse.
    edit.record.id = step;
    // Built before the insertion because it reads the record, which the next statement moves into
    // the channel. A record that is not a device is read as a send, and the send's target goes
    // into the change.
    MixerChange::Value change =
        edit.record.kind.as_device() != nullptr
            ? MixerChange::Value(MixerChange::DeviceInserted{edit.channel, step, edit.index,
                                                             edit.record.kind.as_device()->kind()})
            : MixerChange::Value(
                  MixerChange::SendInserted{edit.channel, step, edit.index, *edit.record.kind.as_send()});
    channel.steps.insert(channel.steps.begin() + static_cast<std::ptrdiff_t>(edit.index),
                         std::move(edit.record));
    return mixer_applied(std::move(change), MixerEdit::RemoveStep{edit.channel, step});
}

// The inverse is an `InsertDevice` for a device and a send alike, since that kind stores either
// one.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::RemoveStep edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    MixerChannel& channel = checked_channel(mixer, edit.channel);
    const std::size_t index = checked_step_position(channel, edit.step);
    // Moved out before the erase, which would destroy the record that the change and the inverse
    // still need.
    Step removed = std::move(channel.steps[index]);
    channel.steps.erase(channel.steps.begin() + static_cast<std::ptrdiff_t>(index));
    // Reads the device kind now, as `removed` is moved into the inverse afterwards.
    MixerChange::Value change = removed.kind.as_device() != nullptr
                                    ? MixerChange::Value(MixerChange::DeviceRemoved{
                                          edit.channel, edit.step, removed.kind.as_device()->kind()})
                                    : MixerChange::Value(MixerChange::SendRemoved{edit.channel, edit.step});
    return mixer_applied(std::move(change),
                         MixerEdit::InsertDevice{edit.channel, edit.step, index, std::move(removed)});
}

MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::MoveStep edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    MixerChannel& channel = checked_channel(mixer, edit.channel);
    const std::size_t count = channel.steps.size();
    // Stricter than the insertions, because a move adds no position: with 3 steps the valid
    // targets are 0 to 2, and 3 is refused.
    if (edit.index >= count)
    {
        const std::size_t index = edit.index;
        return mixer_refused(std::move(edit), K::step_index_out_of_range,
                             EditError::IndexPastEnd{index, count});
    }
    // Taken before the move, as the inverse needs the old position. A step moved from 0 to 2 gets
    // an inverse that moves it back to 0.
    const std::size_t from = checked_step_position(channel, edit.step);
    if (from == edit.index)
        return MixerEditOutcome::unchanged();
    channel.move_step(edit.step, edit.index);
    return mixer_applied(MixerChange::StepMoved{edit.channel, edit.step, edit.index},
                         MixerEdit::MoveStep{edit.channel, edit.step, from});
}

// The name is optional, so an edit without one clears it, and clearing an unnamed channel is
// `unchanged`.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::RenameChannel edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    MixerChannel& channel = checked_channel(mixer, edit.channel);
    if (channel.name == edit.name)
        return MixerEditOutcome::unchanged();
    // Copies `edit.name` into the channel, because the change below still needs its own and takes
    // it by move.
    std::optional<std::string> before = std::exchange(channel.name, edit.name);
    return mixer_applied(MixerChange::ChannelNameSet{edit.channel, std::move(edit.name)},
                         MixerEdit::RenameChannel{edit.channel, std::move(before)});
}

// Marking a channel that is already an output is `unchanged`, even if the index names another
// position; it does not reorder the outputs.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::InsertOutput edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    const std::size_t count = mixer.outputs.size();
    // Before the already-an-output test: such an index is refused whatever the channel.
    if (edit.index && *edit.index > count)
    {
        const std::size_t index = *edit.index;
        return mixer_refused(std::move(edit), K::output_index_out_of_range,
                             EditError::IndexPastEnd{index, count});
    }
    if (is_output(mixer, edit.channel))
        return MixerEditOutcome::unchanged();
    // Settles the position to report: with 2 outputs and no index given, the change says 2, the
    // place after the last.
    const std::size_t index = edit.index.value_or(count);
    if (edit.index)
        mixer.mark_output_at(edit.channel, index);
    else
        mixer.mark_output(edit.channel);
    return mixer_applied(MixerChange::OutputInserted{edit.channel, index},
                         MixerEdit::RemoveOutput{edit.channel});
}

// An existing channel that is no output gives `unchanged`, while an unknown channel is refused.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::RemoveOutput edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    auto listed = std::find(mixer.outputs.begin(), mixer.outputs.end(), edit.channel);
    if (listed == mixer.outputs.end())
        return MixerEditOutcome::unchanged();
    // Must come before the erase, which invalidates `listed`. The inverse always carries this
    // explicit index, so undoing restores the place among the outputs.
    const auto index = static_cast<std::size_t>(std::distance(mixer.outputs.begin(), listed));
    mixer.outputs.erase(listed);
    return mixer_applied(MixerChange::OutputRemoved{edit.channel},
                         MixerEdit::InsertOutput{edit.channel, index});
}

MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::SetStepBypassed edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    Step& step = checked_step(checked_channel(mixer, edit.channel), edit.step);
    if (step.bypassed == edit.bypassed)
        return MixerEditOutcome::unchanged();
    step.bypassed = edit.bypassed;
    // Equal values have already returned, so the old value is surely the negation of the new one.
    return mixer_applied(MixerChange::BypassSet{edit.channel, edit.step, edit.bypassed},
                         MixerEdit::SetStepBypassed{edit.channel, edit.step, !edit.bypassed});
}

// Works like the channel rename: no label is a value of its own, and the old label, present or
// not, goes into the inverse.
MixerEditOutcome apply_mixer_kind(Mixer& mixer, MixerEdit::SetStepLabel edit)
{
    if (auto refusal = refuse_missing(mixer, edit))
        return std::move(*refusal);
    Step& step = checked_step(checked_channel(mixer, edit.channel), edit.step);
    if (step.label == edit.label)
        return MixerEditOutcome::unchanged();
    std::optional<std::string> before = std::exchange(step.label, edit.label);
    return mixer_applied(MixerChange::LabelSet{edit.channel, edit.step, std::move(edit.label)},
                         MixerEdit::SetStepLabel{edit.channel, edit.step, std::move(before)});
}

} // namespace

// The overload of `apply_mixer_kind` is picked by the type the variant holds, so a kind added to
// the variant without an overload fails to compile. The held kind is moved out of `edit`, which is
// this function's own copy.
MixerEditOutcome apply_mixer_edit(Mixer& mixer, MixerEdit edit)
{
    return std::visit([&mixer](auto& kind) { return apply_mixer_kind(mixer, std::move(kind)); }, edit.value);
}

// Returns an index rather than an iterator, so callers can use it for access, erasing and the
// inverse alike. The third step gives 2. Call it after a check that the step is there.
std::size_t checked_step_position(const MixerChannel& channel, const cd::StepId& step)
{
    auto found = std::find_if(channel.steps.begin(), channel.steps.end(),
                              [&](const Step& held) { return held.id == step; });
    base::check(found != channel.steps.end(), messages::step_checked);
    return static_cast<std::size_t>(std::distance(channel.steps.begin(), found));
}

} // namespace backend::workspace::project::document
