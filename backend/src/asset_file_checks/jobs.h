#pragma once
// The three jobs through which a check thread reaches the project on the state thread: listing what to
// examine, asking whether the project still has the examined folder, and recording one finding. Made on the
// check thread, run on the state thread; each answers once on its own reply channel, or drops it unanswered.
// They take only the stores they need; the back end's assembly sends them to its state thread.

#include "backend/src/protocol/project_id.h"
#include "backend/src/settings/settings.h"
#include "backend/src/state_thread/channel.h"
#include "backend/src/workspace/project/assets/examined_facts.h"
#include "backend/src/workspace/project/assets/examined_files.h"
#include "backend/src/workspace/workspace_store.h"
#include "base/src/move_only_function.h"
#include "corvane/src/document/uuid_id.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace backend::asset_file_checks
{

// What a check's jobs take of the back end: the Workspace store they read and record findings in, and the
// settings a recording reads.
struct CheckStores
{
    workspace::WorkspaceStore& workspace;
    settings::SettingsStore& settings;
};

// One step of a check, run on the state thread. Made on the check thread; it holds no reference into the
// stores.
using CheckJob = base::MoveOnlyFunction<void(CheckStores)>;

// Sends a check's job to the state thread. Once the state thread is gone the job is released unrun, which
// closes its reply channel. Any thread.
using CheckJobSender = std::function<void(CheckJob)>;

struct ListedAsset
{
    // What the project remembers of the last look at the file; none before the first.
    std::optional<workspace::project::assets::ExaminedFacts> facts;
    std::filesystem::path file;
    corvane::document::AssetId asset;
};

struct AssetsToExamine
{
    // The project folder as it was when listed; every finding of the pass names it.
    std::filesystem::path folder;
    // In the registry's order, which means nothing.
    std::vector<ListedAsset> assets;
};

// Every registered asset whose file path can be formed, under "assets" in the project's folder; none when the
// project is not open or has no folder.
std::optional<AssetsToExamine> assets_to_examine(const workspace::Workspace& workspace,
                                                 protocol::ProjectId project);

// Whether the project is open with this folder, its home or the one it was copied from, compared component
// by component.
bool project_has_folder(const workspace::Workspace& workspace, protocol::ProjectId project,
                        const std::filesystem::path& folder);

// Replies with `assets_to_examine`; drops the reply channel unanswered where that is none.
CheckJob list_assets_to_examine_job(protocol::ProjectId project, state_thread::Sender<AssetsToExamine> reply);

// Replies `project_has_folder`.
CheckJob still_current_job(std::filesystem::path folder, protocol::ProjectId project,
                           state_thread::Sender<bool> reply);

// Records the finding when the project still has `folder`, and replies whether the check should go on: false
// when the folder or the project is gone. A failure to record is logged and the check goes on.
CheckJob record_examined_asset_job(std::filesystem::path folder,
                                   workspace::project::assets::ExaminedAssetFile file,
                                   protocol::ProjectId project, state_thread::Sender<bool> reply);

} // namespace backend::asset_file_checks
