/*
 * Gives each older form of the mixer its own chain of records, so that a file is read in the shape
 * it was written in before it is upgraded. The chains differ in their device type, in how a
 * channel names its data type and in which step fields may be missing; a part that did not change
 * is shared, as StepKindV1 is by the steps of versions 1 and 2. Version 1 is read from a parsed
 * value, while the later step lists are read from a source. The mixer codecs and that of
 * StepKindV1 are only declared here and must be instantiated once in a source file.
 */
#pragma once
// Stored mixers of older files: versions 1 (read from the parsed document), 2 to 4, 5, 6 and 7, and 8. Each
// version's channels, steps, step kinds and devices are its own; their shapes are those of the current
// records, except that channels of versions 1 to 7 name their data type as one plain name, and steps of
// versions 1 to 7 may leave `bypassed` out (not bypassed) and, in array form, their last fields off.
// References are not checked here. Plain values, any thread.

#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "corvane/src/document/storage/records/device_v1_to_v8.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

// The data type of a channel in versions 1 to 4; modulator channels still read, the upgrade refuses them.
enum class InputTypeV1 : std::uint8_t
{
    // First, so its value is 0; the channel records also name it as their starting type.
    audio_mono,
    audio_stereo,
    modulator_bool,
    modulator_number,
};
constexpr auto json_enum(std::type_identity<InputTypeV1>)
{
    // Names pair with enumerators by position, so the order here must be that of the enum.
    return base::json::plain_enum<InputTypeV1>("audio_mono", "audio_stereo", "modulator_bool",
                                               "modulator_number");
}

// Versions 5 to 7 add notes.
enum class InputTypeV5 : std::uint8_t
{
    audio_mono,
    audio_stereo,
    // Standing before the modulator types, this moves their values: modulator_bool is 2 in
    // InputTypeV1 and 3 here. Convert between the two enums by enumerator and not by a cast, which
    // would turn modulator_bool into notes.
    notes,
    modulator_bool,
    modulator_number,
};
constexpr auto json_enum(std::type_identity<InputTypeV5>)
{
    // The names shared with InputTypeV1 are spelt the same, so a version 5 channel differs from an
    // older one here by the added "notes" alone.
    return base::json::plain_enum<InputTypeV5>("audio_mono", "audio_stereo", "notes", "modulator_bool",
                                               "modulator_number");
}

