/*
 * Defines the stored form of mixer devices as plain structs, each with content paired with a
 * json_record function that ties its keys to its members. Two variants gather those structs, and
 * their json_union functions give each alternative its stored name. The Codec specializations
 * route whole devices and the clipboard step through OutOfLineCodec, so including files do not
 * instantiate that code themselves. Both variants share the same content structs and enums, so a
 * change to one of those alters the old form and the current one together.
 */
#pragma once
// Stored mixer devices: the device kinds with their parameters as the current files and the clipboard hold
// them, the same kinds without the bitcrusher as files of versions 9 to 13 hold them, and a copied device
// step. Every number is kept as read; bounding a parameter is the document's work. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/out_of_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvane::document::storage::records
{

// The enumerators and the names in json_enum below are matched by position, so both lists must
// keep the same order. "notch" is the fourth name and stands for value 3. FilterDevice and
// SubtractiveDevice both use this enum.
enum class FilterModeV5 : std::uint8_t
{
    low_pass,
    high_pass,
    band_pass,
    notch,
};
constexpr auto json_enum(std::type_identity<FilterModeV5>)
{
    return base::json::plain_enum<FilterModeV5>("low_pass", "high_pass", "band_pass", "notch");
}

// An enumerator put in the middle without its name at the same place in json_enum would shift the
// names after it: "triangle" is fourth and means value 3.
enum class OscKindV8 : std::uint8_t
{
    sine,
    saw,
    square,
    triangle,
    noise,
};
constexpr auto json_enum(std::type_identity<OscKindV8>)
{
    return base::json::plain_enum<OscKindV8>("sine", "saw", "square", "triangle", "noise");
}

// Six enumerators for six names, again paired by place; "sine_fold" is the fifth and means value
// 4.
enum class DistortionTypeV9 : std::uint8_t
{
    soft,
    gentle,
    hard,
    asymmetric,
    sine_fold,
    triangle_fold,
};
constexpr auto json_enum(std::type_identity<DistortionTypeV9>)
{
    return base::json::plain_enum<DistortionTypeV9>("soft", "gentle", "hard", "asymmetric", "sine_fold",
                                                    "triangle_fold");
}

// The content of each device kind, shared by both device records; units are the ones the keys name.
struct GainDevice
{
    // The zero initialisers here and below give a default-constructed device defined contents.
    float db = 0;

    // Floats are compared exactly, with no tolerance, and a NaN is unequal even to itself, so a
    // device holding one does not equal its own copy.
    friend bool operator==(const GainDevice&, const GainDevice&) = default;
};
// The std::type_identity argument carries only the type, which gives every struct its own
// overload. Argument-dependent lookup finds it through the struct's namespace, so it has to stay
// in this one.
constexpr auto json_record(std::type_identity<GainDevice>)
{
    using base::json::field;
    return base::json::record<GainDevice>("Gain", field<&GainDevice::db>("db"));
}

struct CompressorDevice
{
    float threshold_db = 0;
    // A percentage, not a ratio such as 4:1.
    float compression_percent = 0;
    float attack_ms = 0;
    float release_ms = 0;
    float knee_db = 0;
    float makeup_db = 0;

    friend bool operator==(const CompressorDevice&, const CompressorDevice&) = default;
};
constexpr auto json_record(std::type_identity<CompressorDevice>)
{
    using base::json::field;
    // Each key is bound to its member by a member pointer, so swapping two of these float pointers
    // would still compile and silently exchange their values.
    return base::json::record<CompressorDevice>(
        "Compressor", field<&CompressorDevice::threshold_db>("threshold_db"),
        field<&CompressorDevice::compression_percent>("compression_percent"),
        field<&CompressorDevice::attack_ms>("attack_ms"), field<&CompressorDevice::release_ms>("release_ms"),
        field<&CompressorDevice::knee_db>("knee_db"), field<&CompressorDevice::makeup_db>("makeup_db"));
}

struct FilterDevice
{
    // low_pass is enumerator 0, so this matches what zero-initialisation would give.
    FilterModeV5 mode = FilterModeV5::low_pass;
    float cutoff_hz = 0;
    float resonance = 0;

    friend bool operator==(const FilterDevice&, const FilterDevice&) = default;
};
constexpr auto json_record(std::type_identity<FilterDevice>)
{
    using base::json::field;
    return base::json::record<FilterDevice>("Filter", field<&FilterDevice::mode>("mode"),
                                            field<&FilterDevice::cutoff_hz>("cutoff_hz"),
                                            field<&FilterDevice::resonance>("resonance"));
}

struct DelayDevice
{
    float delay_ms = 0;
    float feedback_percent = 0;
    // Percent fields hold whole percentages: an even mix is 50, not 0.5.
    float mix_percent = 0;

    friend bool operator==(const DelayDevice&, const DelayDevice&) = default;
};
constexpr auto json_record(std::type_identity<DelayDevice>)
{
    using base::json::field;
    return base::json::record<DelayDevice>("Delay", field<&DelayDevice::delay_ms>("delay_ms"),
                                           field<&DelayDevice::feedback_percent>("feedback_percent"),
                                           field<&DelayDevice::mix_percent>("mix_percent"));
}

// Has the flanger's members except feedback, yet must remain its own type, because the variants
// tell alternatives apart by type.
struct ChorusDevice
{
    float delay_ms = 0;
    float depth_ms = 0;
    float rate_hz = 0;
    float mix_percent = 0;

    friend bool operator==(const ChorusDevice&, const ChorusDevice&) = default;
};
constexpr auto json_record(std::type_identity<ChorusDevice>)
{
    using base::json::field;
    return base::json::record<ChorusDevice>(
        "Chorus", field<&ChorusDevice::delay_ms>("delay_ms"), field<&ChorusDevice::depth_ms>("depth_ms"),
        field<&ChorusDevice::rate_hz>("rate_hz"), field<&ChorusDevice::mix_percent>("mix_percent"));
}

// feedback_percent sits before mix_percent, so mix is the fifth member here but the fourth in
// ChorusDevice; positional initialisation cannot be copied from one to the other.
struct FlangerDevice
{
    float delay_ms = 0;
    float depth_ms = 0;
    float rate_hz = 0;
    float feedback_percent = 0;
    float mix_percent = 0;

    friend bool operator==(const FlangerDevice&, const FlangerDevice&) = default;
};
constexpr auto json_record(std::type_identity<FlangerDevice>)
{
    using base::json::field;
    return base::json::record<FlangerDevice>("Flanger", field<&FlangerDevice::delay_ms>("delay_ms"),
                                             field<&FlangerDevice::depth_ms>("depth_ms"),
                                             field<&FlangerDevice::rate_hz>("rate_hz"),
                                             field<&FlangerDevice::feedback_percent>("feedback_percent"),
                                             field<&FlangerDevice::mix_percent>("mix_percent"));
}

struct PanDevice
{
    // The key names no unit, and nothing here limits the value.
    float pan = 0;

    friend bool operator==(const PanDevice&, const PanDevice&) = default;
};
constexpr auto json_record(std::type_identity<PanDevice>)
{
    using base::json::field;
    return base::json::record<PanDevice>("Pan", field<&PanDevice::pan>("pan"));
}

struct TremoloDevice
{
    float depth_percent = 0;
    float rate_hz = 0;

    friend bool operator==(const TremoloDevice&, const TremoloDevice&) = default;
};
constexpr auto json_record(std::type_identity<TremoloDevice>)
{
    using base::json::field;
    return base::json::record<TremoloDevice>("Tremolo", field<&TremoloDevice::depth_percent>("depth_percent"),
                                             field<&TremoloDevice::rate_hz>("rate_hz"));
}

struct DistortionDevice
{
    // Starts as the first enumerator, in step with the zeroed numbers.
    DistortionTypeV9 type = DistortionTypeV9::soft;
    float drive_db = 0;
    float bias_percent = 0;
    float output_db = 0;
    float mix_percent = 0;

    friend bool operator==(const DistortionDevice&, const DistortionDevice&) = default;
};
constexpr auto json_record(std::type_identity<DistortionDevice>)
{
    using base::json::field;
    return base::json::record<DistortionDevice>("Distortion", field<&DistortionDevice::type>("type"),
                                                field<&DistortionDevice::drive_db>("drive_db"),
                                                field<&DistortionDevice::bias_percent>("bias_percent"),
                                                field<&DistortionDevice::output_db>("output_db"),
                                                field<&DistortionDevice::mix_percent>("mix_percent"));
}

// Belongs to DeviceV14 only. Its place in the middle of that list moves the two kinds after it up
// by one index compared with DeviceV9.
struct BitcrusherDevice
{
    // A float, so a fractional depth such as 7.5 is kept as it is.
    float bits = 0;
    float rate_hz = 0;
    float mix_percent = 0;

    friend bool operator==(const BitcrusherDevice&, const BitcrusherDevice&) = default;
};
constexpr auto json_record(std::type_identity<BitcrusherDevice>)
{
    using base::json::field;
    return base::json::record<BitcrusherDevice>("Bitcrusher", field<&BitcrusherDevice::bits>("bits"),
                                                field<&BitcrusherDevice::rate_hz>("rate_hz"),
                                                field<&BitcrusherDevice::mix_percent>("mix_percent"));
}

// Has no content and therefore no json_record; its name in the union says everything. Two of these
// always compare equal.
struct ToStereoDevice
{
    friend bool operator==(const ToStereoDevice&, const ToStereoDevice&) = default;
};

// Holds two envelopes: the four unprefixed attack, decay, sustain and release members, and four
// more with the filter_ prefix. In both, sustain is a level in percent while the other three are
// times in milliseconds.
struct SubtractiveDevice
{
    float attack_ms = 0;
    float decay_ms = 0;
    float sustain_percent = 0;
    float release_ms = 0;
    float gain_db = 0;
    OscKindV8 osc_kind = OscKindV8::sine;
    // Stored and compared for every osc_kind, so two sine devices that differ only here are
    // unequal.
    float pulse_width_percent = 0;
    FilterModeV5 filter_mode = FilterModeV5::low_pass;
    float cutoff_hz = 0;
    float resonance = 0;
    // An interval with 12 semitones to the octave, not an offset in hertz like cutoff_hz.
    float filter_env_amount_semitones = 0;
    float filter_attack_ms = 0;
    float filter_decay_ms = 0;
    float filter_sustain_percent = 0;
    float filter_release_ms = 0;

    friend bool operator==(const SubtractiveDevice&, const SubtractiveDevice&) = default;
};
constexpr auto json_record(std::type_identity<SubtractiveDevice>)
{
    using base::json::field;
    // All fifteen members are listed. A new member needs an entry here too, or it takes part in
    // comparison without being stored.
    return base::json::record<SubtractiveDevice>(
        "Subtractive", field<&SubtractiveDevice::attack_ms>("attack_ms"),
        field<&SubtractiveDevice::decay_ms>("decay_ms"),
        field<&SubtractiveDevice::sustain_percent>("sustain_percent"),
        field<&SubtractiveDevice::release_ms>("release_ms"), field<&SubtractiveDevice::gain_db>("gain_db"),
        field<&SubtractiveDevice::osc_kind>("osc_kind"),
        field<&SubtractiveDevice::pulse_width_percent>("pulse_width_percent"),
        field<&SubtractiveDevice::filter_mode>("filter_mode"),
        field<&SubtractiveDevice::cutoff_hz>("cutoff_hz"), field<&SubtractiveDevice::resonance>("resonance"),
        field<&SubtractiveDevice::filter_env_amount_semitones>("filter_env_amount_semitones"),
        field<&SubtractiveDevice::filter_attack_ms>("filter_attack_ms"),
        field<&SubtractiveDevice::filter_decay_ms>("filter_decay_ms"),
        field<&SubtractiveDevice::filter_sustain_percent>("filter_sustain_percent"),
        field<&SubtractiveDevice::filter_release_ms>("filter_release_ms"));
}

// The current device record.
struct DeviceV14 : std::variant<GainDevice, CompressorDevice, FilterDevice, DelayDevice, ChorusDevice,
                                FlangerDevice, PanDevice, TremoloDevice, DistortionDevice, BitcrusherDevice,
                                ToStereoDevice, SubtractiveDevice>
{
    using variant::variant;
};
// Each number is an index into the variant's type list, so both lists have to change together. If
// "to_stereo" were given 9 instead of 10, it would name the bitcrusher's content.
constexpr auto json_union(std::type_identity<DeviceV14>)
{
    using base::json::variant;
    return base::json::external_union<DeviceV14>(
        "DeviceV14", variant<0>("gain"), variant<1>("compressor"), variant<2>("filter"), variant<3>("delay"),
        variant<4>("chorus"), variant<5>("flanger"), variant<6>("pan"), variant<7>("tremolo"),
        variant<8>("distortion"), variant<9>("bitcrusher"), variant<10>("to_stereo"),
        variant<11>("subtractive"));
}

} // namespace corvane::document::storage::records

