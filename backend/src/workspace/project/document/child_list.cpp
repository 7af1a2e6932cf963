// Checks and writes of the child lists of sequences, stacks and choices.

#include "backend/src/workspace/project/document/child_list.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <algorithm>

namespace backend::workspace::project::document
{

namespace
{

using cd::InstanceId;
using K = EditErrorKind;

// Finds children by linear search in an ordered list of instance ids and builds the refusals and
// the list writes on that. The refusal functions write nothing and answer none when the edit may
// go on; the two writers expect those checks to have passed and stop on a child that is not
// listed. Only the list is written, so the instance record in the clip's map is left to the
// caller.
std::optional<std::size_t> listed_position(const std::vector<InstanceId>& list, const InstanceId& instance)
{
    auto found = std::find(list.begin(), list.end(), instance);
    if (found == list.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - list.begin());
}

// The limit and the length are separate because an insert may also use the end position, while the
// refusal reports the real length.
std::optional<EditError> child_index_past(std::size_t index, std::size_t limit, std::size_t length)
{
    if (index < limit)
        return std::nullopt;
    return EditError(K::instance_index_out_of_range, EditError::IndexPastEnd{index, length});
}

} // namespace

std::optional<EditError> child_insert_refusal(const cd::clip::Clip& clip, const std::vector<InstanceId>& list,
                                              const InstanceId& instance, std::size_t index)
{
    // The whole instance map is searched, not just this list, so an id used elsewhere in the clip
    // is refused too.
    if (clip.instances.contains(instance))
        return EditError(K::instance_already_exists, instance);
    // With three children the limit is 4: index 3 appends and index 4 is refused.
    return child_index_past(index, list.size() + 1, list.size());
}

std::optional<EditError> child_listed_refusal(const std::vector<InstanceId>& list, const InstanceId& instance)
{
    if (listed_position(list, instance))
        return std::nullopt;
    return EditError(K::instance_not_found, instance);
}

std::optional<EditError> child_move_refusal(const std::vector<InstanceId>& list, const InstanceId& instance,
                                            std::size_t index)
{
    // A missing child is reported ahead of a bad index.
    if (auto missing = child_listed_refusal(list, instance))
        return missing;
    return child_index_past(index, list.size(), list.size());
}

std::size_t take_listed_child(std::vector<InstanceId>& list, const InstanceId& instance)
{
    std::optional<std::size_t> position = listed_position(list, instance);
    base::check(position.has_value(), messages::child_checked);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
    return *position;
}

std::optional<std::size_t> move_listed_child(std::vector<InstanceId>& list, const InstanceId& instance,
                                             std::size_t index, std::string_view checked,
                                             const char* index_past_last)
{
    std::optional<std::size_t> position = listed_position(list, instance);
    base::check(position.has_value(), checked);
    if (*position == index)
        return std::nullopt;
    // The index counts in the list without the child: moving A to 2 in A, B, C first leaves B, C
    // and then gives B, C, A.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
    if (index > list.size())
        base::fatal_stopf(index_past_last, index);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), instance);
    return position;
}

} // namespace backend::workspace::project::document
