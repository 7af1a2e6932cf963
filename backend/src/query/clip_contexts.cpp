// The clip-context walk.

#include "backend/src/query/clip_contexts.h"

#include <iterator>
#include <utility>
#include <variant>

namespace backend::query
{

namespace cd = corvane::document;

// The map's entries are moved into a vector so that `at_` alone can hold the position between
// calls.
ClipContextWalk::ClipContextWalk(const cd::Document& document,
                                 std::unordered_map<cd::ClipId, corvane::build::timing::ContextKinds> table)
    : document_(&document),
      table_(std::make_move_iterator(table.begin()), std::make_move_iterator(table.end()))
{
}

std::optional<protocol::answer::ClipContextView> ClipContextWalk::next()
{
    while (at_ < table_.size())
    {
        // The position moves on before the checks; otherwise either `continue` below would read
        // the same entry forever.
        const auto& [id, needs] = table_[at_++];
        const cd::clip::Clip* clip = document_->clip(id);
        if (clip == nullptr)
            continue;
        protocol::answer::ClipContextView view{id, {needs.begin(), needs.end()}, {}};
        // What a clip provides comes from its core, not from the table. A timeline whose needs are
        // empty is therefore still returned, with tempo as its one provided context, while another
        // core with empty needs is skipped.
        if (std::holds_alternative<cd::clip::core::timeline::Timeline>(clip->core.value()))
            view.provides.push_back(cd::clip::context::ContextKind::tempo);
        if (view.needs.empty() && view.provides.empty())
            continue;
        return view;
    }
    return std::nullopt;
}

std::vector<protocol::answer::ClipContextView> collect_clip_contexts(const cd::Document& document)
{
    // The table is computed afresh from the document on each call.
    ClipContextWalk walk(document, corvane::build::timing::context_needs_by_clip(document));
    std::vector<protocol::answer::ClipContextView> contexts;
    while (std::optional<protocol::answer::ClipContextView> view = walk.next())
        contexts.push_back(std::move(*view));
    return contexts;
}

} // namespace backend::query
