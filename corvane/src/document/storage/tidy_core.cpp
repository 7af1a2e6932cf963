// Turning a stored clip core of the current shape into the live core. Control thread.

#include "base/src/stop.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/tidy.h"

#include <unordered_map>
#include <utility>

namespace corvane::document::storage
{

namespace
{
using namespace clip::core;
using timeline::Beats;

// The stored record is only read here, since nothing in it is worth moving.
audio::AudioCore audio_from_stored(const records::AudioCoreV12& stored)
{
    audio::AudioCore core;
    core.asset_id = stored.asset_id;
    // Frames as stored; the live range is signed, as every frame count the engine works with.
    core.range = {static_cast<std::int64_t>(stored.range.head_start),
                  static_cast<std::int64_t>(stored.range.body_start),
                  static_cast<std::int64_t>(stored.range.tail_start),
                  static_cast<std::int64_t>(stored.range.tail_end)};
    // Only streaming carries a value, its prefetch in milliseconds; any other stored load mode
    // becomes in-memory.
    if (const auto* stream = std::get_if<records::StreamLoadV3>(&stored.load))
        core.load.value = audio::LoadMode::Stream{stream->prefetch_ms};
    else
        core.load.value = audio::LoadMode::InMemory{};
    return core;
}

// The options keep their stored order. A random mode keeps its seed; any other stored mode becomes
// a selection, which carries no value.
choice::ChoiceCore choice_from_stored(records::ChoiceCoreV12 stored)
{
    choice::ChoiceCore core;
    core.options = std::move(stored.options);
    if (const auto* random = std::get_if<records::RandomChoiceV8>(&stored.mode))
        core.mode.value = choice::ChoiceMode::Random{random->seed};
    else
        core.mode.value = choice::ChoiceMode::Selection{};
    return core;
}

// Notes go into an unordered map keyed by note id, so nothing after this point may rely on their
// stored order. Plain beat numbers are wrapped in `Beats` on the way.
notes::NotesCore notes_from_stored(records::NotesV10 stored)
{
    std::unordered_map<notes::NoteId, notes::Note> notes;
    notes.reserve(stored.notes.size());
    for (const auto& [id, note] : stored.notes)
        notes.emplace(
            id, notes::Note{Beats{note.start_beats}, Beats{note.length_beats}, note.pitch, note.velocity});
    // Creation can refuse, so the result is checked before its value is taken out; a refusal here
    // means the reader let a bad length through, and the program stops.
    auto core = notes::NotesCore::create(Beats{stored.body_length}, std::move(notes));
    base::check(core.ok(), "reading rejects a negative body length");
    return std::move(core).value();
}

// The timeline starts empty with its body length, then each lane is inserted before its items,
// because placing an item refers to the lane by id.
timeline::Timeline timeline_from_stored(records::TimelineV10 stored)
{
    auto created = timeline::Timeline::create(Beats{stored.body_length});
    base::check(created.ok(), "reading rejects a negative body length");
    timeline::Timeline timeline = std::move(created).value();
    for (records::LaneV10& lane : stored.lanes)
    {
        std::optional<std::string> name = tidy_read_name("lane name", std::move(lane.name));
        // The index is the number of lanes so far, so the first lane goes to 0, the second to 1,
        // and stored order becomes live order. The lane starts with no items; the loop below fills
        // it through `place_item`, whose result is checked.
        timeline.insert_lane(timeline.lane_order().size(), lane.id, timeline::Lane{std::move(name), {}});
        // The stored map keeps its items in ascending instance order.
        for (const auto& [instance, position] : lane.items)
            base::check(timeline.place_item(lane.id, instance, Beats{position}).ok(),
                        "reading rejects an instance placed twice");
    }
    return timeline;
}
} // namespace

AnyClipCore core_from_stored(records::AnyClipCoreV12 stored)
{
    // The record is owned by this call, so a non-const reference to its variant base lets each
    // case move its part out instead of copying it.
    auto& value = static_cast<records::AnyClipCoreV12::variant&>(stored);
    // The cases go by position in the stored variant, not by type. Reordering the record's
    // alternatives, or adding one in the middle, means renumbering these cases and the `std::get`
    // calls with them.
    switch (value.index())
    {
    case 0:
        return audio_from_stored(std::get<0>(value));
    case 1:
        return stack::StackCore{std::move(std::get<1>(value).layers)};
    case 2:
        return sequence::SequenceCore{std::move(std::get<2>(value).stages)};
    case 3:
        return choice_from_stored(std::move(std::get<3>(value)));
    case 4:
    {
        records::LoopCoreV12& loop = std::get<4>(value);
        // `count` is the only mode tested for; any other stored value becomes `forever`.
        return loop::LoopCore{loop.child, loop.mode == records::LoopModeV12::count ? loop::LoopMode::count
                                                                                   : loop::LoopMode::forever};
    }
    case 5:
        return notes_from_stored(std::move(std::get<5>(value)));
    default:
        break;
    }
    // Index 6, the timeline, is reached through `default`. For any other index that got this far,
    // `std::get<6>` would throw `std::bad_variant_access`.
    return timeline_from_stored(std::move(std::get<6>(value)));
}

} // namespace corvane::document::storage
