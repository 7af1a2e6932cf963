#pragma once
// Stored mixer devices of older files: versions 1 to 4 (the first nine kinds, a filter without its mode),
// version 5 (with the instrument), versions 6 and 7 (the subtractive synthesiser with numeric picks) and
// version 8 (its picks as options). Kinds whose content never changed share the current content records.
// Every number is kept as read. Plain values, any thread.

#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "corvane/src/document/storage/records/device.h"
#include "corvane/src/document/storage/records/out_of_line.h"

#include <variant>

namespace corvane::document::storage::records
{

// The compressor up to version 5: its second field is the ratio.
struct CompressorDeviceV1
{
    float threshold_db = 0;
    float ratio = 0;
    float attack_ms = 0;
    float release_ms = 0;
    float knee_db = 0;
    float makeup_db = 0;

    friend bool operator==(const CompressorDeviceV1&, const CompressorDeviceV1&) = default;
};
constexpr auto json_record(std::type_identity<CompressorDeviceV1>)
{
    using base::json::field;
    return base::json::record<CompressorDeviceV1>(
        "Compressor", field<&CompressorDeviceV1::threshold_db>("threshold_db"),
        field<&CompressorDeviceV1::ratio>("ratio"), field<&CompressorDeviceV1::attack_ms>("attack_ms"),
        field<&CompressorDeviceV1::release_ms>("release_ms"), field<&CompressorDeviceV1::knee_db>("knee_db"),
        field<&CompressorDeviceV1::makeup_db>("makeup_db"));
}

// The filter up to version 4 has no mode.
struct FilterDeviceV1
{
    float cutoff_hz = 0;
    float resonance = 0;

    friend bool operator==(const FilterDeviceV1&, const FilterDeviceV1&) = default;
};
constexpr auto json_record(std::type_identity<FilterDeviceV1>)
{
    using base::json::field;
    return base::json::record<FilterDeviceV1>("Filter", field<&FilterDeviceV1::cutoff_hz>("cutoff_hz"),
                                              field<&FilterDeviceV1::resonance>("resonance"));
}

// Delay, chorus and flanger up to version 8: no mix on the delay, depths in percent.
struct DelayDeviceV1
{
    float delay_ms = 0;
    float feedback_percent = 0;

    friend bool operator==(const DelayDeviceV1&, const DelayDeviceV1&) = default;
};
constexpr auto json_record(std::type_identity<DelayDeviceV1>)
{
    using base::json::field;
    return base::json::record<DelayDeviceV1>("Delay", field<&DelayDeviceV1::delay_ms>("delay_ms"),
                                             field<&DelayDeviceV1::feedback_percent>("feedback_percent"));
}

// Chorus and flanger have the same keys in different orders, which the array form follows.
struct ChorusDeviceV1
{
    float delay_ms = 0;
    float depth_percent = 0;
    float rate_hz = 0;
    float mix_percent = 0;
    float feedback_percent = 0;

    friend bool operator==(const ChorusDeviceV1&, const ChorusDeviceV1&) = default;
};
constexpr auto json_record(std::type_identity<ChorusDeviceV1>)
{
    using base::json::field;
    return base::json::record<ChorusDeviceV1>("Chorus", field<&ChorusDeviceV1::delay_ms>("delay_ms"),
                                              field<&ChorusDeviceV1::depth_percent>("depth_percent"),
                                              field<&ChorusDeviceV1::rate_hz>("rate_hz"),
                                              field<&ChorusDeviceV1::mix_percent>("mix_percent"),
                                              field<&ChorusDeviceV1::feedback_percent>("feedback_percent"));
}

struct FlangerDeviceV1
{
    float delay_ms = 0;
    float depth_percent = 0;
    float rate_hz = 0;
    float feedback_percent = 0;
    float mix_percent = 0;

    friend bool operator==(const FlangerDeviceV1&, const FlangerDeviceV1&) = default;
};
constexpr auto json_record(std::type_identity<FlangerDeviceV1>)
{
    using base::json::field;
    return base::json::record<FlangerDeviceV1>("Flanger", field<&FlangerDeviceV1::delay_ms>("delay_ms"),
                                               field<&FlangerDeviceV1::depth_percent>("depth_percent"),
                                               field<&FlangerDeviceV1::rate_hz>("rate_hz"),
                                               field<&FlangerDeviceV1::feedback_percent>("feedback_percent"),
                                               field<&FlangerDeviceV1::mix_percent>("mix_percent"));
}

// The instrument of version 5; its `gain` is the instrument's own level.
struct InstrumentDeviceV5
{
    float attack_ms = 0;
    float decay_ms = 0;
    float sustain = 0;
    float release_ms = 0;
    float gain = 0;

    friend bool operator==(const InstrumentDeviceV5&, const InstrumentDeviceV5&) = default;
};
constexpr auto json_record(std::type_identity<InstrumentDeviceV5>)
{
    using base::json::field;
    return base::json::record<InstrumentDeviceV5>(
        "Instrument", field<&InstrumentDeviceV5::attack_ms>("attack_ms"),
        field<&InstrumentDeviceV5::decay_ms>("decay_ms"), field<&InstrumentDeviceV5::sustain>("sustain"),
        field<&InstrumentDeviceV5::release_ms>("release_ms"), field<&InstrumentDeviceV5::gain>("gain"));
}

// The subtractive synthesiser of versions 6 and 7: waveform and filter mode are the positions of their
// options, kept as the numbers read (any number, whole or not); the upgrade turns them into options.
struct SubtractiveDeviceV6
{
    float attack_ms = 0;
    float decay_ms = 0;
    float sustain_percent = 0;
    float release_ms = 0;
    float gain_db = 0;
    float osc_kind = 0;
    float pulse_width_percent = 0;
    float filter_mode = 0;
    float cutoff_hz = 0;
    float resonance = 0;
    float filter_env_amount_semitones = 0;
    float filter_attack_ms = 0;
    float filter_decay_ms = 0;
    float filter_sustain_percent = 0;
    float filter_release_ms = 0;

