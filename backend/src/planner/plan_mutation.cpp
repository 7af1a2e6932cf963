// One visit over the mutation, each record handed to the arm of its family.

#include "backend/src/planner/plan_mutation.h"

#include "backend/src/planner/clip_arms.h"
#include "backend/src/planner/document_arms.h"
#include "backend/src/planner/input_arms.h"
#include "backend/src/planner/mixer_arms.h"
#include "backend/src/planner/timeline_arms.h"
#include "backend/src/planner/tree_arms.h"
#include "base/src/stop.h"

#include <concepts>
#include <utility>
#include <variant>

namespace backend::planner
{

namespace
{

namespace pm = protocol::project_mutation;

// Routes a mutation to the `plan` overload of its record type, picked at compile time inside one
// visit. The shorter entry only supplies system draws and forwards to the longer one, which
// bundles the inputs by reference and does the visit. Records matching this concept, and
// transactions, stop the program instead of returning an error.
template <class Mutation>
concept ProjectLevel = std::same_as<Mutation, pm::Undo> || std::same_as<Mutation, pm::Redo> ||
    std::same_as<Mutation, pm::SaveAs> || std::same_as<Mutation, pm::SetFolderExpansion>;

} // namespace

base::Result<PlannedEdit, workspace::project::MutationError>
plan_mutation(const cd::Document& document, const settings::Settings& settings,
              const std::optional<std::filesystem::path>& project_folder, const PendingImports& imports,
              pm::ProjectMutation mutation)
{
    // Lives on this frame because the inputs keep only a reference to it during the call.
    SystemDraws draws;
    return plan_mutation(document, settings, project_folder, imports, std::move(mutation), draws);
}

base::Result<PlannedEdit, workspace::project::MutationError>
plan_mutation(const cd::Document& document, const settings::Settings& settings,
              const std::optional<std::filesystem::path>& project_folder, const PendingImports& imports,
              pm::ProjectMutation mutation, PlanDraws& draws)
{
    const PlanInputs inputs{document, settings, project_folder, imports, draws};
    using Variant = pm::ProjectMutation::variant;
    // The mutation is visited as a mutable lvalue of its variant base, so each arm can move the
    // record out of this function's own copy.
    return std::visit(
        [&]<class Mutation>(Mutation& record) -> base::Result<PlannedEdit, workspace::project::MutationError>
        {
            // The discarded branches are not instantiated, so these records need no `plan`
            // overload.
            if constexpr (ProjectLevel<Mutation>)
                base::fatal_stop("not a document edit");
            else if constexpr (std::same_as<Mutation, pm::Transaction>)
                base::fatal_stop("a transaction is planned step by step, not as one mutation");
            else
                return plan(std::move(record), inputs);
        },
        static_cast<Variant&>(mutation));
}

} // namespace backend::planner
