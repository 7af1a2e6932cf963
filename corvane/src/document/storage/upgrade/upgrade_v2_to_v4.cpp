// The steps from version 2 to 3 (audio cores loaded into memory) and from 3 to 4 (empty bases). The
// caller's thread; no state.

#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"

#include "corvane/src/document/storage/records/document_v2_to_v7.h"
#include "corvane/src/document/storage/upgrade/convert_clips.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// The core is taken by value so that the visitor gets a mutable reference and can move out of it.
// A kind other than AudioCoreV1 passes through as the same record, so one that AnyClipCoreV3 could
// not hold would fail to compile here rather than be lost.
AnyClipCoreV3 core_v3(AnyClipCoreV1 core)
{
    return std::visit(
        [](auto& kind) -> AnyClipCoreV3
        {
            using Kind = std::decay_t<decltype(kind)>;
            // Asset id and range are kept, and the load mode is always the in-memory one, since
            // version 2 has none to read.
            if constexpr (std::is_same_v<Kind, AudioCoreV1>)
                return AudioCoreV12{kind.asset_id, kind.range, LoadModeV3{InMemoryLoadV3{}}};
            else
                return std::move(kind);
        },
        core);
}

// Only the core changes type; the other members are the same records in both versions and are
// moved whole.
ClipV3 clip_v3(ClipV2 clip)
{
    ClipV3 out;
    out.name = std::move(clip.name);
    out.color = clip.color;
    out.is_public = clip.is_public;
    out.core = core_v3(std::move(clip.core));
    out.core_input_values = std::move(clip.core_input_values);
    out.instances = std::move(clip.instances);
    out.patch = std::move(clip.patch);
    out.mixer = std::move(clip.mixer);
    out.connections = std::move(clip.connections);
    return out;
}

// ClipV4 differs from ClipV3 only in its connections.
ClipV4 clip_v4(ClipV3 clip)
{
    ClipV4 out;
    out.name = std::move(clip.name);
    out.color = clip.color;
    out.is_public = clip.is_public;
    out.core = std::move(clip.core);
    out.core_input_values = std::move(clip.core_input_values);
    out.instances = std::move(clip.instances);
    out.patch = std::move(clip.patch);
    out.mixer = std::move(clip.mixer);
    // Moved member by member because the connections type itself changed; bases is left untouched
    // and so stays empty.
    out.connections.inputs = std::move(clip.connections.inputs);
    out.connections.outputs = std::move(clip.connections.outputs);
    return out;
}

} // namespace

StoredDocumentV3 upgrade_v2_to_v3(StoredDocumentV2 document)
{
    StoredDocumentV3 out;
    out.meta = std::move(document.meta);
    out.clips = convert_clips<ClipV3>(std::move(document.clips), &clip_v3);
    out.clip_tree = std::move(document.clip_tree);
    out.assets = std::move(document.assets);
    return out;
}

// Takes exactly what upgrade_v2_to_v3 returns, so the two steps can be chained by moving the
// document along.
StoredDocumentV4 upgrade_v3_to_v4(StoredDocumentV3 document)
{
    StoredDocumentV4 out;
    out.meta = std::move(document.meta);
    out.clips = convert_clips<ClipV4>(std::move(document.clips), &clip_v4);
    out.clip_tree = std::move(document.clip_tree);
    out.assets = std::move(document.assets);
    return out;
}

} // namespace corvane::document::storage::upgrade
