#pragma once
// Stored clip cores: what a clip plays (an audio asset, its instances stacked, in sequence, chosen or looped,
// its own notes, or a timeline of its instances), with the clip range, the load, choice and loop modes, and
// the notes and timeline contents. The order checks of ranges, notes and timelines are made where these are
// read into the document. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

using clip::core::notes::NoteId;

// Sample frames of the asset, stored under the record name "Fields".
struct ClipRange
{
    std::uint64_t head_start = 0;
    std::uint64_t body_start = 0;
    std::uint64_t tail_start = 0;
    std::uint64_t tail_end = 0;

    friend bool operator==(const ClipRange&, const ClipRange&) = default;
};
constexpr auto json_record(std::type_identity<ClipRange>)
{
    using base::json::field;
    return base::json::record<ClipRange>(
        "Fields", field<&ClipRange::head_start>("head_start"), field<&ClipRange::body_start>("body_start"),
        field<&ClipRange::tail_start>("tail_start"), field<&ClipRange::tail_end>("tail_end"));
}

struct InMemoryLoadV3
{
    friend bool operator==(const InMemoryLoadV3&, const InMemoryLoadV3&) = default;
};
struct StreamLoadV3
{
    std::uint32_t prefetch_ms = 0;

    friend bool operator==(const StreamLoadV3&, const StreamLoadV3&) = default;
};
constexpr auto json_record(std::type_identity<StreamLoadV3>)
{
    return base::json::record<StreamLoadV3>("Stream",
                                            base::json::field<&StreamLoadV3::prefetch_ms>("prefetch_ms"));
}
struct LoadModeV3 : std::variant<InMemoryLoadV3, StreamLoadV3>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<LoadModeV3>)
{
    using base::json::variant;
    return base::json::external_union<LoadModeV3>("LoadModeV3", variant<0>("in_memory"),
                                                  variant<1>("stream"));
}

struct SelectionChoiceV8
{
    friend bool operator==(const SelectionChoiceV8&, const SelectionChoiceV8&) = default;
};
struct RandomChoiceV8
{
    std::uint64_t seed = 0;

    friend bool operator==(const RandomChoiceV8&, const RandomChoiceV8&) = default;
};
constexpr auto json_record(std::type_identity<RandomChoiceV8>)
{
    return base::json::record<RandomChoiceV8>("Random", base::json::field<&RandomChoiceV8::seed>("seed"));
}
struct ChoiceModeV8 : std::variant<SelectionChoiceV8, RandomChoiceV8>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<ChoiceModeV8>)
{
    using base::json::variant;
    return base::json::external_union<ChoiceModeV8>("ChoiceModeV8", variant<0>("selection"),
                                                    variant<1>("random"));
}

// The repeat count of a counted loop is the clip's core input "count", not part of the core.
enum class LoopModeV12 : std::uint8_t
{
    forever,
    count,
};
constexpr auto json_enum(std::type_identity<LoopModeV12>)
{
    return base::json::plain_enum<LoopModeV12>("forever", "count");
}

// Beat positions and lengths below are beat ticks.
struct NoteV5
{
    std::int64_t start_beats = 0;
    std::int64_t length_beats = 0;
    float pitch = 0;
    float velocity = 0;

    friend bool operator==(const NoteV5&, const NoteV5&) = default;
};
constexpr auto json_record(std::type_identity<NoteV5>)
{
    using base::json::field;
    return base::json::record<NoteV5>("NoteV5", field<&NoteV5::start_beats>("start_beats"),
                                      field<&NoteV5::length_beats>("length_beats"),
                                      field<&NoteV5::pitch>("pitch"), field<&NoteV5::velocity>("velocity"));
}

// Stored under the record name "UncheckedNotesV10".
struct NotesV10
{
    std::map<NoteId, NoteV5> notes;
    std::int64_t body_length = 0;

