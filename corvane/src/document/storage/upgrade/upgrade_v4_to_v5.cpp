// The step from version 4 to 5: parameters named instead of numbered, looked up in the clip's own mixer and
// patch as they were stored; the rest of the clip brought to its version-5 shape. The caller's thread; no
// state.

#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"

#include "corvane/src/document/storage/records/document_v2_to_v7.h"
#include "corvane/src/document/storage/upgrade/convert_clips.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// The names of a device's or modulator's parameters, by their former positions.
using Names = std::span<const std::string_view>;

constexpr std::string_view gain_names[] = {"gain"};
constexpr std::string_view compressor_names[] = {"threshold", "ratio", "attack", "release", "knee", "makeup"};
constexpr std::string_view filter_names[] = {"cutoff", "resonance"};
constexpr std::string_view delay_names[] = {"delay", "feedback"};
constexpr std::string_view chorus_names[] = {"delay", "depth", "rate", "mix"};
constexpr std::string_view flanger_names[] = {"delay", "depth", "rate", "feedback", "mix"};
constexpr std::string_view pan_names[] = {"pan"};
constexpr std::string_view tremolo_names[] = {"depth", "rate"};

// In the order of the kinds of `DeviceV1`; the stereo widener has no parameters.
constexpr std::array<Names, 9> device_names = {
    Names(gain_names),  Names(compressor_names), Names(filter_names),
    Names(delay_names), Names(chorus_names),     Names(flanger_names),
    Names(pan_names),   Names(tremolo_names),    Names()};
static_assert(std::variant_size_v<DeviceV1::variant> == device_names.size());

constexpr std::string_view number_input_names[] = {"bipolar", "default_value", "min", "max"};
constexpr std::string_view bool_input_names[] = {"default_value"};
constexpr std::string_view random_names[] = {"bipolar"};
constexpr std::string_view lfo_names[] = {"bipolar", "frequency"};

// In the order of the kinds of `ModulatorContentV1`.
constexpr std::array<Names, 4> modulator_names = {Names(number_input_names), Names(bool_input_names),
                                                  Names(random_names), Names(lfo_names)};
static_assert(std::variant_size_v<ModulatorContentV1::variant> == modulator_names.size());

using StepTable = std::map<std::pair<ChannelId, StepId>, Names>;
using ModulatorTable = std::map<ModulatorId, Names>;

// Device steps only; of two steps with the same channel and step ids, the later one's names count.
StepTable step_table(const MixerV2& mixer)
{
    StepTable table;
    for (const ChannelV2& channel : mixer.channels)
        for (const StepV2& step : channel.steps)
            if (const auto* device = std::get_if<DeviceV1>(&step.kind))
                table.insert_or_assign({channel.id, step.id}, device_names[device->index()]);
    return table;
}

ModulatorTable modulator_table(const PatchV1& patch)
{
    ModulatorTable table;
    for (const auto& [id, modulator] : patch.modulators)
        table.emplace_hint(table.end(), id, modulator_names[modulator.content.index()]);
    return table;
}

// The name at the position, else the position in decimal digits (at most 20, which every parameter id
// holds).
template <class Id> Id param_name(const Names& names, std::uint64_t index)
{
    if (index < names.size())
        return Id::checked(names[index]);
    return Id::checked(std::to_string(index));
}

template <class Key, class Table> Names names_of(const Table& table, const Key& key)
{
    const auto found = table.find(key);
    return found == table.end() ? Names() : found->second;
}

InputPathV5 path_v5(InputPathV2 path, const StepTable& steps, const ModulatorTable& modulators)
{
    return std::visit(
        [&](auto& kind) -> InputPathV5
        {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, DeviceParamPathV2>)
                return DeviceParamPathV5{
                    kind.channel, kind.step,
                    param_name<DeviceParamId>(names_of(steps, std::pair(kind.channel, kind.step)),
                                              kind.param_index)};
            else if constexpr (std::is_same_v<Kind, ModulatorParamPathV1>)
                return ModulatorParamPathV11{
                    kind.modulator,
                    param_name<ModulatorParamId>(names_of(modulators, kind.modulator), kind.param_index)};
            else
                return std::move(kind);
        },
        path);
}

ConnectionsV5 connections_v5(ConnectionsV4 connections, const StepTable& steps,
                             const ModulatorTable& modulators)
{
    ConnectionsV5 out;
    for (auto& [path, sources] : connections.inputs)
        out.inputs.insert_or_assign(path_v5(std::move(path), steps, modulators), std::move(sources));
    for (auto& [path, modulator] : connections.bases)
        out.bases.insert_or_assign(path_v5(std::move(path), steps, modulators), modulator);
    // The routing is kept by channel, a later pair replacing an earlier one; the version-5 record holds it
    // by source, so the channels are then walked in identifier order, and of two channels fed by one source
    // the later keeps it, as the live document does when it reads the routing.
    std::map<ChannelId, ChannelSourceV1> by_channel;
    for (auto& [channel, source] : connections.outputs)
        by_channel.insert_or_assign(channel, std::move(source));
    for (auto& [channel, source] : by_channel)
        out.outputs.insert_or_assign(std::move(source), channel);
    return out;
}

