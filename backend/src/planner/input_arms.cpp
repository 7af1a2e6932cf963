// The input, modulator and modulation arms of the planner.

#include "backend/src/planner/input_arms.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/planner/conversions.h"
#include "backend/src/planner/lookups.h"
#include "backend/src/planner/references.h"
#include "backend/src/workspace/project/document/edit_error.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/modulation/modulator.h"
#include "corvane/src/document/whitespace.h"

#include <optional>
#include <utility>

namespace backend::planner
{

namespace edits = workspace::project::document;
namespace inputs_model = cd::clip::inputs;
namespace modulation = cd::clip::modulation;
using edits::ClipEdit;
using edits::EditError;
using edits::EditErrorKind;
using edits::InputEdit;
using edits::ModulatorEdit;

namespace
{

inputs_model::InputSettings new_input_settings(cd::ValueKind kind)
{
    switch (kind)
    {
    case cd::ValueKind::bool_:
        return {inputs_model::InputSettings::Bool{false}};
    case cd::ValueKind::integer:
        return {inputs_model::InputSettings::Integer{0, 0, 10, false}};
    case cd::ValueKind::decimal:
        return {inputs_model::InputSettings::Decimal{0.0f, 0.0f, 1.0f, false}};
    }
    // Reached only by a value outside the cases above. Stopping here keeps the function from
    // running off its end without a result; a new kind needs its own case.
    base::fatal_stop("an input kind without defaults");
}

// Only the random kind takes a seed from the draws. An LFO leaves them untouched, so inserting one
// does not shift the values that later draws return.
modulation::ModulatorContent new_modulator_content(protocol::request::ModulatorKind kind, PlanDraws& draws)
{
    switch (kind)
    {
    case protocol::request::ModulatorKind::random:
        return modulation::RandomModulator{draws.seed(), true};
    case protocol::request::ModulatorKind::lfo:
        return modulation::LfoModulator{1.0f, true};
    }
    base::fatal_stop("a modulator kind without content");
}

// Puts a refusal found while planning into the same Refused error that carries the document
// model's own edit errors. The detail is taken by value and moved in, so a caller can pass an id
// or a merge error directly.
MutationError refused_by_model(EditErrorKind kind, EditError::Detail detail)
{
    return MutationError{MutationError::Refused{EditError{kind, std::move(detail)}}};
}

} // namespace

base::Result<PlannedEdit, MutationError> plan(const pm::InsertInput& mutation, const PlanInputs& inputs)
{
    // No name rather than an empty one: reading a project turns an empty name into none, so "" would not
    // survive a reopening.
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {InputEdit{InputEdit::Insert{inputs_model::Input{std::nullopt, "", new_input_settings(mutation.kind)},
                                     mutation.id, mutation.index}}});
}

