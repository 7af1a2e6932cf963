#pragma once
// One request to an open project, as the workspace hands it over inside its mutation: consumed by
// `Project::apply`. State thread.

#include "backend/src/settings/settings.h"
#include "backend/src/workspace/project/assets/examined_files.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/history.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "backend/src/workspace/project/project_error.h"
#include "base/src/move_only_function.h"
#include "base/src/result.h"
#include "corvane/src/document/uuid_id.h"

#include <filesystem>
#include <string>
#include <variant>

namespace backend::workspace::project
{

// A transaction's elements, planned and applied one by one through the recorder; run once. The first
// element refused or failing ends it with that error.
using TransactionBody =
    base::MoveOnlyFunction<base::Result<void, ProjectError>(EditRecorder&, const settings::Settings&)>;

struct ProjectRequest
{
    // Writes the project to `path`, which becomes its folder.
    struct SaveAs
    {
        std::filesystem::path path;
    };
    // A planned change, one undo entry.
    struct ApplyEdit
    {
        workspace::project::PlannedEdit edit;
    };
    // A transaction, one undo entry under `label` when any element changed something.
    struct ApplyTransaction
    {
        std::string label;
        TransactionBody body;
    };
    struct SetFolderExpansion
    {
        corvane::document::FolderId folder;
        bool expanded = false;
    };
    // What the asset-file check found.
    struct RecordExaminedFiles
    {
        assets::ExaminedFiles examined;
    };
    // The reload edit of one asset, with what reading its file found.
    struct ReloadAsset
    {
        document::DocumentEdit entry;
        assets::ExaminedFiles examined;
    };
    struct Undo
    {
    };
    struct Redo
    {
    };

    std::variant<SaveAs, ApplyEdit, ApplyTransaction, SetFolderExpansion, RecordExaminedFiles, ReloadAsset,
                 Undo, Redo>
        value;
};

} // namespace backend::workspace::project