DeviceV5 device_v5(DeviceV1 device)
{
    return std::visit(
        [](auto& kind) -> DeviceV5
        {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, FilterDeviceV1>)
                return FilterDevice{FilterModeV5::low_pass, kind.cutoff_hz, kind.resonance};
            else
                return std::move(kind);
        },
        device);
}

InputTypeV5 input_type_v5(InputTypeV1 type)
{
    switch (type)
    {
    case InputTypeV1::audio_mono:
        return InputTypeV5::audio_mono;
    case InputTypeV1::audio_stereo:
        return InputTypeV5::audio_stereo;
    case InputTypeV1::modulator_bool:
        return InputTypeV5::modulator_bool;
    case InputTypeV1::modulator_number:
        return InputTypeV5::modulator_number;
    }
    return InputTypeV5::audio_mono; // never reached: every stored value is one of the four
}

StepV5 step_v5(StepV2 step)
{
    StepV5 out;
    out.id = step.id;
    out.name = std::move(step.name);
    if (auto* device = std::get_if<DeviceV1>(&step.kind))
        out.kind = device_v5(std::move(*device));
    else
        out.kind = std::get<ChannelId>(step.kind);
    out.bypassed = step.bypassed;
    out.label = std::move(step.label);
    return out;
}

MixerV5 mixer_v5(MixerV2 mixer)
{
    MixerV5 out;
    out.channels.reserve(mixer.channels.size());
    for (ChannelV2& channel : mixer.channels)
    {
        ChannelV5& converted = out.channels.emplace_back();
        converted.id = channel.id;
        converted.name = std::move(channel.name);
        converted.input_type = input_type_v5(channel.input_type);
        converted.steps.reserve(channel.steps.size());
        for (StepV2& step : channel.steps)
            converted.steps.push_back(step_v5(std::move(step)));
    }
    out.outputs = std::move(mixer.outputs);
    return out;
}

AnyClipCoreV5 core_v5(AnyClipCoreV3 core)
{
    return std::visit([](auto& kind) -> AnyClipCoreV5 { return std::move(kind); }, core);
}

// The two big-endian halves of the id, in the order of its text, exclusive-or'ed.
std::uint64_t random_seed(const ModulatorId& id)
{
    const auto& bytes = id.uuid.bytes();
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        high = high << 8 | bytes[i];
        low = low << 8 | bytes[i + 8];
    }
    return high ^ low;
}

ModulatorContentV5 content_v5(ModulatorContentV1 content, const ModulatorId& id)
{
    return std::visit(
        [&](auto& kind) -> ModulatorContentV5
        {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, RandomModulatorV1>)
                return RandomModulatorV5{kind.bipolar, random_seed(id)};
            else
                return std::move(kind);
        },
        content);
}

PatchV5 patch_v5(PatchV1 patch)
{
    PatchV5 out;
    while (!patch.modulators.empty())
    {
        auto node = patch.modulators.extract(patch.modulators.begin());
        ModulatorV1& modulator = node.mapped();
        out.modulators.emplace_hint(
            out.modulators.end(), node.key(),
            ModulatorV5{std::move(modulator.name), content_v5(std::move(modulator.content), node.key())});
    }
    out.order = std::move(patch.order);
    return out;
}

ClipV5 clip_v5(ClipV4 clip)
{
    // Paths are resolved against the mixer and patch as stored, before either is converted.
    const StepTable steps = step_table(clip.mixer);
    const ModulatorTable modulators = modulator_table(clip.patch);

    ClipV5 out;
    out.name = std::move(clip.name);
    out.color = clip.color;
    out.is_public = clip.is_public;
    out.core = core_v5(std::move(clip.core));
    out.core_input_values = std::move(clip.core_input_values);
    out.instances = std::move(clip.instances);
    out.patch = patch_v5(std::move(clip.patch));
    out.mixer = mixer_v5(std::move(clip.mixer));
    out.connections = connections_v5(std::move(clip.connections), steps, modulators);
    return out;
}

} // namespace

StoredDocumentV5 upgrade_v4_to_v5(StoredDocumentV4 document)
{
    StoredDocumentV5 out;
    out.meta = std::move(document.meta);
    out.clips = convert_clips<ClipV5>(std::move(document.clips), &clip_v5);
    out.clip_tree = std::move(document.clip_tree);
    out.assets = std::move(document.assets);
    return out;
}

} // namespace corvane::document::storage::upgrade
