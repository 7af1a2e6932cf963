#pragma once
// The plans of the mutations of a timeline clip: its lanes, its body length and the instances placed on its
// lanes. Each ends in one timeline edit on the timeline clip, passed through the clip-edit check; removals
// and copies are groups that first drop or copy the connections of the items they touch. Reads the document
// only; state thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/timeline_mutations.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"

namespace backend::planner
{

namespace pm = protocol::project_mutation;
using workspace::project::MutationError;
using workspace::project::PlannedEdit;

// An empty lane: no name, no items.
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineInsertLane& mutation,
                                              const PlanInputs& inputs);
// WrongClipKind "timeline" for another core; the references of the lane's items in ascending instance order
// (none for a lane the timeline lacks, which the applier then refuses), then the removal.
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineRemoveLane& mutation,
                                              const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineMoveLane& mutation, const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineRenameLane& mutation,
                                              const PlanInputs& inputs);
// The named clip's own name, or the default name of its core kind when it has none.
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineNameLaneAfter& mutation,
                                              const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineSetBodyLength& mutation,
                                              const PlanInputs& inputs);
// A new instance without values.
base::Result<PlannedEdit, MutationError> plan(const pm::TimelinePlaceClip& mutation,
                                              const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineRemoveItem& mutation,
                                              const PlanInputs& inputs);
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineMoveItem& mutation, const PlanInputs& inputs);
// UnknownInstance for an instance the timeline does not hold; the placement of a copy with the instance's
// values, checked before the copy is given the instance's bases, sources and channel routes.
base::Result<PlannedEdit, MutationError> plan(const pm::TimelineCopyItem& mutation, const PlanInputs& inputs);

} // namespace backend::planner
