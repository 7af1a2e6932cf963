// The planning arms of clip properties and clip cores.

#include "backend/src/planner/clip_arms.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/planner/conversions.h"
#include "backend/src/planner/lookups.h"
#include "backend/src/planner/references.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"
#include "corvane/src/document/whitespace.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace backend::planner
{

namespace
{

namespace edits = workspace::project::document;
namespace choice = cd::clip::core::choice;
namespace loop = cd::clip::core::loop;
using edits::AudioEdit;
using edits::ChoiceEdit;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::LoopEdit;
using edits::NotesEdit;
using edits::SequenceEdit;
using edits::StackEdit;

// A new child: the clip it plays, with no values of its own yet.
cd::clip::ClipInstance new_child_instance(const cd::ClipId& clip)
{
    return cd::clip::ClipInstance{clip, {}, {}};
}

// Collects by the instance as a whole, for a child that goes away; the two mode changes below
// collect by single core inputs instead, as their children stay.
std::vector<DocumentEdit> instance_reference_edits(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                                                   const cd::InstanceId& instance)
{
    return collect_reference_edits(clip, clip_id, ReferenceTarget{ReferenceTarget::Instance{instance}});
}

// The planner's own check of a removal: the container exists; then the references, then the removal.
PlanResult planned_child_removal(const PlanInputs& inputs, const cd::ClipId& container,
                                 const cd::InstanceId& instance, std::string label, ClipEdit removal)
{
    // The lookup can't wait for the check inside planned_group: the reference edits are read from
    // the clip and have to exist before that call. A missing container is therefore answered with
    // find_clip's error.
    auto clip = find_clip(inputs.document, container);
    if (!clip)
        return base::fail(std::move(clip).error());
    // Only the container's existence has been tested so far. Whether `removal` suits its core is
    // left to the check in planned_group, and a refusal there discards the reference edits
    // collected here.
    return planned_group(inputs.document, std::move(label),
                         instance_reference_edits(**clip, container, instance), container,
                         std::move(removal));
}

// Turns the requested mode into the model's, which for a random choice also carries a seed. The
// current mode is needed to tell a choice that stays random from one that becomes random.
choice::ChoiceMode model_choice_mode(protocol::request::ChoiceMode mode, const choice::ChoiceMode& current,
                                     PlanDraws& draws)
{
    if (mode == protocol::request::ChoiceMode::selection)
        return choice::ChoiceMode{choice::ChoiceMode::Selection{}};
    // Asking for random on a random choice copies the current value, so a seed of 7 stays 7 and
    // nothing is drawn. Building a new Random here would change the seed on a request that changes
    // nothing.
    if (const auto* random = std::get_if<choice::ChoiceMode::Random>(&current.value))
        return choice::ChoiceMode{*random};
    // Reached only when a choice that isn't random becomes random, so this is the one path that
    // takes a seed from the draws.
    return choice::ChoiceMode{choice::ChoiceMode::Random{draws.seed()}};
}

// The core inputs `current` declares and a loop in `mode` does not, in declared order.
std::vector<cd::CoreInputId> loop_inputs_dropped(const loop::LoopCore& current, loop::LoopMode mode)
{
    // A temporary core with the same child and the new mode is asked for its inputs, which leaves
    // the rule of what each mode declares in LoopCore. Since the child is the same, a difference
    // between the two lists comes from the mode alone.
    const std::vector<cd::CoreInputId> kept = loop::LoopCore{current.child, mode}.core_input_ids();
    std::vector<cd::CoreInputId> dropped;
    // Going through the current list, not the kept one, preserves the declared order and ignores
    // inputs that only the new mode adds. If the current core declares "count" and the new mode
    // doesn't, the result is that one id; with the mode unchanged it is empty.
    for (const cd::CoreInputId& id : current.core_input_ids())
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            dropped.push_back(id);
    return dropped;
}

// The clip, or UnknownClip, then WrongClipKind "Loop" for another core.
base::Result<const cd::clip::Clip*, MutationError> find_loop_clip(const cd::Document& document,
                                                                  const cd::ClipId& clip_id)
{
    auto clip = find_clip(document, clip_id);
    if (!clip)
        return base::fail(std::move(clip).error());
    // Callers take the core with std::get on the strength of this test; without it another core
    // would make them throw std::bad_variant_access instead of returning a refusal.
    if (!std::holds_alternative<loop::LoopCore>((*clip)->core.value()))
        return base::fail(wrong_clip_kind(PlannerKindCheck::loop));
    return *clip;
}

} // namespace

PlanResult plan(pm::ClipRename mutation, const PlanInputs& inputs)
{
    // The optional form of the tidying is what can turn a blank name into no name. The description
    // below uses the plain form and stays a text.
    return planned_clip_edit(inputs.document, mutation.clip,
                             {ClipEdit::Rename{cd::tidy_whitespace_opt(std::move(mutation.name))}});
}

PlanResult plan(pm::ClipSetDescription mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {ClipEdit::SetDescription{cd::tidy_whitespace(std::move(mutation.description))}});
}

