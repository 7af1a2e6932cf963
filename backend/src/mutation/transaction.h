#pragma once
// A transaction's steps as one flat list, the body that plans and applies them inside the project's
// mutation, and the removal of the files imports copied. State thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "backend/src/workspace/project/assets/import_audio.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/project_request.h"
#include "base/src/result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace backend::mutation
{

using workspace::project::MutationError;

// The most changes one transaction may carry, nested ones counted: far above what an edit sends, low
// enough that one request cannot hold the state thread and the save after it for minutes.
inline constexpr std::size_t max_transaction_changes = 10'000;

// Nested transactions replaced by their steps in place, depth first; undo, redo, save-as, asset reloads and
// folder expansions refused, the first met in that order answering.
base::Result<std::vector<protocol::project_mutation::ProjectMutation>, MutationError>
flatten_mutation_batch(std::vector<protocol::project_mutation::ProjectMutation> mutations);

// Plans each step against the document as the earlier steps left it and applies its edits through the
// recorder; the first refusal ends it.
workspace::project::TransactionBody
apply_transaction(std::vector<protocol::project_mutation::ProjectMutation> mutations,
                  std::optional<std::filesystem::path> project_folder,
                  workspace::project::assets::PendingImports imports);

// Deletes each file in order; one that cannot be deleted is logged and the rest still go.
void remove_created_files(const workspace::project::assets::CreatedFiles& files);

// Deletes the files not among `kept`, compared component by component.
void remove_unreferenced_files(const workspace::project::assets::CreatedFiles& files,
                               const std::vector<std::filesystem::path>& kept);

} // namespace backend::mutation
