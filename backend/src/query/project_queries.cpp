// The project actions of the query dispatch.

#include "backend/src/query/project_queries.h"

#include "backend/src/mapping/clip_views.h"
#include "backend/src/mapping/diagnostics.h"
#include "backend/src/mapping/document_views.h"
#include "backend/src/mapping/tree_views.h"
#include "backend/src/planner/paste_preview.h"
#include "backend/src/protocol/path_text.h"
#include "backend/src/query/channel_upmixes.h"
#include "backend/src/query/clip_contexts.h"
#include "backend/src/query/copied_devices.h"
#include "backend/src/query/input_names.h"
#include "backend/src/query/messages.h"

#include "base/src/stop.h"
#include "corvane/src/build/timing/context_needs.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace backend::query
{

namespace
{

namespace answer = protocol::answer;
namespace action = protocol::request::project_query;
namespace cd = corvane::document;

using answer::QueryAnswer;
using answer::QueryError;
using answer::QueryResult;

// Answers one action on an open project by branching on the action's type; short answers are built
// in the branch, longer ones in a helper. The helpers here that take a clip id resolve it through
// find_clip first, so an unknown clip is refused before its channel, target or tempo is looked at.
// On success find_clip yields a pointer that is not null and points into the document, so it may
// be used only while the document stays in place. Refusals from the mapping and look-up functions
// are passed on as they are.
base::Result<const cd::clip::Clip*, QueryError> find_clip(const cd::Document& document, const cd::ClipId& id)
{
    const cd::clip::Clip* clip = document.clip(id);
    if (clip == nullptr)
        return base::fail(QueryError{QueryError::UnknownClip{id}});
    return clip;
}

// Builds the view of the whole document. The first clip that cannot be mapped refuses the entire
// answer, so a front end never gets a document with clips left out. The revision is read from the
// same project as the view, so the two belong together.
QueryResult document_answer(const workspace::project::Project& project)
{
    const cd::Document& document = project.document;
    answer::DocumentView view;
    view.clips.entries.reserve(document.clips.size());
    for (const auto& [id, clip] : document.clips)
    {
        base::Result<answer::ClipView, QueryError> clip_view =
            mapping::map_clip_details(id, clip, document.assets);
        if (!clip_view.ok())
            return base::fail(std::move(clip_view).error());
        view.clips.entries.emplace_back(id, std::move(*clip_view));
    }
    view.properties = mapping::document_properties_view(document);
    view.tree = mapping::map_clip_tree(document.clip_tree);
    return QueryAnswer{QueryAnswer::Document{std::move(view), project.revision}};
}

// Previews what the clipboard text would give at one place in a channel. The clip, the channel and
// the step to paste after are checked in that order, and the first unknown one is refused.
QueryResult clipboard_content_answer(const cd::Document& document, const action::ClipboardContent& query)
{
    base::Result<const cd::clip::Clip*, QueryError> clip = find_clip(document, query.clip);
    if (!clip.ok())
        return base::fail(std::move(clip).error());
    const cd::clip::mixer::MixerChannel* channel = (*clip)->mixer.channel(query.channel);
    if (channel == nullptr)
        return base::fail(QueryError{QueryError::UnknownChannel{query.clip, query.channel}});
    // The position is an index into the channel's steps, from 0 up to their count. With three
    // steps, no `after` gives 3, `after` the first step gives 1, and `after` the last gives 3
    // again, the same as appending.
    std::size_t position = channel->steps.size();
    if (query.after)
    {
        auto after = std::find_if(channel->steps.begin(), channel->steps.end(),
                                  [&](const cd::clip::mixer::Step& step) { return step.id == *query.after; });
        if (after == channel->steps.end())
            return base::fail(QueryError{QueryError::UnknownStep{query.clip, query.channel, *query.after}});
        position = static_cast<std::size_t>(after - channel->steps.begin()) + 1;
    }
    return QueryAnswer{
        QueryAnswer::ClipboardContent{planner::clipboard_content_preview(query.text, *channel, position)}};
}

// Two kinds of nothing stay separate: a target that cannot be found is a refusal, while a target
// without a name of its own is a successful answer holding no name.
QueryResult input_path_name_answer(const cd::Document& document, const action::InputPathName& query)
{
    base::Result<const cd::clip::Clip*, QueryError> clip = find_clip(document, query.clip);
    if (!clip.ok())
        return base::fail(std::move(clip).error());
    base::Result<std::optional<std::string>, QueryError> name =
        name_of_input_path(document, query.clip, **clip, query.target);
    if (!name.ok())
        return base::fail(std::move(name).error());
    return QueryAnswer{QueryAnswer::InputPathName{std::move(*name)}};
}

QueryResult handed_tempo_answer(const cd::Document& document, const action::HandedTempo& query)
{
    base::Result<const cd::clip::Clip*, QueryError> clip = find_clip(document, query.clip);
    if (!clip.ok())
        return base::fail(std::move(clip).error());
    // No handed tempo is a valid answer, not a refusal: the field is then left as it was
    // default-constructed. Only an unknown clip is refused.
    QueryAnswer::HandedTempo handed;
    if (std::optional<corvane::build::timing::TempoRange> tempo =
            corvane::build::timing::handed_tempo(document, query.clip))
        handed.tempo = answer::TempoRange{tempo->min_bpm, tempo->max_bpm};
    return QueryAnswer{std::move(handed)};
}

} // namespace

// Ascending, so that the answer does not depend on the map's order.
std::vector<cd::AssetId> failed_asset_scans(const workspace::project::Project& project)
{
    // Only assets with a recorded scan can appear; one that has no entry among the scans is not
    // reported as failed.
    std::vector<cd::AssetId> failed;
    for (const auto& [asset, scan] : project.asset_scans.scans())
        if (!scan.is_healthy())
            failed.push_back(asset);
    std::sort(failed.begin(), failed.end());
    return failed;
}

QueryResult answer_project_query(const workspace::project::Project& project,
                                 protocol::request::ProjectQuery query)
{
    const cd::Document& document = project.document;
    // The lambda is compiled once for each action, and `if constexpr` keeps only the matching
    // branch. The return type is spelled out because the branches return different types, such as
    // an answer, a failure or a finished result, which could not be deduced as one.
    return std::visit(
        [&](auto& arm) -> QueryResult
        {
            using Arm = std::decay_t<decltype(arm)>;
            if constexpr (std::is_same_v<Arm, action::Document>)
                return document_answer(project);
            else if constexpr (std::is_same_v<Arm, action::Revision>)
                return QueryAnswer{QueryAnswer::Revision{project.revision}};
            else if constexpr (std::is_same_v<Arm, action::ViewState>)
                return QueryAnswer{
                    // The entries are copied through iterators into the answer's own container, so
                    // later changes to the project's view state do not reach it.
                    QueryAnswer::ViewState{{project.view_state.begin(), project.view_state.end()}}};
            else if constexpr (std::is_same_v<Arm, action::Path>)
            {
                // A copy's folder is where it was read from, not where it saves: it answers no path.
                const auto* saved =
                    std::get_if<workspace::project::ProjectLocation::Saved>(&project.location.value);
                return QueryAnswer{QueryAnswer::Path{
                    saved == nullptr ? std::nullopt : std::optional(protocol::path_text(saved->folder))}};
            }
            else if constexpr (std::is_same_v<Arm, action::DisplayName>)
                return QueryAnswer{QueryAnswer::DisplayName{project.display_name()}};
            else if constexpr (std::is_same_v<Arm, action::IsDirty>)
                return QueryAnswer{QueryAnswer::Dirty{project.is_dirty()}};
            else if constexpr (std::is_same_v<Arm, action::History>)
            {
                // The history is a local copy, so its undo and redo lists can be moved out without
                // touching the project.
                workspace::project::HistoryView history = project.undo_history_view();
                return QueryAnswer{QueryAnswer::History{{std::move(history.undo), std::move(history.redo)}}};
            }
            else if constexpr (std::is_same_v<Arm, action::ClipboardContent>)
                return clipboard_content_answer(document, arm);
            else if constexpr (std::is_same_v<Arm, action::CopyDevices>)
            {
                // The clip, channel and steps go in as the request named them, without find_clip;
                // a refusal from copy_devices_text is returned unchanged.
                base::Result<std::string, QueryError> text =
                    copy_devices_text(document, arm.clip, arm.channel, arm.steps);
                if (!text.ok())
                    return base::fail(std::move(text).error());
                return QueryAnswer{QueryAnswer::ClipboardText{std::move(*text)}};
            }
            else if constexpr (std::is_same_v<Arm, action::InputPathName>)
                return input_path_name_answer(document, arm);
            else if constexpr (std::is_same_v<Arm, action::Diagnostics>)
                return QueryAnswer{
                    // Diagnostics draw on the asset scans as well as the document, so both have to
                    // come from the same project.
                    QueryAnswer::Diagnostics{mapping::diagnostics_of(document, project.asset_scans)}};
            else if constexpr (std::is_same_v<Arm, action::ChannelUpmixes>)
                return QueryAnswer{QueryAnswer::ChannelUpmixes{collect_channel_upmixes(document)}};
            else if constexpr (std::is_same_v<Arm, action::ClipContexts>)
                return QueryAnswer{QueryAnswer::ClipContexts{collect_clip_contexts(document)}};
            else if constexpr (std::is_same_v<Arm, action::ClipTimings>)
            {
                // A project whose document never compiled has no timings yet.
                if (!project.build.build)
                    return QueryAnswer{QueryAnswer::ClipTimings{}};
                return QueryAnswer{QueryAnswer::ClipTimings{project.build.mapping}};
            }
            else if constexpr (std::is_same_v<Arm, action::HandedTempo>)
                return handed_tempo_answer(document, arm);
            else if constexpr (std::is_same_v<Arm, action::FailedAssetScans>)
                return QueryAnswer{QueryAnswer::FailedAssetScans{failed_asset_scans(project)}};
            else
            {
                // Every other action has a branch above, which leaves only the audio peaks here. A
                // new action without a branch fails this assertion when compiled, instead of
                // reaching the stop below at run time.
                static_assert(std::is_same_v<Arm, action::AudioPeaks>);
                base::fatal_stop(messages::peaks_under_workspace_read);
            }
        },
        query);
}

} // namespace backend::query
