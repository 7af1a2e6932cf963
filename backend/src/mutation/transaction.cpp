// Flattening, running and cleaning up after a transaction.

#include "backend/src/mutation/transaction.h"

#include "backend/src/mutation/messages.h"
#include "backend/src/planner/plan_mutation.h"
#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace backend::mutation
{

namespace
{

namespace pm = protocol::project_mutation;
namespace wp = workspace::project;
using Flat = std::vector<pm::ProjectMutation>;

MutationError not_transactable(std::string_view phrase)
{
    return MutationError{MutationError::NotTransactable{std::string(phrase)}};
}

// The phrase of a step a transaction cannot hold; none for one it can.
std::optional<std::string_view> refused_phrase(const pm::ProjectMutation& mutation)
{
    if (std::holds_alternative<pm::Undo>(mutation) || std::holds_alternative<pm::Redo>(mutation) ||
        std::holds_alternative<pm::SaveAs>(mutation))
        return messages::history_or_save;
    if (std::holds_alternative<pm::ReloadAsset>(mutation))
        return messages::asset_reloads;
    if (std::holds_alternative<pm::SetFolderExpansion>(mutation))
        return messages::view_state_changes;
    return std::nullopt;
}

// Steps land in `out` in the order they would run: [A, Transaction[B, Transaction[C]], D] gives A,
// B, C, D. On a refusal `out` still holds the steps before the refused one, so it is usable only
// after success.
base::Result<void, MutationError> flatten_into(Flat& out, Flat mutations)
{
    for (pm::ProjectMutation& mutation : mutations)
    {
        // Taken before the refusal check, so the wrapper itself never reaches `out`; an empty
        // nested transaction adds nothing.
        if (auto* nested = std::get_if<pm::Transaction>(&mutation))
        {
            if (auto flattened = flatten_into(out, std::move(nested->mutations)); !flattened.ok())
                return flattened;
            continue;
        }
        // Asked while the step is still intact, since the push below moves it away.
        if (std::optional<std::string_view> phrase = refused_phrase(mutation))
            return base::fail(not_transactable(*phrase));
        out.push_back(std::move(mutation));
    }
    return {};
}

void remove_file(const std::filesystem::path& file)
{
    // unlink, not std::filesystem::remove: a file already gone is a failure to report, not a success.
    if (::unlink(file.c_str()) == 0)
        return;
    // Saved first, because building the message can make calls that overwrite errno.
    const int code = errno;
    const std::string text =
        std::error_code(code, std::system_category()).message() + " (os error " + std::to_string(code) + ")";
    base::log::warn(messages::assets_target,
                    wp::messages::fill(messages::remove_failed, file.string(), text));
}

} // namespace

base::Result<Flat, MutationError> flatten_mutation_batch(Flat mutations)
{
    // Local, so a refusal drops the partly filled list and the caller gets either every step or
    // the error.
    Flat out;
    if (auto flattened = flatten_into(out, std::move(mutations)); !flattened.ok())
        return base::fail(std::move(flattened.error()));
    return out;
}

// Nothing is planned here: the returned body does the work when it is called with a recorder. It
// owns the steps, folder and imports by move, so it does not depend on the caller's copies staying
// alive. It is `mutable` because it moves the steps out as it goes, which makes it good for one
// run only.
wp::TransactionBody apply_transaction(Flat mutations, std::optional<std::filesystem::path> project_folder,
                                      workspace::project::assets::PendingImports imports)
{
    return
        [mutations = std::move(mutations), folder = std::move(project_folder), imports = std::move(imports)](
            wp::EditRecorder& recorder,
            const settings::Settings& settings) mutable -> base::Result<void, wp::ProjectError>
    {
        for (pm::ProjectMutation& mutation : mutations)
        {
            // Planning and applying alternate, step by step, so `recorder.document` already
            // carries the edits of step 1 when step 2 is planned. Planning all steps up front
            // would work from an outdated document.
            base::Result<workspace::project::PlannedEdit, MutationError> planned =
                planner::plan_mutation(recorder.document, settings, folder, imports, std::move(mutation));
            // Edits of earlier steps have already gone through the recorder at this point; the
            // body only reports the refusal and does not take them back.
            if (!planned.ok())
                return base::fail(wp::ProjectError{wp::ProjectError::Refused{std::move(planned.error())}});
            // Both plan shapes become one list, so a single loop applies them.
            std::vector<wp::document::DocumentEdit> edits =
                std::visit(base::Overloaded{[](workspace::project::PlannedEdit::One& one)
                                            {
                                                // Filled by push_back because an initializer list
                                                // would copy the edit rather than move it.
                                                std::vector<wp::document::DocumentEdit> single;
                                                single.push_back(std::move(one.edit));
                                                return single;
                                            },
                                            [](workspace::project::PlannedEdit::Group& group)
                                            { return std::move(group.edits); }},
                           planned->value);
            // Applied in list order; a refused edit also stops the rest of its own group and all
            // later steps.
            for (wp::document::DocumentEdit& edit : edits)
                if (std::optional<wp::document::EditError> refused = recorder.apply(std::move(edit)))
                    return base::fail(wp::ProjectError{wp::ProjectError::Edit{std::move(*refused)}});
        }
        return {};
    };
}

void remove_created_files(const wp::assets::CreatedFiles& files)
{
    for (const std::filesystem::path& file : files)
        remove_file(file);
}

void remove_unreferenced_files(const wp::assets::CreatedFiles& files,
                               const std::vector<std::filesystem::path>& kept)
{
    for (const std::filesystem::path& file : files)
    {
        // With `kept` empty this is false for each file, so all of them are removed.
        const bool referenced = std::any_of(kept.begin(), kept.end(),
                                            [&](const std::filesystem::path& path)
                                            { return workspace::same_path_components(path, file); });
        if (!referenced)
            remove_file(file);
    }
}

} // namespace backend::mutation
