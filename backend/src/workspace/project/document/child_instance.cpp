// Taking out and copying the instance records of a clip's children.

#include "backend/src/workspace/project/document/child_instance.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <utility>

namespace backend::workspace::project::document
{

// Finds a child's instance record in the clip's map by id and hands it back, either moved out and
// erased or copied with the clip left as it was. Neither function touches the core's own list of
// children, which the caller keeps in step.
corvane::document::clip::ClipInstance remove_child_instance(corvane::document::clip::Clip& clip,
                                                            const corvane::document::InstanceId& id)
{
    auto held = clip.instances.find(id);
    base::check(held != clip.instances.end(), messages::child_is_instance);
    // Moved out first, because the erase destroys the map's element.
    corvane::document::clip::ClipInstance removed = std::move(held->second);
    clip.instances.erase(held);
    return removed;
}

corvane::document::clip::ClipInstance clone_child_instance(const corvane::document::clip::Clip& clip,
                                                           const corvane::document::InstanceId& id)
{
    auto held = clip.instances.find(id);
    base::check(held != clip.instances.end(), messages::instance_just_inserted);
    return held->second;
}

} // namespace backend::workspace::project::document
