#pragma once
// The events a project window learns its project's changes from: their names, and their payloads written
// with the answer track's writers, each a compact JSON object whose first member is "project". Every window
// receives every project event and picks its own by that member. Any thread; no state.

#include "backend/src/mapping/document_views.h"
#include "backend/src/protocol/answer/timing_views.h"
#include "backend/src/protocol/project_id.h"
#include "backend/src/workspace/project/project_change.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bridge::windows
{

namespace event_names
{
inline constexpr std::string_view document_changed = "document_changed";
inline constexpr std::string_view history_changed = "history_changed";
inline constexpr std::string_view history_diverged = "history_diverged";
inline constexpr std::string_view view_changed = "view_changed";
inline constexpr std::string_view diagnostics_changed = "diagnostics_changed";
inline constexpr std::string_view failed_asset_scans_changed = "failed_asset_scans_changed";
inline constexpr std::string_view channel_upmixes_changed = "channel_upmixes_changed";
inline constexpr std::string_view clip_contexts_changed = "clip_contexts_changed";
inline constexpr std::string_view clip_timings_changed = "clip_timings_changed";
} // namespace event_names

using backend::protocol::ProjectId;

// "update": null when the views could not be mapped, else "properties", "tree" (each null when unchanged)
// and "clips" (null for a removed clip); then "revision".
std::string document_changed_payload(const ProjectId& project, const backend::mapping::DocumentUpdate* update,
                                     std::uint32_t revision);
// "labels": {"undo":…,"redo":…}.
std::string
history_changed_payload(const ProjectId& project,
                        const backend::workspace::project::ProjectChange::HistoryChanged& history);
// "message".
std::string history_diverged_payload(const ProjectId& project, std::string_view message);
// "change": {"type":"folder_expansion_changed","folder":…,"expanded":…}.
std::string view_changed_payload(const ProjectId& project, const corvane::document::FolderId& folder,
                                 bool expanded);
std::string diagnostics_changed_payload(const ProjectId& project,
                                        std::span<const corvane::document::Diagnostic> diagnostics);
// "assets": the assets whose last scan failed.
std::string failed_asset_scans_changed_payload(const ProjectId& project,
                                               std::span<const corvane::document::AssetId> assets);
std::string
channel_upmixes_changed_payload(const ProjectId& project,
                                std::span<const backend::protocol::answer::ChannelUpmixView> upmixes);
std::string
clip_contexts_changed_payload(const ProjectId& project,
                              std::span<const backend::protocol::answer::ClipContextView> contexts);
// "timings": {"clips":…,"timings":…,"tempi":…}.
std::string clip_timings_changed_payload(const ProjectId& project,
                                         const backend::protocol::answer::ClipTimingsView& timings);

} // namespace bridge::windows
