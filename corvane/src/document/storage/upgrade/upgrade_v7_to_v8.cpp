#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include "base/src/log.h"
#include "corvane/src/document/storage/folder_files.h"
#include "corvane/src/document/storage/records/document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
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

// A plain cast of NaN or of a float outside the integer's range is undefined, so both are decided here:
// NaN gives 0, anything past either end the end itself. Halves round away from zero.
template <class Int> Int whole_saturated(float x)
{
    if (std::isnan(x))
        return 0;
    const double whole = std::round(static_cast<double>(x));
    // Both bounds are powers of two, exact in a double.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    if (whole >= -lowest)
        return std::numeric_limits<Int>::max();
    if (whole < lowest)
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(whole);
}

// The inputs' identifiers, sorted, for look-ups by the modulator ids that paths and sources still carry.
using InputSet = std::vector<base::Uuid>;

bool is_input(const InputSet& inputs, const base::Uuid& id)
{
    return std::binary_search(inputs.begin(), inputs.end(), id);
}

ModulationSourceKindV8 source_kind(const InputSet& inputs, const ModulatorId& id)
{
    if (is_input(inputs, id.uuid))
        return ClipInputId{id.uuid};
    return id;
}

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
        auto node = patch.modulators.extract(id);
        if (node.empty())
            continue;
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
    for (const InputV8& input : split.inputs)
        split.input_set.push_back(input.id.uuid);
    std::sort(split.input_set.begin(), split.input_set.end());
    return split;
}

// An input's settings are not modulation targets; none when the path is not one of them.
std::optional<DocumentLoadError> check_not_input_setting(const ClipId& clip, const InputSet& inputs,
                                                         const InputPathV5& path)
{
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
        auto entry = connections.inputs.extract(connections.inputs.begin());
        if (auto refused = check_not_input_setting(clip, inputs, entry.key()))
            return base::fail(std::move(*refused));
        std::vector<ModulationSourceV8> sources;
        sources.reserve(entry.mapped().size());
        for (ModulationSourceV1& source : entry.mapped())
            sources.push_back({source_kind(inputs, source.modulator), std::move(source.mapping)});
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
        if (is_choice && number != nullptr && id.view() == "selection")
            converted.emplace_hint(converted.end(), id, whole_saturated<std::int32_t>(*number));
        else
            converted.emplace_hint(converted.end(), id, typed_value(value));
    }
    return converted;
}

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

// Where a pick sits, for its warning.
struct PickPlace
{
    const ClipId& clip;
    const ChannelId& channel;
    const StepId& step;
};

std::string float_text(float x)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

// The option the stored number played: the nearest whole position clamped to the options. A number that is
// not exactly that position is corrected with a warning.
template <class Option, std::int64_t count>
Option pick_option(const PickPlace& place, std::string_view param, float stored)
{
    const std::int64_t position =
        std::clamp<std::int64_t>(whole_saturated<std::int64_t>(stored), 0, count - 1);
    if (stored != static_cast<float>(position))
        base::log::warn(storage_log_target, corrected_subtractive_pick,
                        {{"clip", place.clip.to_string()},
                         {"channel", place.channel.to_string()},
                         {"step", place.step.to_string()},
                         {"param", param},
                         {"stored", float_text(stored)}});
    return static_cast<Option>(position);
}

SubtractiveDevice convert_subtractive(const PickPlace& place, const SubtractiveDeviceV6& device)
{
    SubtractiveDevice converted;
    converted.attack_ms = device.attack_ms;
    converted.decay_ms = device.decay_ms;
    converted.sustain_percent = device.sustain_percent;
    converted.release_ms = device.release_ms;
    converted.gain_db = device.gain_db;
    // The waveform is picked (and warned about) before the filter mode.
    converted.osc_kind = pick_option<OscKindV8, 5>(place, "osc_kind", device.osc_kind);
    converted.pulse_width_percent = device.pulse_width_percent;
    converted.filter_mode = pick_option<FilterModeV5, 4>(place, "filter_mode", device.filter_mode);
    converted.cutoff_hz = device.cutoff_hz;
    converted.resonance = device.resonance;
    converted.filter_env_amount_semitones = device.filter_env_amount_semitones;
    converted.filter_attack_ms = device.filter_attack_ms;
    converted.filter_decay_ms = device.filter_decay_ms;
    converted.filter_sustain_percent = device.filter_sustain_percent;
    converted.filter_release_ms = device.filter_release_ms;
    return converted;
}

StepKindV8 convert_step_kind(const PickPlace& place, StepKindV6 kind)
{
    if (ChannelId* send = std::get_if<ChannelId>(&kind))
        return *send;
    return std::visit(
        [&](auto& device) -> DeviceV8
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(device)>, SubtractiveDeviceV6>)
                return convert_subtractive(place, device);
            else
                return std::move(device);
        },
        std::get<DeviceV6>(kind));
}

base::Result<ChannelTypeV8, DocumentLoadError> channel_type(const ClipId& clip, const ChannelV6& channel)
{
    switch (channel.input_type)
    {
    case InputTypeV5::audio_mono:
        return ChannelTypeV8(ChannelLayoutV8::mono);
    case InputTypeV5::audio_stereo:
        return ChannelTypeV8(ChannelLayoutV8::stereo);
    case InputTypeV5::notes:
        return ChannelTypeV8(NotesChannelV8{});
    case InputTypeV5::modulator_bool:
    case InputTypeV5::modulator_number:
        break;
    }
    return base::fail(DocumentLoadError{DocumentLoadError::ModulatorTypedChannel{clip, channel.id}});
}

base::Result<MixerV8, DocumentLoadError> convert_mixer(const ClipId& clip, MixerV6 mixer)
{
    MixerV8 converted;
    converted.channels.reserve(mixer.channels.size());
    for (ChannelV6& channel : mixer.channels)
    {
        auto type = channel_type(clip, channel);
        if (!type)
            return base::fail(std::move(type).error());
        ChannelV8 typed{channel.id, std::move(channel.name), std::move(*type), {}};
        typed.steps.reserve(channel.steps.size());
        for (StepV6& step : channel.steps)
        {
            const PickPlace place{clip, channel.id, step.id};
            typed.steps.push_back(StepV8{step.id, std::move(step.name),
                                         convert_step_kind(place, std::move(step.kind)), step.bypassed,
                                         std::move(step.label)});
        }
        converted.channels.push_back(std::move(typed));
    }
    converted.outputs = std::move(mixer.outputs);
    return converted;
}

// In the order the checks run: connection inputs, bases, then channels.
base::Result<ClipV8, DocumentLoadError> convert_clip(const ClipId& id, ClipV6 clip)
{
    SplitPatch patch = split_patch(std::move(clip.patch));
    auto connections = convert_connections(id, patch.input_set, std::move(clip.connections));
    if (!connections)
        return base::fail(std::move(connections).error());
    ClipV8 converted;
    converted.name = std::move(clip.name);
    converted.color = clip.color;
    converted.is_public = clip.is_public;
    converted.core_input_values = convert_core_input_values(clip.core, std::move(clip.core_input_values));
    converted.core = convert_core(std::move(clip.core));
    converted.instances = convert_instances(std::move(clip.instances));
    auto mixer = convert_mixer(id, std::move(clip.mixer));
    if (!mixer)
        return base::fail(std::move(mixer).error());
    converted.inputs = std::move(patch.inputs);
    converted.modulators = std::move(patch.modulators);
    converted.mixer = std::move(*mixer);
    converted.connections = std::move(*connections);
    return converted;
}

} // namespace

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
