// The paste's chain check over the query's signal walk, and its checked insertions.

#include "backend/src/planner/device_paste.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/query/paste_preview.h"
#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/mixer_edit.h"

#include <algorithm>
#include <utility>

namespace backend::planner
{

namespace
{
namespace paste_mixer = cd::clip::mixer;
namespace paste_edits = workspace::project::document;
} // namespace

std::optional<paste_mixer::ChannelTypeError> check_paste_chain(const paste_mixer::MixerChannel& channel,
                                                               std::size_t position,
                                                               std::span<const paste_mixer::Step> pasted)
{
    std::vector<cd::StepId> broken_before;
    for (const paste_mixer::ChannelTypeError& finding :
         query::channel_type_findings(channel.input_type, channel.steps))
        broken_before.push_back(finding.step);

    std::vector<paste_mixer::Step> trial = query::clone_channel_steps(channel.steps);
    const std::size_t at = std::min(position, trial.size());
    trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(at), pasted.begin(), pasted.end());

    for (paste_mixer::ChannelTypeError& finding : query::channel_type_findings(channel.input_type, trial))
        if (std::find(broken_before.begin(), broken_before.end(), finding.step) == broken_before.end())
            return std::move(finding);
    return std::nullopt;
}

base::Result<std::vector<paste_edits::DocumentEdit>, mutation::MutationError>
paste_insert_edits(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel,
                   std::size_t position, std::vector<paste_mixer::Step> pasted)
{
    std::vector<paste_edits::DocumentEdit> planned;
    planned.reserve(pasted.size());
    for (std::size_t k = 0; k < pasted.size(); ++k)
    {
        const cd::StepId step = pasted[k].id;
        auto checked = checked_clip_edit(
            document, clip,
            paste_edits::ClipEdit{paste_edits::MixerEdit{
                paste_edits::MixerEdit::InsertDevice{channel, step, position + k, std::move(pasted[k])}}});
        if (!checked)
            return base::fail(std::move(checked).error());
        planned.push_back(std::move(*checked));
    }
    return planned;
}

} // namespace backend::planner