    friend bool operator==(const SubtractiveDeviceV6&, const SubtractiveDeviceV6&) = default;
};
constexpr auto json_record(std::type_identity<SubtractiveDeviceV6>)
{
    using base::json::field;
    using D = SubtractiveDeviceV6;
    return base::json::record<D>(
        "Subtractive", field<&D::attack_ms>("attack_ms"), field<&D::decay_ms>("decay_ms"),
        field<&D::sustain_percent>("sustain_percent"), field<&D::release_ms>("release_ms"),
        field<&D::gain_db>("gain_db"), field<&D::osc_kind>("osc_kind"),
        field<&D::pulse_width_percent>("pulse_width_percent"), field<&D::filter_mode>("filter_mode"),
        field<&D::cutoff_hz>("cutoff_hz"), field<&D::resonance>("resonance"),
        field<&D::filter_env_amount_semitones>("filter_env_amount_semitones"),
        field<&D::filter_attack_ms>("filter_attack_ms"), field<&D::filter_decay_ms>("filter_decay_ms"),
        field<&D::filter_sustain_percent>("filter_sustain_percent"),
        field<&D::filter_release_ms>("filter_release_ms"));
}

// Versions 1 to 4; version 1 reads it from the parsed document. The stereo widener was then called
// "mono_to_stereo".
struct DeviceV1 : std::variant<GainDevice, CompressorDeviceV1, FilterDeviceV1, DelayDeviceV1, ChorusDeviceV1,
                               FlangerDeviceV1, PanDevice, TremoloDevice, ToStereoDevice>
{
    using variant::variant;

    static base::Result<DeviceV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_union(std::type_identity<DeviceV1>)
{
    using base::json::variant;
    return base::json::external_union<DeviceV1>(
        "DeviceV1", variant<0>("gain"), variant<1>("compressor"), variant<2>("filter"), variant<3>("delay"),
        variant<4>("chorus"), variant<5>("flanger"), variant<6>("pan"), variant<7>("tremolo"),
        variant<8>("mono_to_stereo"));
}

// Version 5: the filter has its mode, and the instrument comes last.
struct DeviceV5 : std::variant<GainDevice, CompressorDeviceV1, FilterDevice, DelayDeviceV1, ChorusDeviceV1,
                               FlangerDeviceV1, PanDevice, TremoloDevice, ToStereoDevice, InstrumentDeviceV5>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<DeviceV5>)
{
    using base::json::variant;
    return base::json::external_union<DeviceV5>(
        "DeviceV5", variant<0>("gain"), variant<1>("compressor"), variant<2>("filter"), variant<3>("delay"),
        variant<4>("chorus"), variant<5>("flanger"), variant<6>("pan"), variant<7>("tremolo"),
        variant<8>("mono_to_stereo"), variant<9>("instrument"));
}

// Versions 6 and 7: the current compressor, "to_stereo", and the subtractive synthesiser with picks.
struct DeviceV6 : std::variant<GainDevice, CompressorDevice, FilterDevice, DelayDeviceV1, ChorusDeviceV1,
                               FlangerDeviceV1, PanDevice, TremoloDevice, ToStereoDevice, SubtractiveDeviceV6>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<DeviceV6>)
{
    using base::json::variant;
    return base::json::external_union<DeviceV6>(
        "DeviceV6", variant<0>("gain"), variant<1>("compressor"), variant<2>("filter"), variant<3>("delay"),
        variant<4>("chorus"), variant<5>("flanger"), variant<6>("pan"), variant<7>("tremolo"),
        variant<8>("to_stereo"), variant<9>("subtractive"));
}

// Version 8: as version 6, the synthesiser's waveform and filter mode named.
struct DeviceV8 : std::variant<GainDevice, CompressorDevice, FilterDevice, DelayDeviceV1, ChorusDeviceV1,
                               FlangerDeviceV1, PanDevice, TremoloDevice, ToStereoDevice, SubtractiveDevice>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<DeviceV8>)
{
    using base::json::variant;
    return base::json::external_union<DeviceV8>(
        "DeviceV8", variant<0>("gain"), variant<1>("compressor"), variant<2>("filter"), variant<3>("delay"),
        variant<4>("chorus"), variant<5>("flanger"), variant<6>("pan"), variant<7>("tremolo"),
        variant<8>("to_stereo"), variant<9>("subtractive"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::DeviceV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::DeviceV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DeviceV1>;

template <>
struct base::json::Codec<corvane::document::storage::records::DeviceV5>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::DeviceV5>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DeviceV5>;

template <>
struct base::json::Codec<corvane::document::storage::records::DeviceV6>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::DeviceV6>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DeviceV6>;

template <>
struct base::json::Codec<corvane::document::storage::records::DeviceV8>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::DeviceV8>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DeviceV8>;
