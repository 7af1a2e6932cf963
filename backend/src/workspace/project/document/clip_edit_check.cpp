#include "backend/src/workspace/project/document/clip_edit_check.h"

#include "corvane/src/document/clip/validation_walks.h"

namespace backend::workspace::project::document
{

base::Result<cd::ValueKind, EditError>
resolve_edit_target(const cd::Document& document, const cd::clip::Clip& clip, const cd::InputPath& target)
{
    const auto info = cd::clip::describe_input_target(document.clips, clip, target);
    if (!info)
        return base::fail(EditError(EditErrorKind::target_not_found, target));
    return info->kind;
}

} // namespace backend::workspace::project::document
