#pragma once
// The title-case label the undo history shows for one edit. A pure function of the edit: fixed texts, save
// the context's name in "Change {}" and the target kind of a cleared input value.

#include "backend/src/workspace/project/document/document_edit.h"

#include <string>

namespace backend::workspace::project::document
{

std::string workspace_undo_label(const DocumentEdit& edit);

// The label of a clip edit, one level into its part edit.
std::string workspace_undo_label(const ClipEdit& edit);

} // namespace backend::workspace::project::document
