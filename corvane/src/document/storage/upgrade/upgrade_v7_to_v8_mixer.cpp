/*
 * Converts one clip's mixer from the version-6 records to the version-8 ones.
 * upgrade_mixer_v6_to_v8 takes the mixer by value and walks its channels in order: channel_type
 * settles the layout or refuses, then each step's kind goes through convert_step_kind, where just
 * the subtractive device is rebuilt and any other device is moved across. A refusal returns at
 * once and drops the part already built. The ids of clip, channel and step travel down with the
 * conversion so that a corrected pick can be logged with its place.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8_mixer.h"

#include "base/src/log.h"
#include "corvane/src/document/storage/folder_files.h"
#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"
#include "corvane/src/document/storage/upgrade/stored_float_text.h"
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// Where a pick sits, for its warning.
struct PickPlace
{
    // References, not copies: a place must not outlive the clip id, channel and step it was made
    // from.
    const ClipId& clip;
    const ChannelId& channel;
    const StepId& step;
};

// The option the stored number played: the nearest whole position clamped to the options. A number that is
// not exactly that position is corrected with a warning.
template <class Option, std::int64_t count>
Option pick_option(const PickPlace& place, std::string_view param, float stored)
{
    // Saturating comes before clamping, so an infinite or huge value still lands on an end. With
    // five options 2.5 rounds to 3, 7 is held to 4, and both -1 and NaN give 0.
    const std::int64_t position =
        std::clamp<std::int64_t>(whole_saturated<std::int64_t>(stored), 0, count - 1);
    // Compared exactly, after the clamp: 2.5 became 3 and is logged, 2.0 is not. NaN equals
    // nothing, so it is logged too.
    if (stored != static_cast<float>(position))
        base::log::warn(storage_log_target, corrected_subtractive_pick,
                        {{"clip", place.clip.to_string()},
                         {"channel", place.channel.to_string()},
                         {"step", place.step.to_string()},
                         {"param", param},
                         {"stored", float_text(stored)}});
    // The cast relies on the enumerators being numbered from 0 in the order of the stored
    // positions; renumbering the enum would change which option old documents get.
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
    // Sends are settled first, as std::get on the device below would throw for one.
    if (ChannelId* send = std::get_if<ChannelId>(&kind))
        return *send;
    // std::visit needs one return type for every alternative, hence the explicit DeviceV8.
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
        // A channel of modulator values has no layout, so it leaves the switch for the refusal
        // below.
        break;
    }
    return base::fail(DocumentLoadError{DocumentLoadError::ModulatorTypedChannel{clip, channel.id}});
}

} // namespace

base::Result<MixerV8, DocumentLoadError> upgrade_mixer_v6_to_v8(const ClipId& clip, MixerV6 mixer)
{
    MixerV8 converted;
    converted.channels.reserve(mixer.channels.size());
    for (ChannelV6& channel : mixer.channels)
    {
        auto type = channel_type(clip, channel);
        if (!type)
            return base::fail(std::move(type).error());
        // The id is copied while the name is moved, since the step loop still refers to
        // channel.id.
        ChannelV8 typed{channel.id, std::move(channel.name), std::move(*type), {}};
        typed.steps.reserve(channel.steps.size());
        for (StepV6& step : channel.steps)
        {
            // Made anew for each step; step.id is not moved from below, so the reference stays
            // good while the kind is converted.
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

} // namespace corvane::document::storage::upgrade
