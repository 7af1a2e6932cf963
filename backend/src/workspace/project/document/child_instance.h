#pragma once
// The instance records of the children a core plays (timeline items, sequence stages, stack layers, choice
// options, a loop's content): every core edit that adds or removes such a child adds or removes its record
// in the clip's instance map through these. State thread.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/uuid_id.h"

namespace backend::workspace::project::document
{

// Takes the record out of the clip. The caller has checked that the clip holds it; its absence stops.
corvane::document::clip::ClipInstance remove_child_instance(corvane::document::clip::Clip& clip,
                                                            const corvane::document::InstanceId& id);

// A copy of the record as the clip now stores it, for the change of an edit that has just inserted it; its
// absence stops.
corvane::document::clip::ClipInstance clone_child_instance(const corvane::document::clip::Clip& clip,
                                                           const corvane::document::InstanceId& id);

} // namespace backend::workspace::project::document
