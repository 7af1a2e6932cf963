// Field-for-field conversions between live devices and stored device records.

#include "corvane/src/document/storage/stored_device.h"

#include "base/src/stop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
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

live::Gain live_of(const GainDevice& s)
{
    return live::Gain{s.db};
}
live::Compressor live_of(const CompressorDevice& s)
{
    return live::Compressor{s.threshold_db, s.compression_percent, s.knee_db,
                            s.attack_ms,    s.release_ms,          s.makeup_db};
}
live::Filter live_of(const FilterDevice& s)
{
    return live::Filter{same_choice<live::FilterMode>(s.mode), s.cutoff_hz, s.resonance};
}
live::Delay live_of(const DelayDevice& s)
{
    return live::Delay{s.delay_ms, s.feedback_percent, s.mix_percent};
}
live::Chorus live_of(const ChorusDevice& s)
{
    return live::Chorus{s.delay_ms, s.depth_ms, s.rate_hz, s.mix_percent};
}
live::Flanger live_of(const FlangerDevice& s)
{
    return live::Flanger{s.delay_ms, s.depth_ms, s.rate_hz, s.feedback_percent, s.mix_percent};
}
live::Pan live_of(const PanDevice& s)
{
    // The fraction is clamped here: going through the percent setter could change an in-range value's last
    // bit. A NaN takes the default, the centre, as the setter gives it.
    return live::Pan{std::isnan(s.pan) ? 0.0f : std::clamp(s.pan, -1.0f, 1.0f)};
}
live::Tremolo live_of(const TremoloDevice& s)
{
    return live::Tremolo{s.depth_percent, s.rate_hz};
}
live::Distortion live_of(const DistortionDevice& s)
{
    return live::Distortion{same_choice<live::DistortionType>(s.type), s.drive_db, s.bias_percent,
                            s.output_db, s.mix_percent};
}
live::Bitcrusher live_of(const BitcrusherDevice& s)
{
    return live::Bitcrusher{s.bits, s.rate_hz, s.mix_percent};
}
live::ToStereo live_of(const ToStereoDevice&)
{
    return live::ToStereo{};
}
live::Subtractive live_of(const SubtractiveDevice& s)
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

// A kind's parameter fields in the order of its keys, for clamping a read device in one pass. The pan lists
// none: its fraction is clamped as it is read.
auto param_fields(live::Gain& d) noexcept
{
    return std::tie(d.gain);
}
auto param_fields(live::Compressor& d) noexcept
{
    return std::tie(d.threshold, d.compression, d.knee, d.attack, d.release, d.makeup);
}
auto param_fields(live::Filter& d) noexcept
{
    return std::tie(d.mode, d.cutoff, d.resonance);
}
auto param_fields(live::Distortion& d) noexcept
{
    return std::tie(d.type, d.drive, d.bias, d.output, d.mix);
}
auto param_fields(live::Bitcrusher& d) noexcept
{
    return std::tie(d.bits, d.rate, d.mix);
}
auto param_fields(live::Chorus& d) noexcept
{
    return std::tie(d.delay, d.depth, d.rate, d.mix);
}
auto param_fields(live::Flanger& d) noexcept
{
    return std::tie(d.delay, d.depth, d.rate, d.feedback, d.mix);
}
auto param_fields(live::Delay& d) noexcept
{
    return std::tie(d.delay, d.feedback, d.mix);
}
auto param_fields(live::Tremolo& d) noexcept
{
    return std::tie(d.depth, d.rate);
}
auto param_fields(live::Pan&) noexcept
{
    return std::tuple<>();
}
auto param_fields(live::ToStereo&) noexcept
{
    return std::tuple<>();
}
auto param_fields(live::Subtractive& d) noexcept
{
    return std::tie(d.attack, d.decay, d.sustain, d.release, d.gain, d.osc_kind, d.pulse_width, d.filter_mode,
                    d.cutoff, d.resonance, d.filter_env_amount, d.filter_attack, d.filter_decay,
                    d.filter_sustain, d.filter_release);
}

