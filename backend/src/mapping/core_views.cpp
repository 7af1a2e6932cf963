// Clip cores turned into their views.

#include "backend/src/mapping/core_views.h"

#include "backend/src/mapping/messages.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/asset/beyond_frame_range.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <variant>

namespace backend::mapping
{

namespace
{

namespace answer = protocol::answer;
namespace core = corvane::document::clip::core;

// Frame positions travel as unsigned 32-bit numbers.
constexpr std::int64_t last_view_frame =
    static_cast<std::int64_t>(corvane::document::asset::BeyondFrameRange::max_frames);

// Shared by both failures of audio_core_view, so a caller gets the same error for an asset that is
// too long and for a range out of bounds; only the log line tells them apart.
answer::QueryError beyond_last_frame(const corvane::document::ClipId& clip)
{
    return answer::QueryError{answer::QueryError::AudioBeyondFrameRange{clip}};
}

// The cast keeps only the low 32 bits: 4294967296 would become 0 and -1 would become 4294967295.
// Call it only for a frame already checked against 0 and `last_view_frame`.
std::uint32_t view_frame(std::int64_t frame) noexcept
{
    return static_cast<std::uint32_t>(frame);
}

// Checks the asset's length first and the clip's range second, and each failure logs one line and
// returns. The range is checked even when the registry has no entry for the asset.
base::Result<answer::AudioCoreView, answer::QueryError>
audio_core_view(const corvane::document::ClipId& clip, const core::audio::AudioCore& audio,
                const corvane::document::asset::AssetRegistry& registry)
{
    answer::AudioCoreView view;
    view.asset = audio.asset_id;
    view.load = audio.load;
    if (const corvane::document::asset::AssetEntry* entry = registry.get(audio.asset_id))
    {
        // An entry of another kind gets no shape, yet its content hash is still filled in below.
        if (const auto* meta = std::get_if<corvane::document::asset::AudioAssetMeta>(&entry->kind))
        {
            // A duration of exactly `max_frames` passes. The test has to come before the cast to
            // 32 bits below, which would otherwise cut a longer duration to a wrong, smaller one.
            if (meta->duration_frames > corvane::document::asset::BeyondFrameRange::max_frames)
            {
                base::log::error(messages::log_target, messages::asset_too_long,
                                 {{"clip", clip.to_string()}, {"frames", meta->duration_frames}});
                return base::fail(beyond_last_frame(clip));
            }
            view.shape = answer::AudioShapeView{meta->sample_rate, meta->channel_layout,
                                                static_cast<std::uint32_t>(meta->duration_frames)};
        }
        view.content_hash = entry->content_hash.to_string();
    }
    const core::audio::ClipRange& range = audio.range;
    // All four boundaries are tested, since nothing here ensures that they rise from head to tail;
    // looking only at the first and the last could miss one in the middle.
    const std::array<std::int64_t, 4> bounds = {range.head_start, range.body_start, range.tail_start,
                                                range.tail_end};
    const auto [lowest, highest] = std::minmax_element(bounds.begin(), bounds.end());
    // A boundary below frame 0 is no more addressable than one past the last frame; the line names the one
    // furthest out.
    if (*lowest < 0 || *highest > last_view_frame)
    {
        // A negative boundary is named before one past the end. With boundaries -480, 0, 96000 and
        // 96480 the lowest is -480, so the line logs -480 and the mapping fails.
        const std::int64_t end = *lowest < 0 ? *lowest : *highest;
        base::log::warn(messages::log_target, messages::range_too_long,
                        {{"clip", clip.to_string()}, {"end", end}});
        return base::fail(beyond_last_frame(clip));
    }
    // The range spans head to tail and the body lies between them: boundaries 0, 1000, 9000 and
    // 10000 give the range 0 to 10000 and the body 1000 to 9000. The check above makes the four
    // casts exact.
    view.range = answer::FrameRange{view_frame(range.head_start), view_frame(range.tail_end)};
    view.body = answer::FrameRange{view_frame(range.body_start), view_frame(range.tail_start)};
    return view;
}

// Start, length and body length are turned into beats here; pitch and velocity pass through as
// they are. Notes come in the order in which the core iterates them.
answer::NotesCoreView notes_core_view(const core::notes::NotesCore& notes)
{
    answer::NotesCoreView view;
    view.notes.reserve(notes.notes().size());
    for (const auto& [id, note] : notes.notes())
        view.notes.push_back(answer::NoteView{id, note.start_beats.to_beats(), note.length_beats.to_beats(),
                                              note.pitch, note.velocity});
    view.body_length = notes.body_length().to_beats();
    return view;
}

answer::TimelineCoreView timeline_core_view(const core::timeline::Timeline& timeline)
{
    // A local value, which is why the loop below may move the lane names out of it; the timeline
    // itself is not touched.
    core::timeline::TimelineView lanes = timeline.collect_lanes();
    answer::TimelineCoreView view;
    view.lanes.reserve(lanes.lanes.size());
    for (core::timeline::LaneView& lane : lanes.lanes)
    {
        // The items are left empty here and filled through the reference, which is not used after
        // the next lane is added.
        answer::LaneView& shown =
            view.lanes.emplace_back(answer::LaneView{lane.id, std::move(lane.name), {}});
        shown.items.reserve(lane.items.size());
        for (const auto& [instance, position] : lane.items)
            shown.items.push_back(answer::TimelineItemView{instance, position});
    }
    view.body_length = lanes.body_length;
    return view;
}

// Each layer is shown with the input id that StackCore derives from its instance id, so the front
// end need not build that id itself. Layer order is kept.
answer::StackCoreView stack_core_view(const core::stack::StackCore& stack)
{
    answer::StackCoreView view;
    view.layers.reserve(stack.layers.size());
    for (const corvane::document::InstanceId& layer : stack.layers)
        view.layers.push_back(answer::StackLayerView{layer, core::stack::StackCore::layer_input_id(layer)});
    return view;
}

// Built like the stack's view, with the weight input id ChoiceCore derives for each option, plus
// the mode of the choice.
answer::ChoiceCoreView choice_core_view(const core::choice::ChoiceCore& choice)
{
    answer::ChoiceCoreView view;
    view.options.reserve(choice.options.size());
    for (const corvane::document::InstanceId& option : choice.options)
        view.options.push_back(
            answer::ChoiceOptionView{option, core::choice::ChoiceCore::weight_input_id(option)});
    view.mode = choice.mode;
    return view;
}

} // namespace

protocol::answer::ClipCoreKind view_core_kind(core::ClipCoreKind kind) noexcept
{
    // There is no default case, so that a compiler can warn about a kind added to the enumeration
    // and not handled here.
    switch (kind)
    {
    case core::ClipCoreKind::audio:
        return answer::ClipCoreKind::audio;
    case core::ClipCoreKind::stack:
        return answer::ClipCoreKind::stack;
    case core::ClipCoreKind::sequence:
        return answer::ClipCoreKind::sequence;
    case core::ClipCoreKind::choice:
        return answer::ClipCoreKind::choice;
    case core::ClipCoreKind::loop:
        return answer::ClipCoreKind::loop;
    case core::ClipCoreKind::notes:
        return answer::ClipCoreKind::notes;
    // Leaves the switch for the return below, which gives the function a value on every path. A
    // number outside the enumeration would end there too and show as a timeline.
    case core::ClipCoreKind::timeline:
        break;
    }
    return answer::ClipCoreKind::timeline;
}

base::Result<protocol::answer::ClipCoreView, protocol::answer::QueryError>
map_core_view(const corvane::document::ClipId& clip, const core::AnyClipCore& any_core,
              const corvane::document::asset::AssetRegistry& registry)
{
    using Mapped = base::Result<answer::ClipCoreView, answer::QueryError>;
    // Every overload names `Mapped` as its return type, because std::visit needs one type from all
    // of them. Only the audio overload can yield an error; the others wrap their view directly.
    return std::visit(
        base::Overloaded{
            [&](const core::audio::AudioCore& audio) -> Mapped
            {
                auto view = audio_core_view(clip, audio, registry);
                if (!view.ok())
                    return base::fail(std::move(view).error());
                return answer::ClipCoreView{std::move(*view)};
            },
            [](const core::stack::StackCore& stack) -> Mapped
            { return answer::ClipCoreView{stack_core_view(stack)}; },
            [](const core::sequence::SequenceCore& sequence) -> Mapped
            { return answer::ClipCoreView{answer::SequenceCoreView{sequence.stages}}; },
            [](const core::choice::ChoiceCore& choice) -> Mapped
            { return answer::ClipCoreView{choice_core_view(choice)}; },
            [](const core::loop::LoopCore& loop) -> Mapped {
                return answer::ClipCoreView{answer::LoopCoreView{loop.child, loop.mode}};
            },
            [](const core::notes::NotesCore& notes) -> Mapped
            { return answer::ClipCoreView{notes_core_view(notes)}; },
            [](const core::timeline::Timeline& timeline) -> Mapped
            { return answer::ClipCoreView{timeline_core_view(timeline)}; },
        },
        any_core.value());
}

} // namespace backend::mapping