    friend bool operator==(const NotesV10&, const NotesV10&) = default;
};
constexpr auto json_record(std::type_identity<NotesV10>)
{
    using base::json::field;
    return base::json::record<NotesV10>("UncheckedNotesV10", field<&NotesV10::notes>("notes"),
                                        field<&NotesV10::body_length>("body_length"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::NotesV10>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::NotesV10>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::NotesV10>;

namespace corvane::document::storage::records
{

struct LaneV10
{
    LaneId id;
    std::optional<std::string> name;
    // Each instance on the lane with the tick it starts at.
    std::map<InstanceId, std::int64_t> items;

    friend bool operator==(const LaneV10&, const LaneV10&) = default;
};
constexpr auto json_record(std::type_identity<LaneV10>)
{
    using base::json::field;
    return base::json::record<LaneV10>("LaneV10", field<&LaneV10::id>("id"), field<&LaneV10::name>("name"),
                                       field<&LaneV10::items>("items"));
}

// Stored under the record name "UncheckedTimelineV10".
struct TimelineV10
{
    std::vector<LaneV10> lanes;
    std::int64_t body_length = 0;

    friend bool operator==(const TimelineV10&, const TimelineV10&) = default;
};
constexpr auto json_record(std::type_identity<TimelineV10>)
{
    using base::json::field;
    return base::json::record<TimelineV10>("UncheckedTimelineV10", field<&TimelineV10::lanes>("lanes"),
                                           field<&TimelineV10::body_length>("body_length"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::TimelineV10>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::TimelineV10>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::TimelineV10>;

namespace corvane::document::storage::records
{

struct AudioCoreV12
{
    AssetId asset_id;
    ClipRange range;
    LoadModeV3 load;

    friend bool operator==(const AudioCoreV12&, const AudioCoreV12&) = default;
};
constexpr auto json_record(std::type_identity<AudioCoreV12>)
{
    using base::json::field;
    return base::json::record<AudioCoreV12>("Audio", field<&AudioCoreV12::asset_id>("asset_id"),
                                            field<&AudioCoreV12::range>("range"),
                                            field<&AudioCoreV12::load>("load"));
}

struct StackCoreV12
{
    std::vector<InstanceId> layers;

    friend bool operator==(const StackCoreV12&, const StackCoreV12&) = default;
};
constexpr auto json_record(std::type_identity<StackCoreV12>)
{
    return base::json::record<StackCoreV12>("Stack", base::json::field<&StackCoreV12::layers>("layers"));
}

struct SequenceCoreV12
{
    std::vector<InstanceId> stages;

    friend bool operator==(const SequenceCoreV12&, const SequenceCoreV12&) = default;
};
constexpr auto json_record(std::type_identity<SequenceCoreV12>)
{
    return base::json::record<SequenceCoreV12>("Sequence",
                                               base::json::field<&SequenceCoreV12::stages>("stages"));
}

struct ChoiceCoreV12
{
    std::vector<InstanceId> options;
    ChoiceModeV8 mode;

    friend bool operator==(const ChoiceCoreV12&, const ChoiceCoreV12&) = default;
};
constexpr auto json_record(std::type_identity<ChoiceCoreV12>)
{
    using base::json::field;
    return base::json::record<ChoiceCoreV12>("Choice", field<&ChoiceCoreV12::options>("options"),
                                             field<&ChoiceCoreV12::mode>("mode"));
}

struct LoopCoreV12
{
    std::optional<InstanceId> child;
    LoopModeV12 mode = LoopModeV12::forever;

    friend bool operator==(const LoopCoreV12&, const LoopCoreV12&) = default;
};
constexpr auto json_record(std::type_identity<LoopCoreV12>)
{
    using base::json::field;
    return base::json::record<LoopCoreV12>("Loop", field<&LoopCoreV12::child>("child"),
                                           field<&LoopCoreV12::mode>("mode"));
}

struct AnyClipCoreV12 : std::variant<AudioCoreV12, StackCoreV12, SequenceCoreV12, ChoiceCoreV12, LoopCoreV12,
                                     NotesV10, TimelineV10>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<AnyClipCoreV12>)
{
    using base::json::newtype_variant;
    using base::json::variant;
    return base::json::external_union<AnyClipCoreV12>(
        "AnyClipCoreV12", variant<0>("audio"), variant<1>("stack"), variant<2>("sequence"),
        variant<3>("choice"), variant<4>("loop"), newtype_variant<5>("notes"),
        newtype_variant<6>("timeline"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::AnyClipCoreV12>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::AnyClipCoreV12>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::AnyClipCoreV12>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
