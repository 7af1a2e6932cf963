// The output-removal planner.

#include "backend/src/planner/output_removal.h"

#include "backend/src/planner/checked_edit.h"
#include "corvane/src/document/clip/core/output_id_of.h"

#include <algorithm>
#include <utility>

namespace backend::planner
{

namespace
{

namespace edits = workspace::project::document;
using cd::clip::mixer::ChannelSource;

// Whether the route's source is `output` of an instance, held by `holder`, that plays `played`.
bool routes_output_of(const cd::clip::Clip& holder, const ChannelSource& source, const cd::OutputId& output,
                      const cd::ClipId& played)
{
    const auto* instance_output = std::get_if<ChannelSource::InstanceOutput>(&source.value);
    if (instance_output == nullptr || instance_output->output != output)
        return false;
    const auto instance = holder.instances.find(instance_output->instance);
    return instance != holder.instances.end() && instance->second.clip == played;
}

} // namespace

base::Result<std::vector<edits::DocumentEdit>, mutation::MutationError>
plan_output_removal(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel)
{
    const cd::OutputId output = cd::clip::core::output_id_of(channel);
    std::vector<cd::ClipId> holders;
    holders.reserve(document.clips.size());
    for (const auto& [id, held] : document.clips)
        holders.push_back(id);
    std::sort(holders.begin(), holders.end());

    std::vector<edits::DocumentEdit> out;
    for (const cd::ClipId& holder_id : holders)
    {
        const cd::clip::Clip& holder = document.clips.at(holder_id);
        for (const auto& [source, fed] : holder.connections.outputs)
            if (routes_output_of(holder, source, output, clip))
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
