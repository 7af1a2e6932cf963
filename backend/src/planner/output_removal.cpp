// The output-removal planner.

#include "backend/src/planner/output_removal.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/planner/lookups.h"
#include "backend/src/planner/move_to_parent.h"
#include "corvane/src/document/clip/core/output_id_of.h"

#include <utility>

namespace backend::planner
{

namespace
{
namespace edits = workspace::project::document;
} // namespace

// Plans the end of a channel's role as its clip's output. It walks the clips in ascending id, adds
// a disconnection for each route that carries this output, and puts the removal of the mark last,
// so that no route is left when the mark goes.
base::Result<std::vector<edits::DocumentEdit>, workspace::project::MutationError>
plan_output_removal(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel)
{
    const cd::OutputId output = cd::clip::core::output_id_of(channel);
    std::vector<edits::DocumentEdit> out;
    for (const cd::ClipId& holder_id : clip_ids_ascending(document))
    {
        const cd::clip::Clip& holder = document.clips.at(holder_id);
        // The source and channel are taken from the connection being visited, so the disconnection
        // names one that exists and is added without a check.
        for (const auto& [source, fed] : holder.connections.outputs)
            if (routes_child_output(holder, source, clip, output))
                out.push_back(
                    unchecked_clip_edit(holder_id, edits::ClipEdit::DisconnectChannel{source, fed}));
    }
    auto removal = checked_clip_edit(
        document, clip, edits::ClipEdit{edits::MixerEdit{edits::MixerEdit::RemoveOutput{channel}}});
    if (!removal)
        return base::fail(std::move(removal).error());
    out.push_back(std::move(*removal));
    return out;
}

} // namespace backend::planner