// Versions 1 to 4: the device record of those versions; version 1 reads from the parsed document, with
// no step identifier.
struct StepKindV1 : std::variant<ChannelId, DeviceV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<StepKindV1>)
{
    using base::json::variant;
    // Index 0 is the ChannelId and index 1 the DeviceV1, in the order of the variant. Later step
    // kinds keep both tags and change the device type, so a tag alone does not tell which version
    // wrote a step.
    return base::json::external_union<StepKindV1>("StepKindV1", variant<0>("send"), variant<1>("device"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::StepKindV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::StepKindV1>
{
};
// Instantiated in mixer_v1.cpp. The specialization comes before StepV1 and StepV2 because both
// hold this kind, and their codecs must find it already declared.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::StepKindV1>;

namespace corvane::document::storage::records
{

// Has no id, so the upgrade to a form with a StepId has to supply one. The list reader in the
// struct takes the parsed value of `steps` and returns either the whole list or an error.
struct StepV1
{
    std::optional<std::string> name;
    StepKindV1 kind;
    // Stated twice on purpose: this false serves steps built in code, the one in json_record
    // serves stored steps without the field. The two must agree.
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const StepV1&, const StepV1&) = default;

    // The whole value of a channel's `steps`.
    static base::Result<std::vector<StepV1>> deserialize_list_from_value(const base::json::Value& value);
};
constexpr auto json_record(std::type_identity<StepV1>)
{
    using base::json::field;
    using base::json::omissible;
    // The fields that may be missing come last because the array form goes by position and can be
    // cut short only at its end. An array of a name and a kind reads as a step that is not
    // bypassed and has no label; a third entry is `bypassed`, a fourth the label.
    return base::json::record<StepV1>(
        "StepV1", field<&StepV1::name>("name"), field<&StepV1::kind>("kind"),
        omissible(base::json::defaulted_field<&StepV1::bypassed, false>("bypassed")),
        omissible(field<&StepV1::label>("label")));
}

struct ChannelV1
{
    ChannelId id;
    std::optional<std::string> name;
    // Needs the initialiser, since a bare enum member would hold an indeterminate value. It is no
    // default for reading: the field below is a plain one.
    InputTypeV1 input_type = InputTypeV1::audio_mono;
    std::vector<StepV1> steps;

    friend bool operator==(const ChannelV1&, const ChannelV1&) = default;
};
constexpr auto json_record(std::type_identity<ChannelV1>)
{
    using base::json::field;
    return base::json::record<ChannelV1>(
        "ChannelV1", field<&ChannelV1::id>("id"), field<&ChannelV1::name>("name"),
        field<&ChannelV1::input_type>("input_type"), field<&ChannelV1::steps>("steps"));
}

struct MixerV1
{
    std::vector<ChannelV1> channels;
    std::vector<ChannelId> outputs;

    friend bool operator==(const MixerV1&, const MixerV1&) = default;

    // Reads the tree of an already parsed document with the document flavour, as the step list
    // reader does. Failure comes back as the error in the result, with no half-filled mixer.
    static base::Result<MixerV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_record(std::type_identity<MixerV1>)
{
    using base::json::field;
    return base::json::record<MixerV1>("MixerV1", field<&MixerV1::channels>("channels"),
                                       field<&MixerV1::outputs>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::MixerV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::MixerV1>
{
};
// Instantiated in mixer_v1.cpp together with the codec of StepKindV1. The channel and step of
// version 1 have no codec specialization and are compiled as part of this one.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::MixerV1>;

namespace corvane::document::storage::records
{

// StepV1 with an id in front; kind and device are the very same types, so upgrading a version 1
// step leaves its `kind` unchanged.
struct StepV2
{
    StepId id;
    std::optional<std::string> name;
    StepKindV1 kind;
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const StepV2&, const StepV2&) = default;

    // The whole value of a channel's `steps`.
    static base::Result<std::vector<StepV2>> deserialize_list(base::json::Source& reader);
};
constexpr auto json_record(std::type_identity<StepV2>)
{
    using base::json::field;
    using base::json::omissible;
    // With the id first, each later field sits one place further on than in StepV1: `kind` is
    // third and `bypassed` fourth. An array of id, name, kind and true is thus a bypassed step
    // with no label, and an array cut after `kind` is one that is not bypassed.
    return base::json::record<StepV2>(
        "StepV2", field<&StepV2::id>("id"), field<&StepV2::name>("name"), field<&StepV2::kind>("kind"),
        omissible(base::json::defaulted_field<&StepV2::bypassed, false>("bypassed")),
        omissible(field<&StepV2::label>("label")));
}

// Exists apart from ChannelV1 just for the type of its steps; id, name and data type are
// unchanged.
struct ChannelV2
{
    ChannelId id;
    std::optional<std::string> name;
    InputTypeV1 input_type = InputTypeV1::audio_mono;
    std::vector<StepV2> steps;

    friend bool operator==(const ChannelV2&, const ChannelV2&) = default;
};
constexpr auto json_record(std::type_identity<ChannelV2>)
{
    using base::json::field;
    return base::json::record<ChannelV2>(
        "ChannelV2", field<&ChannelV2::id>("id"), field<&ChannelV2::name>("name"),
        field<&ChannelV2::input_type>("input_type"), field<&ChannelV2::steps>("steps"));
}

// Covers versions 2 to 4, which share one shape throughout.
struct MixerV2
{
    std::vector<ChannelV2> channels;
    std::vector<ChannelId> outputs;

    friend bool operator==(const MixerV2&, const MixerV2&) = default;
};
constexpr auto json_record(std::type_identity<MixerV2>)
{
    using base::json::field;
    return base::json::record<MixerV2>("MixerV2", field<&MixerV2::channels>("channels"),
                                       field<&MixerV2::outputs>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::MixerV2>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::MixerV2>
{
};
// A promise that some source file instantiates this codec; a program that uses it without that
// definition does not link.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::MixerV2>;

namespace corvane::document::storage::records
{

// Version 5.
struct StepKindV5 : std::variant<ChannelId, DeviceV5>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<StepKindV5>)
{
    using base::json::variant;
    // Tags as before, with index 1 now a DeviceV5.
    return base::json::external_union<StepKindV5>("StepKindV5", variant<0>("send"), variant<1>("device"));
}

// The list reader fills a local list and returns it once reading has succeeded. If a step fails,
// the error is returned and the steps read before it are dropped, though the reader has by then
// moved past them.
struct StepV5
{
    StepId id;
    std::optional<std::string> name;
    StepKindV5 kind;
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const StepV5&, const StepV5&) = default;

    // The whole value of a channel's `steps`.
    static base::Result<std::vector<StepV5>> deserialize_list(base::json::Source& reader);
};
constexpr auto json_record(std::type_identity<StepV5>)
{
    using base::json::field;
    using base::json::omissible;
    // The same cut-off rule as in StepV2: id, name and kind must be there, `bypassed` falls back
    // to false and the label to none.
    return base::json::record<StepV5>(
        "StepV5", field<&StepV5::id>("id"), field<&StepV5::name>("name"), field<&StepV5::kind>("kind"),
        omissible(base::json::defaulted_field<&StepV5::bypassed, false>("bypassed")),
        omissible(field<&StepV5::label>("label")));
}

struct ChannelV5
{
    ChannelId id;
    std::optional<std::string> name;
    // The wider enum is what lets a channel carry notes from this version on; its starting value
    // means the same as in the older channels.
    InputTypeV5 input_type = InputTypeV5::audio_mono;
    std::vector<StepV5> steps;

    friend bool operator==(const ChannelV5&, const ChannelV5&) = default;
};
constexpr auto json_record(std::type_identity<ChannelV5>)
{
    using base::json::field;
    return base::json::record<ChannelV5>(
        "ChannelV5", field<&ChannelV5::id>("id"), field<&ChannelV5::name>("name"),
        field<&ChannelV5::input_type>("input_type"), field<&ChannelV5::steps>("steps"));
}

// Sends and outputs go on using ChannelId, the type of the current records, so an upgrade can copy
// `outputs` as they are and has only the channels to convert.
struct MixerV5
{
    std::vector<ChannelV5> channels;
    std::vector<ChannelId> outputs;

    friend bool operator==(const MixerV5&, const MixerV5&) = default;
};
constexpr auto json_record(std::type_identity<MixerV5>)
{
    using base::json::field;
    return base::json::record<MixerV5>("MixerV5", field<&MixerV5::channels>("channels"),
                                       field<&MixerV5::outputs>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::MixerV5>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::MixerV5>
{
};
// Instantiated in mixer_v5.cpp, beside the step list reader of this version.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::MixerV5>;

namespace corvane::document::storage::records
{

// Versions 6 and 7.
struct StepKindV6 : std::variant<ChannelId, DeviceV6>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<StepKindV6>)
{
    using base::json::variant;
    return base::json::external_union<StepKindV6>("StepKindV6", variant<0>("send"), variant<1>("device"));
}

// Matches StepV5 but for its kind, whose device is a DeviceV6. A conversion between the two copies
// id, name, `bypassed` and label and has to convert `kind` alone.
struct StepV6
{
    StepId id;
    std::optional<std::string> name;
    StepKindV6 kind;
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const StepV6&, const StepV6&) = default;

    // The whole value of a channel's `steps`.
    static base::Result<std::vector<StepV6>> deserialize_list(base::json::Source& reader);
};
constexpr auto json_record(std::type_identity<StepV6>)
{
    using base::json::field;
    using base::json::omissible;
    // The last form in which these two fields may be missing; StepV8 lists the same five fields in
    // the same order with `bypassed` required.
    return base::json::record<StepV6>(
        "StepV6", field<&StepV6::id>("id"), field<&StepV6::name>("name"), field<&StepV6::kind>("kind"),
        omissible(base::json::defaulted_field<&StepV6::bypassed, false>("bypassed")),
        omissible(field<&StepV6::label>("label")));
}

struct ChannelV6
{
    ChannelId id;
    std::optional<std::string> name;
    // Still the enum of version 5, so channels of versions 5 to 7 need no conversion of their data
    // type among themselves.
    InputTypeV5 input_type = InputTypeV5::audio_mono;
    std::vector<StepV6> steps;

    friend bool operator==(const ChannelV6&, const ChannelV6&) = default;
};
constexpr auto json_record(std::type_identity<ChannelV6>)
{
    using base::json::field;
    return base::json::record<ChannelV6>(
        "ChannelV6", field<&ChannelV6::id>("id"), field<&ChannelV6::name>("name"),
        field<&ChannelV6::input_type>("input_type"), field<&ChannelV6::steps>("steps"));
}

// Covers versions 6 and 7, which are told apart by nothing in this record.
struct MixerV6
{
    std::vector<ChannelV6> channels;
    std::vector<ChannelId> outputs;

    friend bool operator==(const MixerV6&, const MixerV6&) = default;
};
constexpr auto json_record(std::type_identity<MixerV6>)
{
    using base::json::field;
    return base::json::record<MixerV6>("MixerV6", field<&MixerV6::channels>("channels"),
                                       field<&MixerV6::outputs>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::MixerV6>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::MixerV6>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::MixerV6>;

namespace corvane::document::storage::records
{

// Version 8: the channel data type of the current records; `bypassed` is required from here on.
struct StepKindV8 : std::variant<ChannelId, DeviceV8>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<StepKindV8>)
{
    using base::json::variant;
    // The variant positions are unchanged, so code that switches on the index treats a send and a
    // device alike in this and the older kinds.
    return base::json::external_union<StepKindV8>("StepKindV8", variant<0>("send"), variant<1>("device"));
}

struct StepV8
{
    StepId id;
    std::optional<std::string> name;
    StepKindV8 kind;
    // Serves steps built in code; a stored step without the field is refused and does not fall
    // back to this value.
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const StepV8&, const StepV8&) = default;

    // The whole value of a channel's `steps`.
    static base::Result<std::vector<StepV8>> deserialize_list(base::json::Source& reader);
};
constexpr auto json_record(std::type_identity<StepV8>)
{
    using base::json::field;
    using base::json::omissible;
    // An array of id, name and kind, which reads as a StepV6, is too short here because its fourth
    // entry, `bypassed`, has to be given.
    return base::json::record<StepV8>("StepV8", field<&StepV8::id>("id"), field<&StepV8::name>("name"),
                                      field<&StepV8::kind>("kind"), field<&StepV8::bypassed>("bypassed"),
                                      field<&StepV8::label>("label"));
}

struct ChannelV8
{
    ChannelId id;
    std::optional<std::string> name;
    // One name became a choice with a layout inside: "audio_stereo" of version 7 corresponds to
    // the audio alternative holding stereo, and "notes" to the notes alternative. The modulator
    // types have no counterpart, so a channel of that type cannot be carried over. No initialiser
    // is needed, as the variant starts as mono audio.
    ChannelTypeV8 input_type;
    std::vector<StepV8> steps;

    friend bool operator==(const ChannelV8&, const ChannelV8&) = default;
};
constexpr auto json_record(std::type_identity<ChannelV8>)
{
    using base::json::field;
    return base::json::record<ChannelV8>(
        "ChannelV8", field<&ChannelV8::id>("id"), field<&ChannelV8::name>("name"),
        field<&ChannelV8::input_type>("input_type"), field<&ChannelV8::steps>("steps"));
}

// The step is the first level at which this differs from MixerV9: the channel's other fields have
// the same types in both, and the step kinds differ in their device.
struct MixerV8
{
    std::vector<ChannelV8> channels;
    std::vector<ChannelId> outputs;

    friend bool operator==(const MixerV8&, const MixerV8&) = default;
};
constexpr auto json_record(std::type_identity<MixerV8>)
{
    using base::json::field;
    return base::json::record<MixerV8>("MixerV8", field<&MixerV8::channels>("channels"),
                                       field<&MixerV8::outputs>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::MixerV8>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::MixerV8>
{
};
// Declared after the last record of the chain, when the channels, steps and kinds it reads are
// complete types.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::MixerV8>;
