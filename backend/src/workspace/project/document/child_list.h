#pragma once
// The ordered lists of child instances that sequences, stacks and choices play (stages, layers, options):
// the checks an insert, a removal and a move pass before their first write, and the list writes that assume
// them. State thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace backend::workspace::project::document
{

// A new child needs an id no instance of the clip has and a position at most the list's length.
std::optional<EditError> child_insert_refusal(const corvane::document::clip::Clip& clip,
                                              const std::vector<corvane::document::InstanceId>& list,
                                              const corvane::document::InstanceId& instance,
                                              std::size_t index);
// The child is listed.
std::optional<EditError> child_listed_refusal(const std::vector<corvane::document::InstanceId>& list,
                                              const corvane::document::InstanceId& instance);
// The child is listed and the position is below the list's length.
std::optional<EditError> child_move_refusal(const std::vector<corvane::document::InstanceId>& list,
                                            const corvane::document::InstanceId& instance, std::size_t index);

// Takes the checked child out of the list and answers the position it had.
std::size_t take_listed_child(std::vector<corvane::document::InstanceId>& list,
                              const corvane::document::InstanceId& instance);

// Puts the checked child at `index` of the list it ends in and answers its former position; none, with
// nothing written, when it stands there already. `checked` and `index_past_last` (a printf format of the
// index) are the stops of a child that is not listed and of an index the check would have refused.
std::optional<std::size_t> move_listed_child(std::vector<corvane::document::InstanceId>& list,
                                             const corvane::document::InstanceId& instance, std::size_t index,
                                             std::string_view checked, const char* index_past_last);

} // namespace backend::workspace::project::document
