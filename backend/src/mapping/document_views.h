#pragma once
// What a window learns of a change of its project's document: the properties when one changed, the clip
// tree when it changed, and each clip the change touched with its fresh view or none when it is gone. State
// thread, inside the workspace listener; reads the document and builds plain records, which the shell's
// "document_changed" event writes.

#include "backend/src/protocol/answer/clip_views.h"
#include "backend/src/protocol/answer/id_map.h"
#include "backend/src/protocol/answer/query_error.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "base/src/json/writer.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/uuid_id.h"

#include <optional>
#include <span>

namespace backend::mapping
{

struct DocumentUpdate
{
    std::optional<protocol::answer::DocumentPropertiesView> properties;
    std::optional<protocol::answer::ClipTreeView> tree;
    // One entry per touched clip, in the order the changes first touch them; none: the document no longer
    // holds the clip.
    protocol::answer::IdMap<corvane::document::ClipId, std::optional<protocol::answer::ClipView>> clips;

    friend bool operator==(const DocumentUpdate&, const DocumentUpdate&) = default;
};

// The context values in the order of the context kinds.
protocol::answer::DocumentPropertiesView
document_properties_view(const corvane::document::Document& document);

// The first touched clip whose view fails ends the update with its error.
base::Result<DocumentUpdate, protocol::answer::QueryError>
map_document_views(const corvane::document::Document& document,
                   std::span<const workspace::project::document::DocumentChange> changes);

// The update as the "document_changed" event carries it: "properties" and "tree" (null when unchanged),
// "clips" keyed by clip id, a gone clip null.
void serialize_document_update(base::json::Writer& writer, const DocumentUpdate& update);

} // namespace backend::mapping
