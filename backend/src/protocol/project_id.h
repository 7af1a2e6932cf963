#pragma once
// The identifier of an open project: a version-4 UUID made when the project is created or opened, never
// stored in its folder. Plain value, any thread.

#include "corvane/src/document/uuid_id.h"

#include <string_view>

namespace backend::protocol
{

struct ProjectIdTag
{
    static constexpr std::string_view name = "ProjectId";
};

// "ProjectId(0f8e…)" in debug texts, the bare 36 characters in user texts, like the document's ids.
using ProjectId = corvane::document::UuidId<ProjectIdTag>;

} // namespace backend::protocol
