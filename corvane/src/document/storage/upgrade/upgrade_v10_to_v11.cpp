/*
 * Carries a version-10 document to version 11, giving it a document id and rebuilding its clips
 * one at a time. Input paths and modulation sources are rewrapped in the wider version-11
 * variants, each instance's input values move into a flat map, and the remaining clip parts are
 * moved over as they are. The rebuilt maps are filled in the old key order, so each entry is
 * appended at the end.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/src/document/storage/upgrade/flat_map_from.h"

#include <utility>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// Every kind of version 10 is a kind of version 11 with the same fields; the new kind sorts between two old
// ones, so the maps keep their order.
InputPathV11 upgrade_path(const InputPathV5& path)
{
    // The generic lambda is compiled for each old kind, so a kind that version 11 could not hold
    // would fail to build rather than be lost at run time.
    return std::visit([](const auto& kind) { return InputPathV11(kind); }, path);
}

ModulationSourceKindV11 upgrade_source_kind(const ModulationSourceKindV8& kind)
{
    return std::visit([](const auto& source) { return ModulationSourceKindV11(source); }, kind);
}

ConnectionsV11 upgrade_connections(ConnectionsV8 connections)
{
    ConnectionsV11 upgraded;
    // Map keys are const, so each path is copied into its new form while the sources and their
    // mappings are moved. Sources keep their order within a target.
    for (auto& [path, sources] : connections.inputs)
    {
        std::vector<ModulationSourceV11> upgraded_sources;
        upgraded_sources.reserve(sources.size());
        for (ModulationSourceV8& source : sources)
            upgraded_sources.push_back({upgrade_source_kind(source.source), std::move(source.mapping)});
        // The end hint makes each insert constant time as long as the new path sorts last; a
        // change to the path order would cost speed, not correctness.
        upgraded.inputs.emplace_hint(upgraded.inputs.end(), upgrade_path(path), std::move(upgraded_sources));
    }
    for (const auto& [path, base] : connections.bases)
        upgraded.bases.emplace_hint(upgraded.bases.end(), upgrade_path(path), upgrade_source_kind(base));
    upgraded.outputs = std::move(connections.outputs);
    return upgraded;
}

ClipV11 upgrade_clip(ClipV10 clip)
{
    ClipV11 upgraded;
    upgraded.name = std::move(clip.name);
    upgraded.color = clip.color;
    upgraded.is_public = clip.is_public;
    upgraded.core = std::move(clip.core);
    upgraded.core_input_values = std::move(clip.core_input_values);
    // Version 11 adds a third member to an instance, which starts empty for each old one.
    for (auto& [id, instance] : clip.instances)
        upgraded.instances.emplace_hint(
            upgraded.instances.end(), id,
            InstanceV11{instance.clip, flat_map_from(std::move(instance.input_values)), {}});
    upgraded.inputs = std::move(clip.inputs);
    upgraded.modulators = std::move(clip.modulators);
    upgraded.mixer = std::move(clip.mixer);
    upgraded.connections = upgrade_connections(std::move(clip.connections));
    return upgraded;
}

} // namespace

records::StoredDocumentV11 upgrade_v10_to_v11(records::StoredDocumentV10 document, IdSource& ids)
{
    // One id is drawn per document, whatever its number of clips, so a source of known ids
    // advances by exactly one here.
    const base::Uuid id = ids.next();
    StoredDocumentV11 upgraded;
    upgraded.meta = DocumentMetaV11{id, std::move(document.meta.name), std::move(document.meta.authors), "",
                                    document.meta.sample_rate};
    for (auto& [clip_id, clip] : document.clips)
        upgraded.clips.emplace_hint(upgraded.clips.end(), clip_id, upgrade_clip(std::move(clip)));
    upgraded.clip_tree = std::move(document.clip_tree);
    upgraded.assets = std::move(document.assets);
    return upgraded;
}

} // namespace corvane::document::storage::upgrade