PlanResult plan(pm::ClipSetColor mutation, const PlanInputs& inputs)
{
    // The index is brought into the palette before the check sees it, so a request for 16 is
    // planned as 0 and not refused for its colour.
    return planned_clip_edit(inputs.document, mutation.clip,
                             {ClipEdit::SetColor{palette_color(mutation.color)}});
}

PlanResult plan(pm::ClipSetPublic mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip, {ClipEdit::SetPublic{mutation.is_public}});
}

PlanResult plan(pm::AudioSetHeadStart mutation, const PlanInputs& inputs)
{
    // The braces allow only a conversion that can't lose a value, so a request type wider than a
    // signed 64-bit integer would fail to compile. This arm and the next three don't compare the
    // sample with the other range points; a refusal can only come from planned_clip_edit.
    return planned_clip_edit(inputs.document, mutation.clip,
                             {AudioEdit{AudioEdit::SetHeadStart{std::int64_t{mutation.sample}}}});
}

PlanResult plan(pm::AudioSetBodyStart mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip,
                             {AudioEdit{AudioEdit::SetBodyStart{std::int64_t{mutation.sample}}}});
}

PlanResult plan(pm::AudioSetTailStart mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip,
                             {AudioEdit{AudioEdit::SetTailStart{std::int64_t{mutation.sample}}}});
}

PlanResult plan(pm::AudioSetTailEnd mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip,
                             {AudioEdit{AudioEdit::SetTailEnd{std::int64_t{mutation.sample}}}});
}

PlanResult plan(pm::AudioSetLoadMode mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip,
                             {AudioEdit{AudioEdit::SetLoadMode{mutation.load}}});
}

PlanResult plan(pm::NotesInsert mutation, const PlanInputs& inputs)
{
    // The first value that fails is the answer: start, length, pitch, then velocity. An infinite
    // start on a clip that doesn't exist is thus InvalidValue, not a refusal about the clip.
    auto start = beats_from_value(mutation.start_beats);
    if (!start)
        return base::fail(std::move(start).error());
    auto length = beats_from_value(mutation.length_beats);
    if (!length)
        return base::fail(std::move(length).error());
    // Widening to double keeps NaN and infinity as they are, so the shared test works for these
    // floats.
    for (const float value : {mutation.pitch, mutation.velocity})
        if (auto finite = require_finite(value); !finite)
            return base::fail(std::move(finite).error());
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {NotesEdit{NotesEdit::Insert{mutation.note, *start, *length, mutation.pitch, mutation.velocity}}});
}

PlanResult plan(pm::NotesRemove mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip, {NotesEdit{NotesEdit::Remove{mutation.note}}});
}

PlanResult plan(pm::NotesMove mutation, const PlanInputs& inputs)
{
    // A move carries a start and a pitch but no length, so only those two are converted or tested
    // here.
    auto start = beats_from_value(mutation.start_beats);
    if (!start)
        return base::fail(std::move(start).error());
    if (auto finite = require_finite(mutation.pitch); !finite)
        return base::fail(std::move(finite).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             {NotesEdit{NotesEdit::Move{mutation.note, *start, mutation.pitch}}});
}

