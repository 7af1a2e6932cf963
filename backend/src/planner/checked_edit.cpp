// The planner's wrappers of the clip-edit check.

#include "backend/src/planner/checked_edit.h"

#include "backend/src/workspace/project/document/clip_edit_check.h"

#include <utility>

namespace backend::planner
{

namespace edits = workspace::project::document;

base::Result<edits::DocumentEdit, MutationError>
checked_clip_edit(const cd::Document& document, const cd::ClipId& clip, edits::ClipEdit edit)
{
    // The check takes the edit over and hands back the one to plan, so what follows uses
    // `*checked`; `edit` is moved from after this line.
    auto checked = edits::check_clip_edit(document, clip, std::move(edit));
    if (!checked)
        return base::fail(MutationError{MutationError::Refused{std::move(checked).error()}});
    return edits::DocumentEdit{edits::DocumentEdit::Clip{clip, std::move(*checked)}};
}

base::Result<edits::DocumentEdit, MutationError>
checked_timeline_edit(const cd::Document& document, const cd::ClipId& clip, edits::TimelineEdit edit)
{
    // Wrapping the timeline edit as a clip edit gives it the same check, and the same Refused
    // answer, as a direct call of checked_clip_edit.
    return checked_clip_edit(document, clip, edits::ClipEdit{std::move(edit)});
}

base::Result<PlannedEdit, MutationError> planned_clip_edit(const cd::Document& document,
                                                           const cd::ClipId& clip, edits::ClipEdit edit)
{
    auto checked = checked_clip_edit(document, clip, std::move(edit));
    if (!checked)
        return base::fail(std::move(checked).error());
    return PlannedEdit{PlannedEdit::One{std::move(*checked)}};
}

base::Result<PlannedEdit, MutationError> planned_group(const cd::Document& document, std::string label,
                                                       std::vector<edits::DocumentEdit> before,
                                                       const cd::ClipId& clip, edits::ClipEdit own)
{
    // The check reads the document as it stands: the edits in `before` are only planned, so
    // nothing they change is visible to it.
    auto checked = checked_clip_edit(document, clip, std::move(own));
    if (!checked)
        return base::fail(std::move(checked).error());
    // Appending keeps the caller's order and puts the own edit last: two reference edits give a
    // group of three, the removal third.
    before.push_back(std::move(*checked));
    return PlannedEdit{PlannedEdit::Group{std::move(label), std::move(before)}};
}

} // namespace backend::planner
