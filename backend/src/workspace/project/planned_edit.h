#pragma once
// What planning a mutation gives the project to apply as one undo step: a single edit, which brings its
// own undo label, or an ordered group under the planner's label. Plain value.

#include "backend/src/workspace/project/document/document_edit.h"

#include <string>
#include <variant>
#include <vector>

namespace backend::workspace::project
{

struct PlannedEdit
{
    // Labelled by the edit itself.
    struct One
    {
        document::DocumentEdit edit;
        friend bool operator==(const One&, const One&) = default;
    };
    // Applied front to back; the label is shown verbatim.
    struct Group
    {
        std::string label;
        std::vector<document::DocumentEdit> edits;
        friend bool operator==(const Group&, const Group&) = default;
    };

    std::variant<One, Group> value;

    friend bool operator==(const PlannedEdit&, const PlannedEdit&) = default;
};

} // namespace backend::workspace::project