// What the descriptor's clamp keeps a parameter within: min..=max for a number, option indices 0..=last for
// a pick.
struct ParamBounds
{
    float min = 0.0f;
    float max = 0.0f;
    float fallback = 0.0f; // a number's default, which a NaN takes
    std::int32_t last = 0;
    bool is_pick = false;
};

// The descriptor's clamp of a number: a NaN takes the default.
void clamp_field(float& field, const ParamBounds& bounds) noexcept
{
    if (std::isnan(field))
        field = bounds.fallback;
    if (field < bounds.min)
        field = bounds.min;
    if (field > bounds.max)
        field = bounds.max;
}

// A pick's option, clamped as its index.
template <class Choice>
requires std::is_enum_v<Choice>
void clamp_field(Choice& field, const ParamBounds& bounds) noexcept
{
    auto index = static_cast<std::int32_t>(static_cast<std::underlying_type_t<Choice>>(field));
    field = static_cast<Choice>(std::clamp(index, 0, bounds.last));
}

// Stops unless the fields are one per key, a float for each number and an option for each pick.
template <class Fields> void check_fields_line_up(Fields fields, const std::vector<ParamBounds>& bounds)
{
    base::check(std::tuple_size_v<Fields> == bounds.size(),
                "a device kind lists one field per parameter key");
    std::size_t i = 0;
    auto lines_up = [&](auto& field)
    {
        const ParamBounds& one = bounds[i++];
        return std::is_enum_v<std::remove_cvref_t<decltype(field)>> == one.is_pick;
    };
    std::apply(
        [&](auto&... field)
        { base::check((lines_up(field) && ...), "a device field holds its parameter's kind of value"); },
        fields);
}

// The kind whose record is `Record`: the live variant lists its records in kind order.
template <class Record, std::size_t index = 0> constexpr live::DeviceKind kind_of() noexcept
{
    if constexpr (std::is_same_v<std::variant_alternative_t<index, live::Device::Value>, Record>)
        return static_cast<live::DeviceKind>(index);
    else
        return kind_of<Record, index + 1>();
}

// Each kind's bounds in key order, built once from its descriptors. A kind whose fields do not line up with
// its keys is a broken table.
const std::vector<ParamBounds>& kind_bounds(live::DeviceKind kind)
{
    static const std::array<std::vector<ParamBounds>, live::all_device_kinds.size()> table = []
    {
        std::array<std::vector<ParamBounds>, live::all_device_kinds.size()> built;
        for (live::DeviceKind each : live::all_device_kinds)
        {
            live::Device device(each);
            std::vector<ParamBounds>& bounds = built[static_cast<std::size_t>(each)];
            for (std::string_view key : live::Device::param_keys(each))
            {
                std::optional<live::ParamDescriptor> descriptor =
                    device.param_descriptor(DeviceParamId::checked(key));
                base::check(descriptor.has_value(), "every listed device parameter has a descriptor");
                if (const live::PickQuantity* pick = descriptor->quantity.as_pick())
                    bounds.push_back(ParamBounds{
                        .last = pick->labels.empty() ? 0 : static_cast<std::int32_t>(pick->labels.size() - 1),
                        .is_pick = true});
                else
                    bounds.push_back(ParamBounds{.min = descriptor->quantity.as_number()->min,
                                                 .max = descriptor->quantity.as_number()->max,
                                                 .fallback = *descriptor->default_value.as_decimal()});
            }
            if (each != live::DeviceKind::pan)
                std::visit([&](auto& record) { check_fields_line_up(param_fields(record), bounds); },
                           device.value());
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
    // Each field clamped as the setter clamps it, in one pass over the kind's bounds rather than a lookup by
    // key per parameter; the pan's fields are empty.
    return std::visit(
        [](const auto& stored)
        {
            auto held = live_of(stored);
            const std::vector<ParamBounds>& bounds = kind_bounds(kind_of<decltype(held)>());
            std::size_t i = 0;
            std::apply([&](auto&... field) { (clamp_field(field, bounds[i++]), ...); }, param_fields(held));
            return live::Device(held);
        },
        static_cast<const DeviceV14::variant&>(record));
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
