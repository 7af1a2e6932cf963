#pragma once
// The planner's entry: any mutation of a project's document, tested against the document and turned into the
// edits the project applies as one undo step, or refused with nothing changed. Undo, redo, saving elsewhere
// and a folder's expansion are the project's own, and a transaction is planned one step at a time against
// the document the earlier steps left; reaching the planner with any of them is a broken invariant. Reads
// the document only; state thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "backend/src/settings/settings.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"

#include <filesystem>
#include <optional>

namespace backend::planner
{

using workspace::project::PlannedEdit;

// Fresh ids and seeds from the system's draws.
base::Result<PlannedEdit, workspace::project::MutationError>
plan_mutation(const cd::Document& document, const settings::Settings& settings,
              const std::optional<std::filesystem::path>& project_folder, const PendingImports& imports,
              protocol::project_mutation::ProjectMutation mutation);

// With the caller's draws.
base::Result<PlannedEdit, workspace::project::MutationError>
plan_mutation(const cd::Document& document, const settings::Settings& settings,
              const std::optional<std::filesystem::path>& project_folder, const PendingImports& imports,
              protocol::project_mutation::ProjectMutation mutation, PlanDraws& draws);

} // namespace backend::planner
