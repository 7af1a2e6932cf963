#pragma once
// The three jobs through which a check thread reaches the project on the state thread: listing what to
// examine, asking whether the project still has the examined folder, and recording one finding. Made on the
// check thread, run on the state thread; each answers once on its own reply channel, or drops it unanswered.

#include "backend/src/protocol/project_id.h"
#include "backend/src/state_thread/channel.h"
#include "backend/src/state_thread/job.h"
#include "backend/src/workspace/project/assets/examined_facts.h"
#include "backend/src/workspace/project/assets/examined_files.h"
#include "corvane/src/document/uuid_id.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace backend::workspace
{
class Workspace;
}

namespace backend::asset_file_checks
{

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
state_thread::Job list_assets_to_examine_job(protocol::ProjectId project,
                                             state_thread::Sender<AssetsToExamine> reply);

// Replies `project_has_folder`.
state_thread::Job still_current_job(std::filesystem::path folder, protocol::ProjectId project,
                                    state_thread::Sender<bool> reply);

// Records the finding when the project still has `folder`, and replies whether the check should go on: false
// when the folder or the project is gone. A failure to record is logged and the check goes on.
state_thread::Job record_examined_asset_job(std::filesystem::path folder,
                                            workspace::project::assets::ExaminedAssetFile file,
                                            protocol::ProjectId project, state_thread::Sender<bool> reply);

} // namespace backend::asset_file_checks
