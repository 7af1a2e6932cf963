#pragma once
// Stored clip cores of older files: versions 1 (read from the parsed document) and 2, 3 and 4, 5 to 7, 8 and
// 9, and 10 and 11. Each version lists its own variants; a variant record of the same shape as a newer one is
// that record. Ranges and notes are checked as they are read. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/records/out_of_line.h"

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

// Versions 1 and 2: no load mode.
struct AudioCoreV1
{
    AssetId asset_id;
    ClipRange<std::uint64_t> range;

    friend bool operator==(const AudioCoreV1&, const AudioCoreV1&) = default;
};
constexpr auto json_record(std::type_identity<AudioCoreV1>)
{
    using base::json::field;
    return base::json::record<AudioCoreV1>("Audio", field<&AudioCoreV1::asset_id>("asset_id"),
                                           field<&AudioCoreV1::range>("range"));
}

// Versions 1 to 7: no choice mode.
struct ChoiceCoreV1
{
    std::vector<InstanceId> options;

    friend bool operator==(const ChoiceCoreV1&, const ChoiceCoreV1&) = default;
};
constexpr auto json_record(std::type_identity<ChoiceCoreV1>)
{
    return base::json::record<ChoiceCoreV1>("Choice", base::json::field<&ChoiceCoreV1::options>("options"));
}

// Versions 1 to 11: no loop mode.
struct LoopCoreV1
{
    std::optional<InstanceId> child;

    friend bool operator==(const LoopCoreV1&, const LoopCoreV1&) = default;
};
constexpr auto json_record(std::type_identity<LoopCoreV1>)
{
    return base::json::record<LoopCoreV1>("Loop", base::json::field<&LoopCoreV1::child>("child"));
}

// Versions 5 to 9: notes with a clip range in beat ticks.
struct NotesCoreV5
{
    std::map<NoteId, NoteV5> notes;
    ClipRange<std::int64_t> range;

    friend bool operator==(const NotesCoreV5&, const NotesCoreV5&) = default;
};
constexpr auto json_record(std::type_identity<NotesCoreV5>)
{
    using base::json::field;
    return base::json::record<NotesCoreV5>("Notes", field<&NotesCoreV5::notes>("notes"),
                                           field<&NotesCoreV5::range>("range"));
}

struct AnyClipCoreV1 : std::variant<AudioCoreV1, StackCoreV12, SequenceCoreV12, ChoiceCoreV1, LoopCoreV1>
{
    using variant::variant;

    // Version 2.
    static base::Result<AnyClipCoreV1> deserialize(base::json::Source& reader);
    // Version 1: a variant's record is an object only; the audio range keeps both forms and its check.
    static base::Result<AnyClipCoreV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_union(std::type_identity<AnyClipCoreV1>)
{
    using base::json::variant;
    return base::json::external_union<AnyClipCoreV1>("AnyClipCoreV1", variant<0>("audio"),
                                                     variant<1>("stack"), variant<2>("sequence"),
                                                     variant<3>("choice"), variant<4>("loop"));
}

// Versions 3 and 4: the audio core gains its load mode.
struct AnyClipCoreV3 : std::variant<AudioCoreV12, StackCoreV12, SequenceCoreV12, ChoiceCoreV1, LoopCoreV1>
{
    using variant::variant;

    static base::Result<AnyClipCoreV3> deserialize(base::json::Source& reader);
};
constexpr auto json_union(std::type_identity<AnyClipCoreV3>)
{
    using base::json::variant;
    return base::json::external_union<AnyClipCoreV3>("AnyClipCoreV3", variant<0>("audio"),
                                                     variant<1>("stack"), variant<2>("sequence"),
                                                     variant<3>("choice"), variant<4>("loop"));
}

// Versions 5 to 7: notes join.
struct AnyClipCoreV5
    : std::variant<AudioCoreV12, StackCoreV12, SequenceCoreV12, ChoiceCoreV1, LoopCoreV1, NotesCoreV5>
{
    using variant::variant;

    static base::Result<AnyClipCoreV5> deserialize(base::json::Source& reader);
};
constexpr auto json_union(std::type_identity<AnyClipCoreV5>)
{
    using base::json::variant;
    return base::json::external_union<AnyClipCoreV5>(
        "AnyClipCoreV5", variant<0>("audio"), variant<1>("stack"), variant<2>("sequence"),
        variant<3>("choice"), variant<4>("loop"), variant<5>("notes"));
}

// Versions 8 and 9: the choice core gains its mode.
struct AnyClipCoreV8
    : std::variant<AudioCoreV12, StackCoreV12, SequenceCoreV12, ChoiceCoreV12, LoopCoreV1, NotesCoreV5>
{
    using variant::variant;

    static base::Result<AnyClipCoreV8> deserialize(base::json::Source& reader);
};
constexpr auto json_union(std::type_identity<AnyClipCoreV8>)
{
    using base::json::variant;
    return base::json::external_union<AnyClipCoreV8>(
        "AnyClipCoreV8", variant<0>("audio"), variant<1>("stack"), variant<2>("sequence"),
        variant<3>("choice"), variant<4>("loop"), variant<5>("notes"));
}

// Versions 10 and 11: notes carry a body length, timelines join; the loop has no mode yet.
struct AnyClipCoreV10 : std::variant<AudioCoreV12, StackCoreV12, SequenceCoreV12, ChoiceCoreV12, LoopCoreV1,
                                     NotesV10, TimelineV10>
{
    using variant::variant;

    static base::Result<AnyClipCoreV10> deserialize(base::json::Source& reader);
};
constexpr auto json_union(std::type_identity<AnyClipCoreV10>)
{
    using base::json::newtype_variant;
    using base::json::variant;
    return base::json::external_union<AnyClipCoreV10>(
        "AnyClipCoreV10", variant<0>("audio"), variant<1>("stack"), variant<2>("sequence"),
        variant<3>("choice"), variant<4>("loop"), newtype_variant<5>("notes"),
        newtype_variant<6>("timeline"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::AnyClipCoreV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AnyClipCoreV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AnyClipCoreV1>;
template <>
struct base::json::Codec<corvane::document::storage::records::AnyClipCoreV3>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AnyClipCoreV3>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AnyClipCoreV3>;
template <>
struct base::json::Codec<corvane::document::storage::records::AnyClipCoreV5>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AnyClipCoreV5>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AnyClipCoreV5>;
template <>
struct base::json::Codec<corvane::document::storage::records::AnyClipCoreV8>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AnyClipCoreV8>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AnyClipCoreV8>;
template <>
struct base::json::Codec<corvane::document::storage::records::AnyClipCoreV10>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AnyClipCoreV10>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AnyClipCoreV10>;
