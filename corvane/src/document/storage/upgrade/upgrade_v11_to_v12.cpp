/*
 * Carries a version-11 document to version 12, where loops have a mode and random choices have a
 * weight per option. Only the clip's core and its core input values can change; everything else
 * moves over untouched. Each clip's core is converted first, and the converted core then decides
 * whether weights are added.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "corvane/src/document/storage/records/document_v8_to_v13.h"

#include <utility>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// Before loops had a mode they all played forever.
AnyClipCoreV12 upgrade_core(AnyClipCoreV10 core)
{
    // `core` is visited as an lvalue, so `kind` is a non-const reference: its type must be decayed
    // before the comparison, and the other kinds can be moved out of it.
    return std::visit(
        [](auto& kind)
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, LoopCoreV1>)
                return AnyClipCoreV12(LoopCoreV12{kind.child, LoopModeV12::forever});
            else
                return AnyClipCoreV12(std::move(kind));
        },
        core);
}

// A random choice drew its options evenly; an equal weight for each keeps that.
void add_choice_weights(const AnyClipCoreV12& core, std::map<CoreInputId, InputValueV8>& values)
{
    // Other cores, and choices that are not random, leave the values as they were.
    const auto* choice = std::get_if<ChoiceCoreV12>(&core);
    if (choice == nullptr || !std::holds_alternative<RandomChoiceV8>(choice->mode))
        return;
    // Each option gets the key "weight:" plus its instance id and the value 1.0, so three options
    // give three equal weights. A value already under that key is replaced, and a choice without
    // options adds nothing. The variant alternative is picked by position, so index 2 must stay
    // the one built from a float.
    for (const InstanceId& option : choice->options)
        values.insert_or_assign(CoreInputId::checked("weight:" + option.to_string()),
                                InputValueV8(std::in_place_index<2>, 1.0F));
}

ClipV12 upgrade_clip(ClipV11 clip)
{
    ClipV12 upgraded;
    upgraded.name = std::move(clip.name);
    upgraded.color = clip.color;
    upgraded.is_public = clip.is_public;
    upgraded.core = upgrade_core(std::move(clip.core));
    upgraded.core_input_values = std::move(clip.core_input_values);
    // This has to follow both assignments above: it reads the converted core, and weights added
    // any earlier would be overwritten when the old input values are moved in.
    add_choice_weights(upgraded.core, upgraded.core_input_values);
    upgraded.instances = std::move(clip.instances);
    upgraded.inputs = std::move(clip.inputs);
    upgraded.modulators = std::move(clip.modulators);
    upgraded.mixer = std::move(clip.mixer);
    upgraded.connections = std::move(clip.connections);
    return upgraded;
}

} // namespace

records::StoredDocumentV12 upgrade_v11_to_v12(records::StoredDocumentV11 document)
{
    StoredDocumentV12 upgraded;
    upgraded.meta = std::move(document.meta);
    // Clip ids are unchanged and arrive in ascending order, so each clip is appended at the end of
    // the new map.
    for (auto& [id, clip] : document.clips)
        upgraded.clips.emplace_hint(upgraded.clips.end(), id, upgrade_clip(std::move(clip)));
    upgraded.clip_tree = std::move(document.clip_tree);
    upgraded.assets = std::move(document.assets);
    return upgraded;
}

} // namespace corvane::document::storage::upgrade
