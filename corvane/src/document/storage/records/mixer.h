/*
 * Maps a mixer to and from JSON: the types are plain values, and the json_enum, json_union and
 * json_record functions beside them list the names their parts bear in a file. Data runs from
 * mixer to channel to step to step kind, and equality follows the same path, member by member.
 * Sends and outputs hold channel ids rather than channels, so the records contain no pointers and
 * no cycles. The codecs of ChannelV14, MixerV14 and MixerV9 are declared here and instantiated in
 * source files, and each must be declared before code that would use it.
 */
#pragma once
// Stored mixers: channels with their data types and ordered steps (a send or a device), and the channels
// that are the mixer's outputs, in the current form and in that of versions 9 to 13. References are not
// checked here. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/device.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

enum class ChannelLayoutV8 : std::uint8_t
{
    // Mono has to stay first: a default ChannelTypeV8 value-initialises its first alternative,
    // which gives layout 0, so a channel built without a type is mono audio.
    mono,
    stereo,
};
// The type_identity argument carries the type without needing a value of it, and lets the function
// be found by argument-dependent lookup; that is why it stands in the namespace of the enum.
constexpr auto json_enum(std::type_identity<ChannelLayoutV8>)
{
    // Names pair with enumerators by position, "mono" with 0 and "stereo" with 1, so a change to
    // one list needs the same change in the other.
    return base::json::plain_enum<ChannelLayoutV8>("mono", "stereo");
}

// Carries no data: the choice of this alternative is the whole message, and two of them compare
// equal.
struct NotesChannelV8
{
    friend bool operator==(const NotesChannelV8&, const NotesChannelV8&) = default;
};

// Audio with its layout, or notes.
struct ChannelTypeV8 : std::variant<ChannelLayoutV8, NotesChannelV8>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<ChannelTypeV8>)
{
    using base::json::variant;
    // The numbers are positions in the variant, 0 for the layout and 1 for notes. Channels of
    // version 8, of versions 9 to 13 and of the current form share this type, so a renamed tag
    // would also stop older files from reading.
    return base::json::external_union<ChannelTypeV8>("ChannelTypeV8", variant<0>("audio"),
                                                     variant<1>("notes"));
}

// A send into a channel, or a device.
struct StepKindV14 : std::variant<ChannelId, DeviceV14>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<StepKindV14>)
{
    using base::json::variant;
    return base::json::external_union<StepKindV14>("StepKindV14", variant<0>("send"), variant<1>("device"));
}

struct StepV14
{
    StepId id;
    std::optional<std::string> name;
    // Starts as a send with a default ChannelId, the first alternative, so code that builds a step
    // for a device must assign it.
    StepKindV14 kind;
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const StepV14&, const StepV14&) = default;
};
constexpr auto json_record(std::type_identity<StepV14>)
{
    using base::json::field;
    // `bypassed` is a plain field, so a stored step has to state it; the false in the struct
    // serves steps built in code.
    return base::json::record<StepV14>("StepV14", field<&StepV14::id>("id"), field<&StepV14::name>("name"),
                                       field<&StepV14::kind>("kind"), field<&StepV14::bypassed>("bypassed"),
                                       field<&StepV14::label>("label"));
}

struct ChannelV14
{
    ChannelId id;
    std::optional<std::string> name;
    ChannelTypeV8 input_type;
    // Equality compares the steps position by position, so the same steps in another order make a
    // different channel.
    std::vector<StepV14> steps;

    friend bool operator==(const ChannelV14&, const ChannelV14&) = default;
};
constexpr auto json_record(std::type_identity<ChannelV14>)
{
    using base::json::field;
    return base::json::record<ChannelV14>(
        "ChannelV14", field<&ChannelV14::id>("id"), field<&ChannelV14::name>("name"),
        field<&ChannelV14::input_type>("input_type"), field<&ChannelV14::steps>("steps"));
}

} // namespace corvane::document::storage::records

// Out of line: a clip file and the clipboard's channel lists write it.
template <>
struct base::json::Codec<corvane::document::storage::records::ChannelV14>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ChannelV14>
{
};
// Keeps including files from instantiating the codec themselves; mixer.cpp holds the one
// definition, and linking needs it. The specialization stands before MixerV14 because the mixer's
// channel list uses it, and a specialization must be declared before its first use.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ChannelV14>;

namespace corvane::document::storage::records
{

struct MixerV14
{
    std::vector<ChannelV14> channels;
    // Ids and not positions, so reordering `channels` leaves the outputs pointing at the same
    // channels.
    std::vector<ChannelId> outputs;

    friend bool operator==(const MixerV14&, const MixerV14&) = default;
};
constexpr auto json_record(std::type_identity<MixerV14>)
{
    using base::json::field;
    return base::json::record<MixerV14>("MixerV14", field<&MixerV14::channels>("channels"),
                                        field<&MixerV14::outputs>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::MixerV14>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::MixerV14>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::MixerV14>;

namespace corvane::document::storage::records
{

// Versions 9 to 13: the same shapes around the device record of those versions.
struct StepKindV9 : std::variant<ChannelId, DeviceV9>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<StepKindV9>)
{
    using base::json::variant;
    return base::json::external_union<StepKindV9>("StepKindV9", variant<0>("send"), variant<1>("device"));
}

// Differs from StepV14 in the type of `kind` alone. Each level embeds the one below by type, so
// the older device forces a step, channel and mixer of its own, and a new field in the current
// step leaves the reading of older files as it was.
struct StepV9
{
    StepId id;
    std::optional<std::string> name;
    StepKindV9 kind;
    bool bypassed = false;
    std::optional<std::string> label;

    friend bool operator==(const StepV9&, const StepV9&) = default;
};
constexpr auto json_record(std::type_identity<StepV9>)
{
    using base::json::field;
    return base::json::record<StepV9>("StepV9", field<&StepV9::id>("id"), field<&StepV9::name>("name"),
                                      field<&StepV9::kind>("kind"), field<&StepV9::bypassed>("bypassed"),
                                      field<&StepV9::label>("label"));
}

// Has no codec specialization of its own, unlike ChannelV14; its reading and writing are compiled
// as part of the codec of MixerV9.
struct ChannelV9
{
    ChannelId id;
    std::optional<std::string> name;
    ChannelTypeV8 input_type;
    std::vector<StepV9> steps;

    friend bool operator==(const ChannelV9&, const ChannelV9&) = default;
};
constexpr auto json_record(std::type_identity<ChannelV9>)
{
    using base::json::field;
    return base::json::record<ChannelV9>(
        "ChannelV9", field<&ChannelV9::id>("id"), field<&ChannelV9::name>("name"),
        field<&ChannelV9::input_type>("input_type"), field<&ChannelV9::steps>("steps"));
}

struct MixerV9
{
    std::vector<ChannelV9> channels;
    std::vector<ChannelId> outputs;

    friend bool operator==(const MixerV9&, const MixerV9&) = default;
};
constexpr auto json_record(std::type_identity<MixerV9>)
{
    using base::json::field;
    return base::json::record<MixerV9>("MixerV9", field<&MixerV9::channels>("channels"),
                                       field<&MixerV9::outputs>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::MixerV9>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::MixerV9>
{
};
// Instantiated in mixer_v9.cpp.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::MixerV9>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
