#pragma once
// One child-clip instance held by a clip: the clip it plays and the input and context values it gives that
// clip. Part of the document: control thread.

#include "base/src/flat_map.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

namespace corvane::document::storage::records
{
struct InstanceV11;
}

namespace corvane::document::clip
{

struct ClipInstance
{
    ClipId clip;
    // Keyed by the played clip's inputs.
    base::FlatMap<ClipInputId, ScalarValue> input_values;
    base::FlatMap<context::ContextKind, ScalarValue> context_values;

    // Field for field (clip_from_stored.cpp).
    static ClipInstance from_stored(storage::records::InstanceV11 stored);

    // The played clip with both maps ordered by key (clip_to_stored.cpp).
    storage::records::InstanceV11 to_stored() const;

    friend bool operator==(const ClipInstance&, const ClipInstance&) = default;
};

} // namespace corvane::document::clip
