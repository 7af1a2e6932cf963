// The paste's checked insertions.

#include "backend/src/planner/device_paste.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/mixer_edit.h"

#include <utility>

namespace backend::planner
{

namespace
{
namespace paste_mixer = cd::clip::mixer;
namespace paste_edits = workspace::project::document;
} // namespace

base::Result<std::vector<paste_edits::DocumentEdit>, workspace::project::MutationError>
paste_insert_edits(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel,
                   std::size_t position, std::vector<paste_mixer::Step> pasted)
{
    std::vector<paste_edits::DocumentEdit> planned;
    planned.reserve(pasted.size());
    // Steps 0, 1 and 2 pasted at position 4 are planned for 4, 5 and 6. Each index counts on the
    // earlier insertions being applied first, so the order of the list matters.
    for (std::size_t k = 0; k < pasted.size(); ++k)
    {
        // The id is copied out before the step itself is moved into the edit.
        const cd::StepId step = pasted[k].id;
        auto checked = checked_clip_edit(
            document, clip,
            paste_edits::ClipEdit{paste_edits::MixerEdit{
                paste_edits::MixerEdit::InsertDevice{channel, step, position + k, std::move(pasted[k])}}});
        // One refusal drops the insertions planned so far, so a caller never gets part of a paste.
        // An empty `pasted` gives an empty list, not a refusal.
        if (!checked)
            return base::fail(std::move(checked).error());
        planned.push_back(std::move(*checked));
    }
    return planned;
}

} // namespace backend::planner