PlanResult plan(pm::NotesResize mutation, const PlanInputs& inputs)
{
    // Only a value that isn't finite or is too large fails here. A zero or negative length
    // converts to ticks with its sign kept and goes on to the check.
    auto length = beats_from_value(mutation.length_beats);
    if (!length)
        return base::fail(std::move(length).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             {NotesEdit{NotesEdit::Resize{mutation.note, *length}}});
}

PlanResult plan(pm::NotesSetVelocity mutation, const PlanInputs& inputs)
{
    // Being finite is all that is tested: a velocity of 2.0 goes on to the check unchanged.
    if (auto finite = require_finite(mutation.velocity); !finite)
        return base::fail(std::move(finite).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             {NotesEdit{NotesEdit::SetVelocity{mutation.note, mutation.velocity}}});
}

PlanResult plan(pm::NotesSetBodyLength mutation, const PlanInputs& inputs)
{
    // As with a note's length, zero and negative values convert, and the check sees them.
    auto length = beats_from_value(mutation.beats);
    if (!length)
        return base::fail(std::move(length).error());
    return planned_clip_edit(inputs.document, mutation.clip, {NotesEdit{NotesEdit::SetBodyLength{*length}}});
}

PlanResult plan(pm::SequenceInsertStage mutation, const PlanInputs& inputs)
{
    // The request supplies the new stage's instance id, so nothing is drawn here. The index is
    // passed on as sent.
    return planned_clip_edit(inputs.document, mutation.sequence,
                             {SequenceEdit{SequenceEdit::InsertStage{mutation.instance, mutation.index,
                                                                     new_child_instance(mutation.clip)}}});
}

PlanResult plan(pm::SequenceRemoveStage mutation, const PlanInputs& inputs)
{
    return planned_child_removal(inputs, mutation.sequence, mutation.instance, "Remove Stage",
                                 {SequenceEdit{SequenceEdit::RemoveStage{mutation.instance}}});
}

PlanResult plan(pm::SequenceMoveStage mutation, const PlanInputs& inputs)
{
    // A move names the same instance at another index and removes nothing, so there are no
    // references to drop and one edit is enough.
    return planned_clip_edit(inputs.document, mutation.sequence,
                             {SequenceEdit{SequenceEdit::MoveStage{mutation.instance, mutation.index}}});
}

PlanResult plan(pm::ChoiceInsertOption mutation, const PlanInputs& inputs)
{
    // The clip is read before the check because the new option's weight depends on the choice's
    // current mode.
    auto clip = find_clip(inputs.document, mutation.choice);
    if (!clip)
        return base::fail(std::move(clip).error());
    // Another core gets no weight; the check then refuses the option for the clip's kind.
    const auto* core = std::get_if<choice::ChoiceCore>(&(*clip)->core.value());
    // Stays empty for a selection choice, so the inserted option carries a weight only where the
    // mode is random.
    std::optional<cd::ScalarValue> weight;
    if (core != nullptr && core->mode.is_random())
        weight = cd::ScalarValue::decimal(1.0f);
    return planned_clip_edit(
        inputs.document, mutation.choice,
        {ChoiceEdit{ChoiceEdit::InsertOption{mutation.instance, mutation.index,
                                             new_child_instance(mutation.clip), weight, std::nullopt}}});
}

PlanResult plan(pm::ChoiceRemoveOption mutation, const PlanInputs& inputs)
{
    return planned_child_removal(inputs, mutation.choice, mutation.instance, "Remove Option",
                                 {ChoiceEdit{ChoiceEdit::RemoveOption{mutation.instance}}});
}

PlanResult plan(pm::ChoiceMoveOption mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.choice,
                             {ChoiceEdit{ChoiceEdit::MoveOption{mutation.instance, mutation.index}}});
}