// The clip is looked up here, unlike in the plain edits, because collecting the references means
// reading the clip itself. An unknown clip therefore fails before any edit is built.
base::Result<PlannedEdit, MutationError> plan(const pm::RemoveInput& mutation, const PlanInputs& inputs)
{
    auto clip = find_clip(inputs.document, mutation.clip);
    if (!clip)
        return base::fail(std::move(clip).error());
    // The reference edits come before the removal, so nothing in the clip still points at the
    // input when it goes. Being one group, they share a single undo label.
    return planned_group(inputs.document, "Remove Input",
                         collect_reference_edits(**clip, mutation.clip,
                                                 ReferenceTarget{ReferenceTarget::ClipInput{mutation.input}}),
                         mutation.clip, {InputEdit{InputEdit::Remove{mutation.input}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::MoveInput& mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip,
                             {InputEdit{InputEdit::Move{mutation.input, mutation.index}}});
}

// The name goes through the optional form of the tidying because an input may have no name at all.
// The description below uses the plain form, since its empty state is an empty string.
base::Result<PlannedEdit, MutationError> plan(const pm::RenameInput& mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {InputEdit{InputEdit::Rename{mutation.input, cd::tidy_whitespace_opt(mutation.name)}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::SetInputDescription& mutation,
                                              const PlanInputs& inputs)
{
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {InputEdit{InputEdit::SetDescription{mutation.input, cd::tidy_whitespace(mutation.description)}}});
}

// The request carries one setting, but the edit replaces the input's settings as a whole. So the
// current settings are read, the one change is merged into them, and the full result is sent. The
// clip is looked up first, then the input, then the merge is tried; the first failure is the one
// returned.
base::Result<PlannedEdit, MutationError> plan(const pm::SetInputSetting& mutation, const PlanInputs& inputs)
{
    auto clip = find_clip(inputs.document, mutation.clip);
    if (!clip)
        return base::fail(std::move(clip).error());
    const inputs_model::Input* input = (*clip)->input_entry(mutation.input);
    if (input == nullptr)
        return base::fail(refused_by_model(EditErrorKind::input_not_found, mutation.input));
    // A copy, because the merge writes into its argument and the document is only read here. A
    // refused merge then leaves the stored input as it was.
    inputs_model::InputSettings settings = input->settings;
    // The merge returns only success or an error; the merged values are in the copy, which is why
    // that copy is what the edit carries.
    if (auto merged = mutation.setting.merge_clamped(settings); !merged)
        return base::fail(refused_by_model(EditErrorKind::input_setting_refused, merged.error()));
    return planned_clip_edit(inputs.document, mutation.clip,
                             {InputEdit{InputEdit::SetSetting{mutation.input, std::move(settings)}}});
}

// The new modulator starts without a name, and its id and index come from the request as sent.
// Only the content is made here, from the requested kind.
base::Result<PlannedEdit, MutationError> plan(const pm::InsertModulator& mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {ModulatorEdit{ModulatorEdit::Insert{
            modulation::Modulator{std::nullopt, new_modulator_content(mutation.kind, inputs.draws)},
            mutation.id, mutation.index}}});
}

// Follows the same order as removing an input: references to the modulator are collected from the
// clip first, then dropped ahead of the modulator in one group.
base::Result<PlannedEdit, MutationError> plan(const pm::RemoveModulator& mutation, const PlanInputs& inputs)
{
    auto clip = find_clip(inputs.document, mutation.clip);
    if (!clip)
        return base::fail(std::move(clip).error());
    return planned_group(
        inputs.document, "Remove Modulator",
        collect_reference_edits(**clip, mutation.clip,
                                ReferenceTarget{ReferenceTarget::Modulator{mutation.modulator}}),
        mutation.clip, {ModulatorEdit{ModulatorEdit::Remove{mutation.modulator}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::RenameModulator& mutation, const PlanInputs& inputs)
{
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {ModulatorEdit{ModulatorEdit::Rename{mutation.modulator, cd::tidy_whitespace_opt(mutation.name)}}});
}

// The mapping's numbers are tested before the target is converted. A request with both a
// non-finite mapping and a target that cannot be converted therefore reports the mapping.
base::Result<PlannedEdit, MutationError> plan(const pm::ConnectSource& mutation, const PlanInputs& inputs)
{
    if (auto finite = require_finite(mutation.mapping); !finite)
        return base::fail(std::move(finite).error());
    auto target = resolved_input_path(mutation.target);
    if (!target)
        return base::fail(std::move(target).error());
    // The empty last field names no position, which puts the source after those the target already
    // has.
    return planned_clip_edit(
        inputs.document, mutation.clip,
        {ClipEdit::ConnectSource{*target, mutation.source, mutation.mapping, std::nullopt}});
}

// Carries no numbers, so converting the target is the only step that can fail before the clip edit
// is planned.
base::Result<PlannedEdit, MutationError> plan(const pm::DisconnectSource& mutation, const PlanInputs& inputs)
{
    auto target = resolved_input_path(mutation.target);
    if (!target)
        return base::fail(std::move(target).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             {ClipEdit::DisconnectSource{*target, mutation.source}});
}

// Changes the mapping of one source on one target, so both are needed to name it. The checks run
// in the same order as when connecting a source.
base::Result<PlannedEdit, MutationError> plan(const pm::SetModulationMapping& mutation,
                                              const PlanInputs& inputs)
{
    if (auto finite = require_finite(mutation.mapping); !finite)
        return base::fail(std::move(finite).error());
    auto target = resolved_input_path(mutation.target);
    if (!target)
        return base::fail(std::move(target).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             {ClipEdit::SetModulationMapping{*target, mutation.source, mutation.mapping}});
}

// The value is tested for being finite before the target is converted, so a bad number is reported
// ahead of a bad target.
base::Result<PlannedEdit, MutationError> plan(const pm::SetInputValue& mutation, const PlanInputs& inputs)
{
    if (auto finite = require_finite(mutation.value); !finite)
        return base::fail(std::move(finite).error());
    auto target = resolved_input_path(mutation.target);
    if (!target)
        return base::fail(std::move(target).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             {ClipEdit::SetInputValue{*target, mutation.value}});
}

// The base is given as a source, not as a number, so there is no finite test; the source is passed
// on as sent.
base::Result<PlannedEdit, MutationError> plan(const pm::SetInputBase& mutation, const PlanInputs& inputs)
{
    auto target = resolved_input_path(mutation.target);
    if (!target)
        return base::fail(std::move(target).error());
    return planned_clip_edit(inputs.document, mutation.clip,
                             {ClipEdit::SetInputBase{*target, mutation.source}});
}

// Builds the model's path straight from the instance and context in the request. No request path
// is converted, so this plan has no conversion failure of its own, unlike the other plans that
// address a target.
base::Result<PlannedEdit, MutationError> plan(const pm::ClearInstanceContext& mutation,
                                              const PlanInputs& inputs)
{
    return planned_clip_edit(inputs.document, mutation.clip,
                             {ClipEdit::ClearInputValue{cd::InputPath{
                                 cd::InputPath::InstanceContext{mutation.instance, mutation.context}}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::ClearInputBase& mutation, const PlanInputs& inputs)
{
    auto target = resolved_input_path(mutation.target);
    if (!target)
        return base::fail(std::move(target).error());
    return planned_clip_edit(inputs.document, mutation.clip, {ClipEdit::ClearInputBase{*target}});
}

} // namespace backend::planner