// Placed outside the records namespace because a specialization must be declared in a namespace
// enclosing its template. It also has to come before anything that would instantiate the general
// Codec for this type, such as the use of StoredDevice, which contains a DeviceV14.
template <>
struct base::json::Codec<corvane::document::storage::records::DeviceV14>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::DeviceV14>
{
};
// Stops each including file from instantiating the codec implicitly; the matching definition is in
// device.cpp, and without it the uses would not link.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DeviceV14>;

namespace corvane::document::storage::records
{

// The device record of versions 9 to 13: no bitcrusher.
struct DeviceV9
    : std::variant<GainDevice, CompressorDevice, FilterDevice, DelayDevice, ChorusDevice, FlangerDevice,
                   PanDevice, TremoloDevice, DistortionDevice, ToStereoDevice, SubtractiveDevice>
{
    using variant::variant;
};
// With no bitcrusher entry, "to_stereo" is 9 and "subtractive" is 10, against 10 and 11 in
// DeviceV14. Code that turns one record into the other must go by type or name, since index 9
// means a different device in each.
constexpr auto json_union(std::type_identity<DeviceV9>)
{
    using base::json::variant;
    return base::json::external_union<DeviceV9>(
        "DeviceV9", variant<0>("gain"), variant<1>("compressor"), variant<2>("filter"), variant<3>("delay"),
        variant<4>("chorus"), variant<5>("flanger"), variant<6>("pan"), variant<7>("tremolo"),
        variant<8>("distortion"), variant<9>("to_stereo"), variant<10>("subtractive"));
}

} // namespace corvane::document::storage::records

