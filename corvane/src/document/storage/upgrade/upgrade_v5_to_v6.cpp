// The step from version 5 to 6: compressor ratios become percentages, instruments subtractive synthesisers,
// and the connections follow (the ratio parameter renamed, cutoff depths in the new unit), judged against the
// clip's mixer as it was stored. The caller's thread; no state.

#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"

#include "corvane/src/document/storage/records/document_v2_to_v7.h"
#include "corvane/src/document/storage/upgrade/convert_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// What a device parameter path's step is, for the two renames and rescales of this step.
enum class StepRole : std::uint8_t
{
    other,
    compressor,
    filter,
};
using StepRoles = std::map<std::pair<ChannelId, StepId>, StepRole>;

// A path finds the first channel with its channel id and, in that channel only, the first step with its
// step id.
StepRoles step_roles(const MixerV5& mixer)
{
    std::set<ChannelId> searched;
    StepRoles roles;
    for (const ChannelV5& channel : mixer.channels)
    {
        if (!searched.insert(channel.id).second)
            continue;
        for (const StepV5& step : channel.steps)
        {
            StepRole role = StepRole::other;
            if (const auto* device = std::get_if<DeviceV5>(&step.kind))
            {
                if (std::holds_alternative<CompressorDeviceV1>(*device))
                    role = StepRole::compressor;
                else if (std::holds_alternative<FilterDevice>(*device))
                    role = StepRole::filter;
            }
            roles.try_emplace({channel.id, step.id}, role);
        }
    }
    return roles;
}

// The device parameter path and the role of its step; none for other paths and steps the mixer lacks.
std::pair<DeviceParamPathV5*, StepRole> find_step(InputPathV5& path, const StepRoles& roles)
{
    auto* device_param = std::get_if<DeviceParamPathV5>(&path);
    if (device_param == nullptr)
        return {nullptr, StepRole::other};
    const auto found = roles.find({device_param->channel, device_param->step});
    return {device_param, found == roles.end() ? StepRole::other : found->second};
}

// A compressor's "ratio" is its "compression" from now on. Says whether the path names a filter's cutoff.
bool rename_and_tell_cutoff(InputPathV5& path, const StepRoles& roles)
{
    const auto [device_param, role] = find_step(path, roles);
    if (device_param == nullptr)
        return false;
    if (role == StepRole::compressor && device_param->param.view() == "ratio")
        device_param->param = DeviceParamId::checked("compression");
    return role == StepRole::filter && device_param->param.view() == "cutoff";
}

// Each entry moved to a new map under its converted path; of two entries that end on one path, the one
// later in the old order wins.
template <class Map, class Convert> Map rekey(Map entries, Convert convert)
{
    Map out;
    while (!entries.empty())
    {
        auto node = entries.extract(entries.begin());
        convert(node.key(), node.mapped());
        auto inserted = out.insert(std::move(node));
        if (!inserted.inserted)
            inserted.position->second = std::move(inserted.node.mapped());
    }
    return out;
}

ConnectionsV5 connections_v6(ConnectionsV5 connections, const StepRoles& roles)
{
    connections.inputs = rekey(std::move(connections.inputs),
                               [&](InputPathV5& path, std::vector<ModulationSourceV1>& sources)
                               {
                                   if (!rename_and_tell_cutoff(path, roles))
                                       return;
                                   // Cutoff modulation moved from cents to octaves.
                                   for (ModulationSourceV1& source : sources)
                                       if (auto* number = std::get_if<NumberMappingV1>(&source.mapping))
                                           number->depth = number->depth / 1200.0f;
                               });
    connections.bases = rekey(std::move(connections.bases),
                              [&](InputPathV5& path, ModulatorId&) { rename_and_tell_cutoff(path, roles); });
    return connections;
}

// Larger of 0 and the value, then smaller of 1 and that.
float clamp_unit(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

CompressorDevice compressor_v6(const CompressorDeviceV1& compressor)
{
    // Unclamped: a ratio of 0 gives an infinite percentage, which the live device brings into range.
    return {compressor.threshold_db, (1.0f - 1.0f / compressor.ratio) * 100.0f,
            compressor.attack_ms,    compressor.release_ms,
            compressor.knee_db,      compressor.makeup_db};
}

SubtractiveDeviceV6 subtractive_v6(const InstrumentDeviceV5& instrument)
{
    SubtractiveDeviceV6 out;
    out.attack_ms = instrument.attack_ms;
    out.decay_ms = instrument.decay_ms;
    out.sustain_percent = clamp_unit(instrument.sustain) * 100.0f;
    out.release_ms = instrument.release_ms;
    out.gain_db = std::max(-60.0f, 20.0f * std::log10(clamp_unit(instrument.gain)));
    // The first waveform and the first filter mode; the synthesiser's own filter opens at its defaults.
    out.osc_kind = 0.0f;
    out.pulse_width_percent = 50.0f;
    out.filter_mode = 0.0f;
    out.cutoff_hz = 2500.0f;
    out.resonance = 0.70710677f;
    out.filter_env_amount_semitones = 0.0f;
    out.filter_attack_ms = 5.0f;
    out.filter_decay_ms = 200.0f;
    out.filter_sustain_percent = 70.0f;
    out.filter_release_ms = 300.0f;
    return out;
}

DeviceV6 device_v6(DeviceV5 device)
{
    return std::visit(
        [](auto& kind) -> DeviceV6
        {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, CompressorDeviceV1>)
                return compressor_v6(kind);
            else if constexpr (std::is_same_v<Kind, InstrumentDeviceV5>)
                return subtractive_v6(kind);
            else
                return std::move(kind);
        },
        device);
}

StepV6 step_v6(StepV5 step)
{
    StepV6 out;
    out.id = step.id;
    out.name = std::move(step.name);
    if (auto* device = std::get_if<DeviceV5>(&step.kind))
        out.kind = device_v6(std::move(*device));
    else
        out.kind = std::get<ChannelId>(step.kind);
    out.bypassed = step.bypassed;
    out.label = std::move(step.label);
    return out;
}

MixerV6 mixer_v6(MixerV5 mixer)
{
    MixerV6 out;
    out.channels.reserve(mixer.channels.size());
    for (ChannelV5& channel : mixer.channels)
    {
        ChannelV6& converted = out.channels.emplace_back();
        converted.id = channel.id;
        converted.name = std::move(channel.name);
        converted.input_type = channel.input_type;
        converted.steps.reserve(channel.steps.size());
        for (StepV5& step : channel.steps)
            converted.steps.push_back(step_v6(std::move(step)));
    }
    out.outputs = std::move(mixer.outputs);
    return out;
}

ClipV6 clip_v6(ClipV5 clip)
{
    ClipV6 out;
    out.name = std::move(clip.name);
    out.color = clip.color;
    out.is_public = clip.is_public;
    out.core = std::move(clip.core);
    out.core_input_values = std::move(clip.core_input_values);
    out.instances = std::move(clip.instances);
    out.patch = std::move(clip.patch);
    // The connections first, while the mixer still holds the compressors and filters they name.
    out.connections = connections_v6(std::move(clip.connections), step_roles(clip.mixer));
    out.mixer = mixer_v6(std::move(clip.mixer));
    return out;
}

} // namespace

StoredDocumentV6 upgrade_v5_to_v6(StoredDocumentV5 document)
{
    StoredDocumentV6 out;
    out.meta = std::move(document.meta);
    out.clips = convert_clips<ClipV6>(std::move(document.clips), &clip_v6);
    out.clip_tree = std::move(document.clip_tree);
    out.assets = std::move(document.assets);
    return out;
}

} // namespace corvane::document::storage::upgrade
