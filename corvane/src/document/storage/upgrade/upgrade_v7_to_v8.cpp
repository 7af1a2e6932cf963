/*
 * Turns a version-7 document into a version-8 one clip by clip, giving up at the first clip that
 * is refused. Each clip's patch is split into inputs and modulators first, because the resulting
 * set of input ids decides how the connections are read: a source naming an input becomes a
 * ClipInputId, while a path to an input's own setting refuses the document. The mixer is converted
 * after that, and its error is passed up in the same way. Values typed by the core's kind are
 * converted while the old core is still in place.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include "corvane/src/document/storage/records/document_v2_to_v7.h"
#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8_mixer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// The inputs' identifiers, sorted, for look-ups by the modulator ids that paths and sources still carry.
using InputSet = std::vector<base::Uuid>;

// The list must be sorted, which split_patch sees to before handing it out; on an unsorted one the
// binary search could miss an id and an input would pass for a modulator.
bool is_input(const InputSet& inputs, const base::Uuid& id)
{
    return std::binary_search(inputs.begin(), inputs.end(), id);
}

// The uuid stays the same and only its type changes. An id that names no input, even one that
// names nothing at all, stays a modulator id.
ModulationSourceKindV8 source_kind(const InputSet& inputs, const ModulatorId& id)
{
    if (is_input(inputs, id.uuid))
        return ClipInputId{id.uuid};
    return id;
}

// Both lists keep the relative order of the patch's "order", and input_set holds the uuids of
// exactly the entries in inputs.
struct SplitPatch
{
    std::vector<InputV8> inputs;
    std::vector<ModulatorV8> modulators;
    InputSet input_set;
};

// Walks "order", taking each listed modulator out of the map, so that an id listed twice or never stored is
// skipped; what "order" leaves in the map is dropped.
SplitPatch split_patch(PatchV5 patch)
{
    SplitPatch split;
    for (const ModulatorId& id : patch.order)
    {
        // With "order" a, b, a and a map of a, b, c, the first two turns take a and b, the third
        // gets an empty node, and c is dropped with the patch.
        auto node = patch.modulators.extract(id);
        if (node.empty())
            continue;
        // A reference into the node, which owns the extracted entry until the end of this turn, so
        // name and content can be moved out of it.
        ModulatorV5& modulator = node.mapped();
        std::visit(
            [&](auto& content)
            {
                using Content = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<Content, NumberInputV1> || std::is_same_v<Content, BoolInputV8>)
                    split.inputs.push_back(InputV8{ClipInputId{id.uuid}, std::move(modulator.name),
                                                   InputKindV8(std::move(content))});
                else
                    split.modulators.push_back(
                        ModulatorV8{id, std::move(modulator.name), ModulatorContentV8(std::move(content))});
            },
            modulator.content);
    }
    // Built from the inputs really taken, so an input that "order" leaves out is not in the set
    // and its id is later treated as a modulator's.
    for (const InputV8& input : split.inputs)
        split.input_set.push_back(input.id.uuid);
    std::sort(split.input_set.begin(), split.input_set.end());
    return split;
}

// An input's settings are not modulation targets; none when the path is not one of them.
std::optional<DocumentLoadError> check_not_input_setting(const ClipId& clip, const InputSet& inputs,
                                                         const InputPathV5& path)
{
    // Only modulator parameter paths can hit an input, since inputs were stored among the
    // modulators until now. The error carries the clip, the setting's name and the input's id.
    const auto* setting = std::get_if<ModulatorParamPathV11>(&path);
    if (setting == nullptr || !is_input(inputs, setting->modulator.uuid))
        return std::nullopt;
    return DocumentLoadError{DocumentLoadError::ModulatedInputSetting{clip, setting->param.to_string(),
                                                                      ClipInputId{setting->modulator.uuid}}};
}

// "inputs" and then "bases", each in path order, so that the first offending entry in that order refuses.
base::Result<ConnectionsV8, DocumentLoadError> convert_connections(const ClipId& clip, const InputSet& inputs,
                                                                   ConnectionsV5 connections)
{
    ConnectionsV8 converted;
    while (!connections.inputs.empty())
    {
        // Extracting yields a node whose key can be moved from, which a map's keys do not allow in
        // place. Taking the first each time keeps path order.
        auto entry = connections.inputs.extract(connections.inputs.begin());
        if (auto refused = check_not_input_setting(clip, inputs, entry.key()))
            return base::fail(std::move(*refused));
        std::vector<ModulationSourceV8> sources;
        sources.reserve(entry.mapped().size());
        for (ModulationSourceV1& source : entry.mapped())
            sources.push_back({source_kind(inputs, source.modulator), std::move(source.mapping)});
        // The paths are unchanged and arrive in ascending order, so the end is the right hint.
        converted.inputs.emplace_hint(converted.inputs.end(), std::move(entry.key()), std::move(sources));
    }
    while (!connections.bases.empty())
    {
        auto entry = connections.bases.extract(connections.bases.begin());
        if (auto refused = check_not_input_setting(clip, inputs, entry.key()))
            return base::fail(std::move(*refused));
        converted.bases.emplace_hint(converted.bases.end(), std::move(entry.key()),
                                     source_kind(inputs, entry.mapped()));
    }
    converted.outputs = std::move(connections.outputs);
    return converted;
}

// A value that is not a bool must be a float, or std::get throws. Numbers stay floats here; only
// convert_core_input_values makes integers.
InputValueV8 typed_value(const InputValueV1& value)
{
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag;
    return std::get<float>(value);
}

std::map<CoreInputId, InputValueV8> convert_core_input_values(const AnyClipCoreV5& core,
                                                              std::map<CoreInputId, InputValueV1> values)
{
    const bool is_choice = std::holds_alternative<ChoiceCoreV1>(core);
    std::map<CoreInputId, InputValueV8> converted;
    for (auto& [id, value] : values)
    {
        const float* number = std::get_if<float>(&value);
        // Just the "selection" of a choice core becomes a whole number. A bool stored under that
        // id, or a "selection" on another kind of core, keeps its type.
        if (is_choice && number != nullptr && id.view() == "selection")
            converted.emplace_hint(converted.end(), id, whole_saturated<std::int32_t>(*number));
        else
            converted.emplace_hint(converted.end(), id, typed_value(value));
    }
    return converted;
}

// A choice core keeps its options and gains a default SelectionChoiceV8; the stored selection is
// not read here but stays among the core input values.
AnyClipCoreV8 convert_core(AnyClipCoreV5 core)
{
    return std::visit(
        [](auto& kind) -> AnyClipCoreV8
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, ChoiceCoreV1>)
                return ChoiceCoreV12{std::move(kind.options), SelectionChoiceV8{}};
            else
                return std::move(kind);
        },
        core);
}

// Instance ids and the clips they refer to are kept; the values go through typed_value alone, so a
// number stays a float whatever its input is called.
std::map<InstanceId, InstanceV8> convert_instances(std::map<InstanceId, InstanceV1> instances)
{
    std::map<InstanceId, InstanceV8> converted;
    for (auto& [id, instance] : instances)
    {
        InstanceV8 typed{instance.clip, {}};
        for (const auto& [input, value] : instance.input_values)
            typed.input_values.emplace_hint(typed.input_values.end(), input, typed_value(value));
        converted.emplace_hint(converted.end(), id, std::move(typed));
    }
    return converted;
}

// In the order the checks run: connection inputs, bases, then channels.
base::Result<ClipV8, DocumentLoadError> convert_clip(const ClipId& id, ClipV6 clip)
{
    SplitPatch patch = split_patch(std::move(clip.patch));
    // Done before the mixer, so a clip with faults in both reports the one in its connections.
    auto connections = convert_connections(id, patch.input_set, std::move(clip.connections));
    if (!connections)
        return base::fail(std::move(connections).error());
    ClipV8 converted;
    converted.name = std::move(clip.name);
    converted.color = clip.color;
    converted.is_public = clip.is_public;
    // Looks at the old core's kind, so it comes before the next line moves that core away.
    converted.core_input_values = convert_core_input_values(clip.core, std::move(clip.core_input_values));
    converted.core = convert_core(std::move(clip.core));
    converted.instances = convert_instances(std::move(clip.instances));
    auto mixer = upgrade_mixer_v6_to_v8(id, std::move(clip.mixer));
    if (!mixer)
        return base::fail(std::move(mixer).error());
    converted.inputs = std::move(patch.inputs);
    converted.modulators = std::move(patch.modulators);
    converted.mixer = std::move(*mixer);
    converted.connections = std::move(*connections);
    return converted;
}

} // namespace

// The clips are still ClipV6 records, as the step to version 7 changed only the clip tree. On a
// refusal the clips converted so far are discarded with the local document, and the caller gets
// only the error.
base::Result<StoredDocumentV8, DocumentLoadError> upgrade_v7_to_v8(StoredDocumentV7 document)
{
    StoredDocumentV8 upgraded;
    for (auto& [id, clip] : document.clips)
    {
        auto converted = convert_clip(id, std::move(clip));
        if (!converted)
            return base::fail(std::move(converted).error());
        upgraded.clips.emplace_hint(upgraded.clips.end(), id, std::move(*converted));
    }
    upgraded.meta = std::move(document.meta);
    upgraded.clip_tree = std::move(document.clip_tree);
    upgraded.assets = std::move(document.assets);
    return upgraded;
}

} // namespace corvane::document::storage::upgrade