// DeviceV9 is a separate type despite sharing its alternatives with DeviceV14, so it does not pick
// up that codec and needs this one.
template <>
struct base::json::Codec<corvane::document::storage::records::DeviceV9>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::DeviceV9>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::DeviceV9>;

namespace corvane::document::storage::records
{

// A device step as the clipboard holds it.
struct StoredDevice
{
    // An absent name and an empty one are different values and compare unequal; the same holds for
    // label.
    std::optional<std::string> name;
    // Held by value. A default-constructed step contains the first alternative, a GainDevice with
    // db at 0.
    DeviceV14 device;
    bool bypassed = false;
    std::optional<std::string> label;

    // Devices are equal only when they hold the same alternative with equal content: a gain of 0
    // and a pan of 0 differ.
    friend bool operator==(const StoredDevice&, const StoredDevice&) = default;
};
// The device goes in as one nested value under "device", written and read by the DeviceV14 codec
// above, so a kind added there is available here without any change.
constexpr auto json_record(std::type_identity<StoredDevice>)
{
    using base::json::field;
    return base::json::record<StoredDevice>(
        "StoredDevice", field<&StoredDevice::name>("name"), field<&StoredDevice::device>("device"),
        field<&StoredDevice::bypassed>("bypassed"), field<&StoredDevice::label>("label"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::StoredDevice>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::StoredDevice>
{
};
// Also instantiated in device.cpp, next to DeviceV14.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::StoredDevice>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
