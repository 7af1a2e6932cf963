#pragma once
// Stored clip cores: what a clip plays (an audio asset, its instances stacked, in sequence, chosen or looped,
// its own notes, or a timeline of its instances), with the clip range, the load, choice and loop modes, and
// the notes and timeline contents. Ranges, notes and timelines are checked as they are read. Plain values,
// any thread.

#include "base/src/flat_map.h"
#include "base/src/json/union.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/storage/records/checks.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

using clip::core::notes::NoteId;

// Stored under the record name "Fields". `Bound`: std::uint64_t, sample frames of the asset (audio cores), or
// std::int64_t, beat ticks (the notes cores of older versions).
template <class Bound> struct ClipRange
{
    Bound head_start = 0;
    Bound body_start = 0;
    Bound tail_start = 0;
    Bound tail_end = 0;

    friend bool operator==(const ClipRange&, const ClipRange&) = default;
};
template <class Bound> constexpr auto json_record(std::type_identity<ClipRange<Bound>>)
{
    using base::json::field;
    using R = ClipRange<Bound>;
    return base::json::record<R>("Fields", field<&R::head_start>("head_start"),
                                 field<&R::body_start>("body_start"), field<&R::tail_start>("tail_start"),
                                 field<&R::tail_end>("tail_end"));
}
// Frames within the signed range the live clip range holds (the first bound beyond it is named), then
// head_start <= body_start <= tail_start <= tail_end; equal neighbours are in order.
template <class Bound> base::Result<void> check_stored(const ClipRange<Bound>& range)
{
    if constexpr (std::is_unsigned_v<Bound>)
    {
        const std::pair<std::string_view, Bound> bounds[] = {{"head_start", range.head_start},
                                                             {"body_start", range.body_start},
                                                             {"tail_start", range.tail_start},
                                                             {"tail_end", range.tail_end}};
        for (const auto& [name, bound] : bounds)
            if (bound > static_cast<Bound>(std::numeric_limits<std::int64_t>::max()))
                return base::fail_message(frame_bound_too_large(name, bound));
    }
    if (range.head_start <= range.body_start && range.body_start <= range.tail_start &&
        range.tail_start <= range.tail_end)
        return {};
    return base::fail_message(std::string(clip_range_out_of_order));
}

} // namespace corvane::document::storage::records

template <class Bound>
struct base::json::Codec<corvane::document::storage::records::ClipRange<Bound>>
    : corvane::document::storage::records::CheckedCodec<
          corvane::document::storage::records::ClipRange<Bound>,
          base::json::RecordCodec<corvane::document::storage::records::ClipRange<Bound>>>
{
};

namespace corvane::document::storage::records
{

// A clip range of an audio core, in sample frames, read and checked.
template <class Source> base::Result<void> read_frame_range(Source& source, ClipRange<std::uint64_t>& out)
{
    return base::json::Codec<ClipRange<std::uint64_t>>::read(source, out);
}
// A clip range of an older notes core, in beat ticks, read and checked.
template <class Source> base::Result<void> read_beat_range(Source& source, ClipRange<std::int64_t>& out)
{
    return base::json::Codec<ClipRange<std::int64_t>>::read(source, out);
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

// Stored under the record name "UncheckedNotesV10"; read only with a body length of zero or more.
struct NotesV10
{
    base::FlatMap<NoteId, NoteV5> notes;
    std::int64_t body_length = 0;

    friend bool operator==(const NotesV10&, const NotesV10&) = default;
};
constexpr auto json_record(std::type_identity<NotesV10>)
{
    using base::json::field;
    return base::json::record<NotesV10>("UncheckedNotesV10", field<&NotesV10::notes>("notes"),
                                        field<&NotesV10::body_length>("body_length"));
}
// A negative body length is refused and the notes dropped; notes are not compared with the body.
base::Result<void> check_stored(NotesV10& notes);

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::NotesV10>
    : corvane::document::storage::records::CheckedCodec<
          corvane::document::storage::records::NotesV10,
          corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::NotesV10>>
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
    base::FlatMap<InstanceId, std::int64_t> items;

    friend bool operator==(const LaneV10&, const LaneV10&) = default;
};
constexpr auto json_record(std::type_identity<LaneV10>)
{
    using base::json::field;
    return base::json::record<LaneV10>("LaneV10", field<&LaneV10::id>("id"), field<&LaneV10::name>("name"),
                                       field<&LaneV10::items>("items"));
}

// Why a timeline read from a file is refused; the first fault in the order TimelineV10::check meets them.
struct TimelineCheckError
{
    struct InstancePlacedTwice
    {
        InstanceId instance;
        friend bool operator==(const InstancePlacedTwice&, const InstancePlacedTwice&) = default;
    };
    struct LaneListedTwice
    {
        LaneId lane;
        friend bool operator==(const LaneListedTwice&, const LaneListedTwice&) = default;
    };
    struct NegativeBody
    {
        // Ticks.
        std::int64_t body_length = 0;
        friend bool operator==(const NegativeBody&, const NegativeBody&) = default;
    };

    std::variant<InstancePlacedTwice, LaneListedTwice, NegativeBody> fault;

    // "instance <id> is placed twice", "lane <id> is listed twice", "the body is -1 beats long".
    std::string message() const;

    friend bool operator==(const TimelineCheckError&, const TimelineCheckError&) = default;
};

// Stored under the record name "UncheckedTimelineV10"; read only when TimelineV10::check accepts it.
struct TimelineV10
{
    std::vector<LaneV10> lanes;
    std::int64_t body_length = 0;

    // The body length is not negative, no lane id repeats and no instance lies on two lanes; checked in that
    // order, lanes in list order, each lane's items in id order. The lanes are dropped on a refusal.
    static base::Result<TimelineV10, TimelineCheckError> check(TimelineV10 unchecked);

    friend bool operator==(const TimelineV10&, const TimelineV10&) = default;
};
constexpr auto json_record(std::type_identity<TimelineV10>)
{
    using base::json::field;
    return base::json::record<TimelineV10>("UncheckedTimelineV10", field<&TimelineV10::lanes>("lanes"),
                                           field<&TimelineV10::body_length>("body_length"));
}
// TimelineV10::check, its refusal as its message.
base::Result<void> check_stored(TimelineV10& timeline);

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::TimelineV10>
    : corvane::document::storage::records::CheckedCodec<corvane::document::storage::records::TimelineV10,
                                                        corvane::document::storage::records::OutOfLineCodec<
                                                            corvane::document::storage::records::TimelineV10>>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::TimelineV10>;

namespace corvane::document::storage::records
{

struct AudioCoreV12
{
    AssetId asset_id;
    ClipRange<std::uint64_t> range;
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
