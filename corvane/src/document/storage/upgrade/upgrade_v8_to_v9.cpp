/*
 * Turns a version-8 document into version 9 and runs it through the remaining steps to version 12.
 * Assets are checked and converted first, since they alone can refuse the document here. Each clip
 * then has its modulation depths rescaled against its old devices before its mixer is rebuilt with
 * the new ones, so both end up in the same units. The finished version-9 document passes through
 * the three later steps in order, and the id source is used by just the one that reaches version
 * 11.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/storage/folder_files.h"
#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/src/document/storage/upgrade/stored_float_text.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

using base::Overloaded;

// The first fact, in this order, that version 9 cannot hold.
std::optional<DocumentLoadError> check_audio(const std::string& path, const AudioAssetMetaV1& audio)
{
    // The order decides which error is reported: an asset with no sample rate and six channels is
    // refused for its rate.
    if (audio.sample_rate == 0)
        return DocumentLoadError{DocumentLoadError::NoSampleRate{path}};
    if (audio.channels != 1 && audio.channels != 2)
        return DocumentLoadError{DocumentLoadError::UnsupportedChannelCount{path, audio.channels}};
    // Presence is tested before the value, as the next check dereferences it. upgrade_assets leans
    // on these checks as well: it reads the length without a test and takes a channel count other
    // than 1 as stereo.
    if (!audio.duration_frames)
        return DocumentLoadError{DocumentLoadError::NoKnownLength{path}};
    if (*audio.duration_frames == 0)
        return DocumentLoadError{DocumentLoadError::NoAudio{path}};
    return std::nullopt;
}

base::Result<std::map<AssetId, AssetEntryV9>, DocumentLoadError>
upgrade_assets(std::map<AssetId, AssetEntryV1> assets)
{
    std::map<AssetId, AssetEntryV9> upgraded;
    for (auto& [id, entry] : assets)
    {
        AudioAssetMetaV1& audio = std::get<AudioAssetMetaV1>(entry.kind);
        if (auto refused = check_audio(entry.path, audio))
            return base::fail(std::move(*refused));
        // Reached after check_audio has passed, so the length is present and above zero and the
        // channel count is 1 or 2.
        AudioAssetMetaV9 facts{
            std::move(audio.container), std::move(audio.codec),
            audio.sample_format,        audio.bits_per_sample,
            audio.sample_rate,          audio.channels == 1 ? ChannelLayoutV8::mono : ChannelLayoutV8::stereo,
            *audio.duration_frames};
        // The source map is walked in ascending id order, so the end is the right hint for each
        // insertion.
        upgraded.emplace_hint(upgraded.end(), id,
                              AssetEntryV9{std::move(entry.path), std::move(entry.original_filename),
                                           entry.imported_at, std::move(entry.content_hash),
                                           entry.file_size_bytes, AssetKindV9(std::move(facts))});
    }
    return upgraded;
}

// Depths become times: the chorus swept 12 ms and the flanger 10 ms at 100 percent. Products in 32 bits, as
// the fields are.
constexpr float chorus_ms_per_percent = 0.12F;
constexpr float flanger_ms_per_percent = 0.1F;
// A new delay mixes in at this percentage.
constexpr float delay_mix_percent = 35.0F;

// The fallback for devices whose record did not change. For the three types with an overload of
// their own below, both candidates match equally well and C++ prefers the one that is not a
// template.
template <class Same> Same upgrade_device_kind(Same device)
{
    return device;
}
DelayDevice upgrade_device_kind(const DelayDeviceV1& delay)
{
    return {delay.delay_ms, delay.feedback_percent, delay_mix_percent};
}
ChorusDevice upgrade_device_kind(const ChorusDeviceV1& chorus)
{
    // Filled by position, so the order must follow the record's fields. A depth of 50 percent
    // becomes 6 ms.
    return {chorus.delay_ms, chorus.depth_percent * chorus_ms_per_percent, chorus.rate_hz,
            chorus.mix_percent};
}
FlangerDevice upgrade_device_kind(const FlangerDeviceV1& flanger)
{
    // A depth of 50 percent becomes 5 ms.
    return {flanger.delay_ms, flanger.depth_percent * flanger_ms_per_percent, flanger.rate_hz,
            flanger.feedback_percent, flanger.mix_percent};
}

DeviceV9 upgrade_device(DeviceV8 device)
{
    // The overload is chosen by each alternative's static type. A new overload belongs above this
    // function, where ordinary name lookup can see it.
    return std::visit([](auto& kind) { return DeviceV9(upgrade_device_kind(std::move(kind))); }, device);
}

MixerV9 upgrade_mixer(MixerV8 mixer)
{
    MixerV9 upgraded;
    upgraded.channels.reserve(mixer.channels.size());
    for (ChannelV8& channel : mixer.channels)
    {
        std::vector<StepV9> steps;
        steps.reserve(channel.steps.size());
        for (StepV8& step : channel.steps)
        {
            // Both arms return StepKindV9 because std::visit needs a single result type; a send
            // keeps its channel id.
            StepKindV9 kind =
                std::visit(Overloaded{[](ChannelId& send) { return StepKindV9(send); }, [](DeviceV8& device)
                                      { return StepKindV9(upgrade_device(std::move(device))); }},
                           step.kind);
            steps.push_back(
                StepV9{step.id, std::move(step.name), std::move(kind), step.bypassed, std::move(step.label)});
        }
        upgraded.channels.push_back(
            ChannelV9{channel.id, std::move(channel.name), channel.input_type, std::move(steps)});
    }
    upgraded.outputs = std::move(mixer.outputs);
    return upgraded;
}

// The device that a path names, when its channel and step exist and the step is no send.
const DeviceV8* find_device(const MixerV8& mixer, const DeviceParamPathV5& path)
{
    for (const ChannelV8& channel : mixer.channels)
    {
        if (channel.id != path.channel)
            continue;
        // get_if gives null when the step is a send, so callers see a send and a missing step
        // alike.
        for (const StepV8& step : channel.steps)
            if (step.id == path.step)
                return std::get_if<DeviceV8>(&step.kind);
        // The named channel was found without the step; the search does not go on to other
        // channels.
        return nullptr;
    }
    return nullptr;
}

// Milliseconds added to the delay time become octaves of it, the target time held between 1 and 2000 ms.
// None when the result is not finite: a stored time of 0 or below, or a depth or time that is not a number.
std::optional<float> delay_depth_in_octaves(float depth_ms, float delay_ms)
{
    // With a delay of 500 ms, a depth of 500 aims at 1000 ms and gives 1 octave, -250 gives -1,
    // and 3000 is held at 2000 ms and gives 2.
    const float target = delay_ms + depth_ms;
    // Tested before the clamp, because std::max(1.0F, NaN) returns 1: a NaN depth would otherwise
    // come out as a finite but meaningless number of octaves.
    if (std::isnan(target))
        return std::nullopt;
    const float octaves = std::log2(std::min(2000.0F, std::max(1.0F, target)) / delay_ms);
    // A delay of 0 divides to infinity and a negative one asks for the logarithm of a negative
    // number; both are caught here.
    if (!std::isfinite(octaves))
        return std::nullopt;
    return octaves;
}

// The shortest text that reads back as the same 32-bit value.
void rescale_depth(float& depth, const DeviceV8& device, const DeviceParamPathV5& path, const ClipId& clip)
{
    const std::string_view param = path.param.view();
    // The depth is scaled by the same factor as the device's own setting, so a swing of 25 percent
    // on a chorus becomes 3 ms. Parameters not named in this chain keep their depth.
    if (param == "depth" && std::holds_alternative<ChorusDeviceV1>(device))
        depth *= chorus_ms_per_percent;
    else if (param == "depth" && std::holds_alternative<FlangerDeviceV1>(device))
        depth *= flanger_ms_per_percent;
    else if (param == "delay" && std::holds_alternative<DelayDeviceV1>(device))
    {
        // The depth is overwritten only on success, so the warning below still logs it as it was
        // read.
        if (auto octaves = delay_depth_in_octaves(depth, std::get<DelayDeviceV1>(device).delay_ms))
        {
            depth = *octaves;
            return;
        }
        base::log::warn(storage_log_target, reset_delay_depth,
                        {{"clip", clip.to_string()},
                         {"channel", path.channel.to_string()},
                         {"step", path.step.to_string()},
                         {"stored", float_text(depth)}});
        // The connection itself stays, with a depth that no longer moves the delay.
        depth = 0.0F;
    }
}

// Depths aimed at the devices whose parameters changed scale are carried into the new scale.
void rescale_depths(ConnectionsV8& connections, const MixerV8& mixer, const ClipId& clip)
{
    for (auto& [target, sources] : connections.inputs)
    {
        // Targets other than a device parameter need no rescaling.
        const auto* path = std::get_if<DeviceParamPathV5>(&target);
        if (path == nullptr)
            continue;
        const DeviceV8* device = find_device(mixer, *path);
        // A path that leads to no device is left as stored; nothing is refused for it.
        if (device == nullptr)
            continue;
        // Each source is converted on its own against the device's stored setting. Mappings that
        // are not number mappings are left alone.
        for (ModulationSourceV8& source : sources)
            if (auto* number = std::get_if<NumberMappingV1>(&source.mapping))
                rescale_depth(number->depth, *device, *path, clip);
    }
}

ClipV9 upgrade_clip(const ClipId& id, ClipV8 clip)
{
    // Must run before the mixer is moved from below: it needs the devices in their version-8 form,
    // both to tell their types apart and to read the stored delay time.
    rescale_depths(clip.connections, clip.mixer, id);
    ClipV9 upgraded;
    upgraded.name = std::move(clip.name);
    upgraded.color = clip.color;
    upgraded.is_public = clip.is_public;
    upgraded.core = std::move(clip.core);
    upgraded.core_input_values = std::move(clip.core_input_values);
    upgraded.instances = std::move(clip.instances);
    upgraded.inputs = std::move(clip.inputs);
    upgraded.modulators = std::move(clip.modulators);
    upgraded.mixer = upgrade_mixer(std::move(clip.mixer));
    upgraded.connections = std::move(clip.connections);
    return upgraded;
}

} // namespace

base::Result<records::StoredDocumentV12, DocumentLoadError>
upgrade_v8_to_v9(records::StoredDocumentV8 document, IdSource& ids)
{
    // Done before the clips, so a refused document logs no depth warnings.
    auto assets = upgrade_assets(std::move(document.assets));
    if (!assets)
        return base::fail(std::move(assets).error());
    StoredDocumentV9 upgraded;
    upgraded.meta = std::move(document.meta);
    for (auto& [id, clip] : document.clips)
        upgraded.clips.emplace_hint(upgraded.clips.end(), id, upgrade_clip(id, std::move(clip)));
    upgraded.clip_tree = std::move(document.clip_tree);
    upgraded.assets = std::move(*assets);
    // Evaluated from the inside out: version 9 to 10, then 11 with the ids, then 12.
    return upgrade_v11_to_v12(upgrade_v10_to_v11(upgrade_v9_to_v10(std::move(upgraded)), ids));
}

} // namespace corvane::document::storage::upgrade
