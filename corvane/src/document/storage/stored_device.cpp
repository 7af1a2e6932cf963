// Field-for-field conversions between live devices and stored device records.

#include "corvane/src/document/storage/stored_device.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <vector>

namespace corvane::document::storage
{

namespace
{

namespace live = clip::mixer::device;
using namespace records;

// The live and stored enumerations list their choices in the same order.
template <class To, class From> To same_choice(From value) noexcept
{
    return static_cast<To>(static_cast<std::underlying_type_t<From>>(value));
}

DeviceV14 stored_of(const live::Gain& d)
{
    return GainDevice{d.gain};
}
DeviceV14 stored_of(const live::Compressor& d)
{
    return CompressorDevice{d.threshold, d.compression, d.attack, d.release, d.knee, d.makeup};
}
DeviceV14 stored_of(const live::Filter& d)
{
    return FilterDevice{same_choice<FilterModeV5>(d.mode), d.cutoff, d.resonance};
}
DeviceV14 stored_of(const live::Distortion& d)
{
    return DistortionDevice{same_choice<DistortionTypeV9>(d.type), d.drive, d.bias, d.output, d.mix};
}
DeviceV14 stored_of(const live::Bitcrusher& d)
{
    return BitcrusherDevice{d.bits, d.rate, d.mix};
}
DeviceV14 stored_of(const live::Chorus& d)
{
    return ChorusDevice{d.delay, d.depth, d.rate, d.mix};
}
DeviceV14 stored_of(const live::Flanger& d)
{
    return FlangerDevice{d.delay, d.depth, d.rate, d.feedback, d.mix};
}
DeviceV14 stored_of(const live::Delay& d)
{
    return DelayDevice{d.delay, d.feedback, d.mix};
}
DeviceV14 stored_of(const live::Tremolo& d)
{
    return TremoloDevice{d.depth, d.rate};
}
DeviceV14 stored_of(const live::Pan& d)
{
    return PanDevice{d.pan};
}
DeviceV14 stored_of(const live::ToStereo&)
{
    return ToStereoDevice{};
}
DeviceV14 stored_of(const live::Subtractive& d)
{
    return SubtractiveDevice{d.attack,
                             d.decay,
                             d.sustain,
                             d.release,
                             d.gain,
                             same_choice<OscKindV8>(d.osc_kind),
                             d.pulse_width,
                             same_choice<FilterModeV5>(d.filter_mode),
                             d.cutoff,
                             d.resonance,
                             d.filter_env_amount,
                             d.filter_attack,
                             d.filter_decay,
                             d.filter_sustain,
                             d.filter_release};
}

live::Device::Value live_of(const GainDevice& s)
{
    return live::Gain{s.db};
}
live::Device::Value live_of(const CompressorDevice& s)
{
    return live::Compressor{s.threshold_db, s.compression_percent, s.knee_db,
                            s.attack_ms,    s.release_ms,          s.makeup_db};
}
live::Device::Value live_of(const FilterDevice& s)
{
    return live::Filter{same_choice<live::FilterMode>(s.mode), s.cutoff_hz, s.resonance};
}
live::Device::Value live_of(const DelayDevice& s)
{
    return live::Delay{s.delay_ms, s.feedback_percent, s.mix_percent};
}
live::Device::Value live_of(const ChorusDevice& s)
{
    return live::Chorus{s.delay_ms, s.depth_ms, s.rate_hz, s.mix_percent};
}
live::Device::Value live_of(const FlangerDevice& s)
{
    return live::Flanger{s.delay_ms, s.depth_ms, s.rate_hz, s.feedback_percent, s.mix_percent};
}
live::Device::Value live_of(const PanDevice& s)
{
    // The fraction is clamped here: going through the percent setter could change an in-range value's last
    // bit.
    return live::Pan{std::clamp(s.pan, -1.0f, 1.0f)};
}
live::Device::Value live_of(const TremoloDevice& s)
{
    return live::Tremolo{s.depth_percent, s.rate_hz};
}
live::Device::Value live_of(const DistortionDevice& s)
{
    return live::Distortion{same_choice<live::DistortionType>(s.type), s.drive_db, s.bias_percent,
                            s.output_db, s.mix_percent};
}
live::Device::Value live_of(const BitcrusherDevice& s)
{
    return live::Bitcrusher{s.bits, s.rate_hz, s.mix_percent};
}
live::Device::Value live_of(const ToStereoDevice&)
{
    return live::ToStereo{};
}
live::Device::Value live_of(const SubtractiveDevice& s)
{
    return live::Subtractive{s.attack_ms,
                             s.decay_ms,
                             s.sustain_percent,
                             s.release_ms,
                             s.gain_db,
                             same_choice<live::OscKind>(s.osc_kind),
                             s.pulse_width_percent,
                             same_choice<live::FilterMode>(s.filter_mode),
                             s.cutoff_hz,
                             s.resonance,
                             s.filter_env_amount_semitones,
                             s.filter_attack_ms,
                             s.filter_decay_ms,
                             s.filter_sustain_percent,
                             s.filter_release_ms};
}

// A kind's parameter keys in listing order with their descriptors, which depend on the kind alone.
struct KindParams
{
    std::vector<DeviceParamId> ids;
    std::vector<std::optional<live::ParamDescriptor>> descriptors;
};

const KindParams& kind_params(live::DeviceKind kind)
{
    static const std::array<KindParams, live::all_device_kinds.size()> table = []
    {
        std::array<KindParams, live::all_device_kinds.size()> built;
        for (live::DeviceKind each : live::all_device_kinds)
        {
            const live::Device device(each);
            KindParams& params = built[static_cast<std::size_t>(each)];
            for (std::string_view key : live::Device::param_keys(each))
            {
                params.ids.push_back(DeviceParamId::checked(key));
                params.descriptors.push_back(device.param_descriptor(params.ids.back()));
            }
        }
        return built;
    }();
    return table[static_cast<std::size_t>(kind)];
}

} // namespace

DeviceV14 device_to_stored(const live::Device& device)
{
    return std::visit([](const auto& record) { return stored_of(record); }, device.value());
}

live::Device device_from_stored_clamped(const DeviceV14& record)
{
    live::Device device(std::visit([](const auto& stored) { return live_of(stored); },
                                   static_cast<const DeviceV14::variant&>(record)));
    if (device.kind() == live::DeviceKind::pan)
        return device;
    // Each value clamped into its descriptor's range as the setter clamps it, with descriptors built once per
    // kind rather than once per parameter of every device read. A value the clamp leaves equal is left as it
    // is: the clamp answers either the value itself or a bound.
    const KindParams& params = kind_params(device.kind());
    for (std::size_t i = 0; i < params.ids.size(); ++i)
    {
        const DeviceParamId& id = params.ids[i];
        const std::optional<live::ParamDescriptor>& descriptor = params.descriptors[i];
        std::optional<ScalarValue> value = device.param_value(id);
        if (!descriptor || !value)
            continue;
        std::optional<ScalarValue> clamped = descriptor->quantity.clamp_default(*value);
        if (clamped && *clamped != *value)
            std::visit([&](auto& held) { store_param_value(held, id.view(), *clamped); }, device.value());
    }
    return device;
}

std::vector<StoredDevice> clipboard_devices_to_stored(std::span<const clip::mixer::CopiedDevice> devices)
{
    std::vector<StoredDevice> stored;
    stored.reserve(devices.size());
    for (const clip::mixer::CopiedDevice& copied : devices)
        stored.push_back(
            StoredDevice{copied.name, device_to_stored(copied.device), copied.bypassed, copied.label});
    return stored;
}

} // namespace corvane::document::storage

namespace corvane::document::clip::mixer::device
{

Device Device::from_stored_clamped(const storage::records::DeviceV14& record)
{
    return storage::device_from_stored_clamped(record);
}

} // namespace corvane::document::clip::mixer::device
