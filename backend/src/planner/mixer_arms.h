#pragma once
// The plans of a clip's mixer mutations: its channels and outputs, the steps of a channel, the sources
// connected to a channel, pasted devices and an instance's outputs connected into the clip. Each is one
// checked clip edit, or a group whose label is chosen before planning and dropped with a refusal. Reads the
// document only; state thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/mixer_channel_mutations.h"
#include "backend/src/protocol/project_mutation/mixer_step_mutations.h"
#include "backend/src/protocol/project_mutation/routing_mutations.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"

namespace backend::planner
{

using workspace::project::PlannedEdit;

namespace pm = protocol::project_mutation;
using PlanResult = base::Result<PlannedEdit, workspace::project::MutationError>;

// A new channel with its type's default steps; their ids are drawn here and travel in the plan, so undo and
// redo bring back the same steps.
PlanResult plan(pm::MixerInsertChannel mutation, const PlanInputs& inputs);
// The channel's references first (sends into it among them), then its output mark, then the channel.
PlanResult plan(pm::MixerRemoveChannel mutation, const PlanInputs& inputs);
PlanResult plan(pm::MixerRenameChannel mutation, const PlanInputs& inputs);
PlanResult plan(pm::MixerSetChannelDataType mutation, const PlanInputs& inputs);
// Appended to the outputs.
PlanResult plan(pm::MixerInsertOutput mutation, const PlanInputs& inputs);
PlanResult plan(pm::MixerRemoveOutput mutation, const PlanInputs& inputs);

// The kind's default device under the named step id; an index past the end appends.
PlanResult plan(pm::MixerInsertDevice mutation, const PlanInputs& inputs);
// Refused with UnknownClip, UnknownChannel, Clipboard, PasteIdCount, UnknownStep for `after`,
// PasteBreaksChain, or the check's refusal of an insertion.
PlanResult plan(pm::MixerPasteDevices mutation, const PlanInputs& inputs);
PlanResult plan(pm::MixerRemoveStep mutation, const PlanInputs& inputs);
// An index past the last position moves to the last; a channel without steps plans position 0, which the
// applier refuses for the step it does not have.
PlanResult plan(pm::MixerMoveStep mutation, const PlanInputs& inputs);
// The edits of plan_move_to_parent as one undo step.
PlanResult plan(pm::MixerMoveToParent mutation, const PlanInputs& inputs);
PlanResult plan(pm::MixerSetStepBypassed mutation, const PlanInputs& inputs);
PlanResult plan(pm::MixerSetStepLabel mutation, const PlanInputs& inputs);

// Refused with UnaddressableId when an output's name is longer than the document holds.
PlanResult plan(pm::ConnectChannel mutation, const PlanInputs& inputs);
PlanResult plan(pm::DisconnectChannel mutation, const PlanInputs& inputs);
PlanResult plan(pm::ConnectInstanceOutputs mutation, const PlanInputs& inputs);

} // namespace backend::planner
