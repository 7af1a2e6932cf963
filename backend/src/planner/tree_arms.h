#pragma once
// The plans of the grouped deletions and moves of clip-tree entries. A request names entries in any order
// and may name one twice or name an entry together with a folder holding it: each entry is acted on once,
// in the tree's own order, and the entries inside a requested folder go with it. Reads the document only;
// state thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/document_mutations.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"

namespace backend::planner
{

namespace pm = protocol::project_mutation;
using workspace::project::MutationError;
using workspace::project::PlannedEdit;

// UnknownTreeEntry when any entry is not in the tree. "Delete Items": every clip and folder that goes, a
// folder's contents before the folder, so that each folder is empty when it is removed.
base::Result<PlannedEdit, MutationError> plan(const pm::DocumentRemoveEntries& mutation,
                                              const PlanInputs& inputs);

// TreeMove when an entry is not in the tree, the new parent is not a folder of it, or a moved folder is the
// new parent or holds it. "Move Items": one move per entry not inside another moved folder, in tree order,
// each to the position it takes once those before it have moved, so that the moved entries end side by
// side where the index points (the end when it is absent or past the end).
base::Result<PlannedEdit, MutationError> plan(const pm::DocumentMoveEntries& mutation,
                                              const PlanInputs& inputs);

} // namespace backend::planner