PlanResult plan(pm::ChoiceSetMode mutation, const PlanInputs& inputs)
{
    auto clip = find_clip(inputs.document, mutation.choice);
    if (!clip)
        return base::fail(std::move(clip).error());
    // The core is tested here and not left to the check, because the lines below read its mode and
    // options before the check runs.
    const auto* core = std::get_if<choice::ChoiceCore>(&(*clip)->core.value());
    if (core == nullptr)
        return base::fail(wrong_clip_kind(PlannerKindCheck::choice));
    // The new mode is settled first: the inputs to drop are worked out from it, and the edit then
    // takes it over.
    choice::ChoiceMode mode = model_choice_mode(mutation.mode, core->mode, inputs.draws);
    const std::vector<cd::CoreInputId> dropped = core->selection_options(mode);
    // `dropped` is complete by now, so moving `mode` within this call is fine whatever order the
    // arguments are evaluated in. When no reference is found, the group holds the mode change
    // alone.
    return planned_group(inputs.document, "Set Choice Mode",
                         collect_reference_edits(**clip, mutation.choice, std::span{dropped}),
                         mutation.choice, {ChoiceEdit{ChoiceEdit::SetMode{std::move(mode), std::nullopt}}});
}

PlanResult plan(pm::LoopSetMode mutation, const PlanInputs& inputs)
{
    auto clip = find_loop_clip(inputs.document, mutation.loop);
    if (!clip)
        return base::fail(std::move(clip).error());
    // std::get can't throw here, as find_loop_clip has already turned every other core away.
    const std::vector<cd::CoreInputId> dropped =
        loop_inputs_dropped(std::get<loop::LoopCore>((*clip)->core.value()), mutation.mode);
    return planned_group(inputs.document, "Set Loop Mode",
                         collect_reference_edits(**clip, mutation.loop, std::span{dropped}), mutation.loop,
                         {LoopEdit{LoopEdit::SetMode{mutation.mode, std::nullopt}}});
}

PlanResult plan(pm::LoopReplaceChild mutation, const PlanInputs& inputs)
{
    auto clip = find_loop_clip(inputs.document, mutation.loop);
    if (!clip)
        return base::fail(std::move(clip).error());
    // Refers into the document, which planning only reads, so it stays valid until the function
    // returns.
    const auto& current = std::get<loop::LoopCore>((*clip)->core.value()).child;
    std::vector<DocumentEdit> before;
    // A loop without a child has no instance to look for, and dereferencing an empty value would
    // be undefined. `before` then stays empty and the group is just the replacement.
    if (current)
        before = instance_reference_edits(**clip, mutation.loop, *current);
    // The references were collected under the old child's instance id, while the new child comes
    // with the id from the request. Values and references of the old child are not carried over.
    return planned_group(
        inputs.document, "Replace Loop Content", std::move(before), mutation.loop,
        {LoopEdit{LoopEdit::ReplaceChild{std::pair{mutation.instance, new_child_instance(mutation.child)}}}});
}

PlanResult plan(pm::StackInsertLayer mutation, const PlanInputs& inputs)
{
    // The enabled state is a scalar value, not a plain bool, hence the boolean wrapper around
    // true.
    return planned_clip_edit(inputs.document, mutation.stack,
                             {StackEdit{StackEdit::InsertLayer{mutation.instance, mutation.index,
                                                               new_child_instance(mutation.clip),
                                                               cd::ScalarValue::boolean(true)}}});
}

PlanResult plan(pm::StackRemoveLayer mutation, const PlanInputs& inputs)
{
    // The layer's references are dropped in the same group as the layer, so one plan covers both.
    return planned_child_removal(inputs, mutation.stack, mutation.instance, "Remove Layer",
                                 {StackEdit{StackEdit::RemoveLayer{mutation.instance}}});
}

PlanResult plan(pm::StackMoveLayer mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.stack,
                             {StackEdit{StackEdit::MoveLayer{mutation.instance, mutation.index}}});
}

} // namespace backend::planner
