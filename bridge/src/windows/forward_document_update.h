#pragma once
// The shell's listener on the Workspace store: turns what a mutation changed into window operations, posted
// to the window event loop, and into events for the pages, emitted at once. The costly consequences
// (diagnostics, failed asset scans, channel upmixes, clip contexts, clip timings) are gathered per project
// and sent once per notification, after every other event, project by project in ascending id order; windows
// of removed projects are destroyed last. State thread, inside the store's notification: it reads the
// workspace and changes no store.

#include "backend/src/protocol/answer/timing_views.h"
#include "backend/src/workspace/workspace.h"
#include "bridge/src/platform/emitter.h"
#include "bridge/src/windows/project_window_operations.h"
#include "corvane/src/document/asset_scans/asset_scans.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/document.h"

#include <functional>
#include <optional>
#include <vector>

namespace bridge::windows
{

// The computations behind the deferred events: the same the diagnostics, channel-upmix and clip-context
// queries answer with. Tests count their calls.
struct ProjectComputations
{
    std::function<std::vector<corvane::document::Diagnostic>(
        const corvane::document::Document&, const corvane::document::asset_scans::AssetScans&)>
        diagnostics;
    std::function<std::vector<backend::protocol::answer::ChannelUpmixView>(
        const corvane::document::Document&)>
        upmixes;
    std::function<std::vector<backend::protocol::answer::ClipContextView>(const corvane::document::Document&)>
        contexts;

    // The back end's own.
    static ProjectComputations standard();
};

// Nothing for an absent list. An added project missing from the workspace is a broken invariant and stops
// the program; a loop that cannot be reached loses the operation, with a warning.
void forward_document_update(const WindowOperations& windows, const platform::Emitter& emitter,
                             const backend::workspace::Workspace& workspace,
                             const std::optional<backend::workspace::WorkspaceChanges>& changes,
                             const ProjectComputations& computations = ProjectComputations::standard());

} // namespace bridge::windows
