// A live clip core turned into its stored record: hash maps become flat maps ordered by identifier.

#include "base/src/flat_map.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/clip/stored_order.h"
#include "corvane/src/document/storage/records/core.h"

#include <cstdint>
#include <variant>

namespace corvane::document::clip::core
{

namespace
{

namespace records = storage::records;

// Converts whichever core the variant holds into its stored record. AnyClipCore::to_stored chooses
// by variant index, builds the stack, sequence and loop records in place, and calls a helper for
// each of the others. Lists keep their own order, while notes and lane items, which are keyed by
// id, go through ordered_map_by_key.
records::AudioCoreV12 audio_to_stored(const audio::AudioCore& core)
{
    // Readers refuse a negative frame, and the range was read from a file or made from an asset's frames.
    records::AudioCoreV12 stored;
    stored.asset_id = core.asset_id;
    // The cast to unsigned would wrap a negative position, turning -1 into 18446744073709551615,
    // so the range must hold no negative value by now. The four positions go in by place, from
    // head start to tail end.
    stored.range = {
        static_cast<std::uint64_t>(core.range.head_start), static_cast<std::uint64_t>(core.range.body_start),
        static_cast<std::uint64_t>(core.range.tail_start), static_cast<std::uint64_t>(core.range.tail_end)};
    if (const auto* stream = std::get_if<audio::LoadMode::Stream>(&core.load.value))
        stored.load = records::StreamLoadV3{stream->prefetch_ms};
    else
        stored.load = records::InMemoryLoadV3{};
    return stored;
}

records::ChoiceCoreV12 choice_to_stored(const choice::ChoiceCore& core)
{
    records::ChoiceCoreV12 stored;
    stored.options = core.options;
    // Only a random choice has a seed to store. By selection the record is an empty marker, since
    // the picked option comes from a core input and not from the core.
    if (const auto* random = std::get_if<choice::ChoiceMode::Random>(&core.mode.value))
        stored.mode = records::RandomChoiceV8{random->seed};
    else
        stored.mode = records::SelectionChoiceV8{};
    return stored;
}

records::NotesV10 notes_to_stored(const notes::NotesCore& core)
{
    records::NotesV10 stored;
    // Start and length are stored as plain tick counts, taken out of their beats type.
    stored.notes = ordered_map_by_key<records::NoteV5, base::FlatMap>(
        core.notes(),
        [](const notes::Note& note) {
            return records::NoteV5{note.start_beats.ticks, note.length_beats.ticks, note.pitch,
                                   note.velocity};
        });
    stored.body_length = core.body_length().ticks;
    return stored;
}

records::TimelineV10 timeline_to_stored(const timeline::Timeline& core)
{
    records::TimelineV10 stored;
    stored.lanes.reserve(core.lane_order().size());
    // Lanes are written in lane order, not in the map's order, and an ordered id without a lane
    // stops the program.
    for (const LaneId& id : core.lane_order())
    {
        const auto lane = core.lanes().find(id);
        base::check(lane != core.lanes().end(), "no entry found for key");
        // The reference is used only until the next emplace_back, and the reserve above keeps the
        // lanes from moving meanwhile.
        records::LaneV10& out = stored.lanes.emplace_back();
        out.id = id;
        out.name = lane->second.name;
        // An item is stored as its id and its start in ticks.
        out.items = ordered_map_by_key<std::int64_t, base::FlatMap>(
            lane->second.items, [](const timeline::Beats& start) { return start.ticks; });
    }
    stored.body_length = core.body_length().ticks;
    return stored;
}

} // namespace

records::AnyClipCoreV12 AnyClipCore::to_stored() const
{
    // The case numbers and the std::get indexes follow the order of alternatives in
    // AnyClipCore::Value, so reordering those means renumbering here.
    switch (value_.index())
    {
    case 0:
        return audio_to_stored(std::get<0>(value_));
    case 1:
        return records::StackCoreV12{std::get<1>(value_).layers};
    case 2:
        return records::SequenceCoreV12{std::get<2>(value_).stages};
    case 3:
        return choice_to_stored(std::get<3>(value_));
    case 4:
    {
        // Any mode other than count is stored as forever.
        const loop::LoopCore& loop = std::get<4>(value_);
        return records::LoopCoreV12{loop.child, loop.mode == loop::LoopMode::count
                                                    ? records::LoopModeV12::count
                                                    : records::LoopModeV12::forever};
    }
    case 5:
        return notes_to_stored(std::get<5>(value_));
    default:
        break;
    }
    // Timeline, index 6, is handled after the switch so that every path returns. For any other
    // index that gets here, std::get throws.
    return timeline_to_stored(std::get<6>(value_));
}

} // namespace corvane::document::clip::core
