// The step from version 13 to 14: descriptions for clips and their inputs, and the devices of the current
// list.

#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/stored_mixer_items.h"
#include "corvane/src/document/storage/upgrade/chain_steps.h"
#include "corvane/src/document/storage/upgrade/convert_clips.h"
#include "corvane/src/document/storage/upgrade/flat_map_from.h"

#include <utility>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// Every field moves over under its own name; only the containers, the inputs and the mixer change
// shape. The clip's own description has no version-13 source, so nothing here assigns it and it
// keeps what ClipV14 starts with.
ClipV14 clip_v14(ClipV13 clip)
{
    ClipV14 out;
    out.name = std::move(clip.name);
    out.color = clip.color;
    out.is_public = clip.is_public;
    out.core = std::move(clip.core);
    out.core_input_values = flat_map_from(std::move(clip.core_input_values));
    out.instances = flat_map_from(std::move(clip.instances));
    out.inputs.reserve(clip.inputs.size());
    // Input order and ids are kept. The empty braces are the description that version 13 never
    // stored; they must stay third, because InputV14 is filled by position.
    for (InputV8& input : clip.inputs)
        out.inputs.push_back(InputV14{input.id, std::move(input.name), {}, std::move(input.kind)});
    out.modulators = std::move(clip.modulators);
    out.mixer = convert_stored_mixer_items(std::move(clip.mixer));
    out.connections = std::move(clip.connections);
    return out;
}

} // namespace

StoredDocumentV14 upgrade_v13_to_v14(StoredDocumentV13 document)
{
    StoredDocumentV14 out;
    out.meta = std::move(document.meta);
    // clip_v14 sees one clip at a time and nothing of the rest of the document, so no clip's
    // result depends on another's.
    out.clips = convert_clips<ClipV14>(std::move(document.clips), clip_v14);
    out.clip_tree = std::move(document.clip_tree);
    out.assets = std::move(document.assets);
    return out;
}

} // namespace corvane::document::storage::upgrade
