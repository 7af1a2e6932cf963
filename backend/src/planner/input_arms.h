#pragma once
// The plans of the mutations of a clip's own inputs and modulators, of the sources, mappings, values and
// bases of its input targets, and of the context values of its instances. Each ends in one clip edit on the
// named clip, passed through the clip-edit check; removing an input or a modulator is a group that first
// drops every reference to it. A target is converted to the document's form before anything is looked up,
// and a number that is not finite is refused before that. Reads the document only; state thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/input_mutations.h"
#include "backend/src/protocol/project_mutation/modulation_mutations.h"
#include "backend/src/protocol/project_mutation/value_mutations.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"

namespace backend::planner
{

namespace pm = protocol::project_mutation;
using workspace::project::MutationError;
using workspace::project::PlannedEdit;

// No name (shown as "Input"), an empty description, and the kind's defaults: false; 0 in 0 to 10; 0.0 in
// 0.0 to 1.0; neither number bipolar.
base::Result<PlannedEdit, MutationError> plan(const pm::InsertInput& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::RemoveInput& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::MoveInput& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::RenameInput& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::SetInputDescription& mutation,
                                              const PlanInputs& inputs);
// The setting merged into a copy of the input's settings: InputNotFound for an input the clip lacks,
// InputSettingRefused for a merge the model refuses.
base::Result<PlannedEdit, MutationError> plan(const pm::SetInputSetting& mutation, const PlanInputs& inputs);

// A random modulator with a drawn seed, or an LFO at 1 Hz; both bipolar.
base::Result<PlannedEdit, MutationError> plan(const pm::InsertModulator& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::RemoveModulator& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::RenameModulator& mutation, const PlanInputs& inputs);

// Appended after the target's other sources.
base::Result<PlannedEdit, MutationError> plan(const pm::ConnectSource& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::DisconnectSource& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::SetModulationMapping& mutation,
                                              const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::SetInputValue& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::SetInputBase& mutation, const PlanInputs& inputs);
// The instance's context value cleared, so that it follows its parent's again.
base::Result<PlannedEdit, MutationError> plan(const pm::ClearInstanceContext& mutation,
                                              const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::ClearInputBase& mutation, const PlanInputs& inputs);

} // namespace backend::planner
