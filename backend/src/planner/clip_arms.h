#pragma once
// The planning arms of the mutations that change one clip's own properties or the core of an audio, notes,
// sequence, choice, loop or stack clip. Each ends in one checked clip edit on that clip; the removals, the
// mode changes and the loop's content replacement put the edits dropping every reference to what they remove
// in front of it, as one group. Read only; state thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/clip_mutations.h"
#include "backend/src/protocol/project_mutation/container_mutations.h"
#include "backend/src/protocol/project_mutation/notes_mutations.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"

namespace backend::planner
{

namespace pm = protocol::project_mutation;
using workspace::project::MutationError;
using workspace::project::PlannedEdit;

using PlanResult = base::Result<PlannedEdit, MutationError>;

// Clip properties. A blank name leaves the clip without a name of its own; a palette index past 15 is 0.
PlanResult plan(pm::ClipRename mutation, const PlanInputs& inputs);
PlanResult plan(pm::ClipSetDescription mutation, const PlanInputs& inputs);
PlanResult plan(pm::ClipSetColor mutation, const PlanInputs& inputs);
PlanResult plan(pm::ClipSetPublic mutation, const PlanInputs& inputs);

// The audio range points, the request's sample widened to the model's frame position, and the load mode.
PlanResult plan(pm::AudioSetHeadStart mutation, const PlanInputs& inputs);
PlanResult plan(pm::AudioSetBodyStart mutation, const PlanInputs& inputs);
PlanResult plan(pm::AudioSetTailStart mutation, const PlanInputs& inputs);
PlanResult plan(pm::AudioSetTailEnd mutation, const PlanInputs& inputs);
PlanResult plan(pm::AudioSetLoadMode mutation, const PlanInputs& inputs);

// Notes: beats become ticks, and a beat value, pitch or velocity that does not convert is refused with
// InvalidValue before the clip is looked at. Finite values are not range-checked here: the notes edit
// decides.
PlanResult plan(pm::NotesInsert mutation, const PlanInputs& inputs);
PlanResult plan(pm::NotesRemove mutation, const PlanInputs& inputs);
PlanResult plan(pm::NotesMove mutation, const PlanInputs& inputs);
PlanResult plan(pm::NotesResize mutation, const PlanInputs& inputs);
PlanResult plan(pm::NotesSetVelocity mutation, const PlanInputs& inputs);
PlanResult plan(pm::NotesSetBodyLength mutation, const PlanInputs& inputs);

// Sequence stages.
PlanResult plan(pm::SequenceInsertStage mutation, const PlanInputs& inputs);
// UnknownClip for a missing sequence; then the stage's references, then the removal ("Remove Stage").
PlanResult plan(pm::SequenceRemoveStage mutation, const PlanInputs& inputs);
PlanResult plan(pm::SequenceMoveStage mutation, const PlanInputs& inputs);

// Choice options and mode. A new option of a random choice weighs 1.0.
PlanResult plan(pm::ChoiceInsertOption mutation, const PlanInputs& inputs);
PlanResult plan(pm::ChoiceRemoveOption mutation, const PlanInputs& inputs);
PlanResult plan(pm::ChoiceMoveOption mutation, const PlanInputs& inputs);
// WrongClipKind "Choice" for another core. The references of each input the current mode declares and the new
// one lacks go first. A choice already random keeps its seed; one becoming random draws a fresh one.
PlanResult plan(pm::ChoiceSetMode mutation, const PlanInputs& inputs);

// Loop mode and content; WrongClipKind "Loop" for another core. Leaving count mode drops the references of
// "count"; replacing the content drops those of the current child first.
PlanResult plan(pm::LoopSetMode mutation, const PlanInputs& inputs);
PlanResult plan(pm::LoopReplaceChild mutation, const PlanInputs& inputs);

// Stack layers. A new layer is enabled.
PlanResult plan(pm::StackInsertLayer mutation, const PlanInputs& inputs);
PlanResult plan(pm::StackRemoveLayer mutation, const PlanInputs& inputs);
PlanResult plan(pm::StackMoveLayer mutation, const PlanInputs& inputs);

} // namespace backend::planner
