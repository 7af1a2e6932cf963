// The audio range and load-mode edits and the range check against the file's length.

#include "backend/src/workspace/project/document/audio_edit.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace backend::workspace::project::document
{

namespace
{

using cd::clip::core::audio::AudioCore;
using cd::clip::core::audio::ClipRange;
using cd::clip::core::audio::LoadMode;
using K = EditErrorKind;

// Applies one edit to an audio clip's core, either to one of four ordered range points or to the
// load mode. range_point_of tells the two cases apart and turns a point edit into an index and a
// value; range_points maps that index to the field and to the names used in refusals.
// check_audio_range_value needs the document and compares a point with the asset's length, while
// apply_audio_edit needs only the clip and compares with the neighbouring points, so neither
// covers the other's check. An applied edit answers the change together with an inverse holding
// the former value.
struct RangePoint
{
    // A pointer to member lets one code path read and write whichever of the four fields the index
    // selects.
    std::int64_t ClipRange::*field;
    std::string_view capitalised;
    std::string_view lower_case;
};

// In their order in the range, as AudioEdit lists them.
constexpr std::array<RangePoint, 4> range_points = {{
    {&ClipRange::head_start, "Head start", "head start"},
    {&ClipRange::body_start, "Body start", "body start"},
    {&ClipRange::tail_start, "Tail start", "tail start"},
    {&ClipRange::tail_end, "Tail end", "tail end"},
}};

// The range point an edit sets and its new value; none for a load mode.
std::optional<std::pair<std::size_t, std::int64_t>> range_point_of(const AudioEdit& edit)
{
    // The variant lists the four point edits first, in the order of range_points, so its index
    // doubles as the table index: SetTailStart is alternative 2 and range_points[2] is the tail
    // start. Reordering only one of the two would write the wrong field.
    return std::visit(
        [&]<class Kind>(const Kind& kind) -> std::optional<std::pair<std::size_t, std::int64_t>>
        {
            // SetLoadMode has no sample member, so this must be decided at compile time.
            if constexpr (std::is_same_v<Kind, AudioEdit::SetLoadMode>)
                return std::nullopt;
            else
                return std::pair{edit.value.index(), kind.sample};
        },
        edit.value);
}

EditError invalid_timestamps(const RangePoint& point, std::int64_t value, std::string_view operation,
                             std::string_view bound)
{
    return EditError(K::invalid_timestamps, std::string(point.capitalised) + " (" + std::to_string(value) +
                                                ") must be " + std::string(operation) + " " +
                                                std::string(bound));
}

// Gives texts such as "Body start (500) must be <= tail start (400)", with the neighbour's held
// value in the second brackets.
EditError passes_neighbour(const RangePoint& point, std::int64_t value, std::string_view operation,
                           const RangePoint& neighbour, std::int64_t held)
{
    return invalid_timestamps(point, value, operation,
                              std::string(neighbour.lower_case) + " (" + std::to_string(held) + ")");
}

AudioCore& audio_core_of(cd::clip::Clip& clip)
{
    auto* core = std::get_if<AudioCore>(&clip.core.value());
    base::check(core != nullptr, messages::clip_not_audio);
    return *core;
}

AudioEditOutcome set_load_mode(AudioCore& core, AudioEdit::SetLoadMode edit)
{
    if (core.load == edit.load)
        return AudioEditOutcome::unchanged();
    LoadMode before = std::exchange(core.load, edit.load);
    return AudioEditOutcome::applied(AudioChange{std::move(edit)}, AudioEdit{AudioEdit::SetLoadMode{before}});
}

} // namespace

std::optional<EditError> check_audio_range_value(const AudioEdit& edit, const cd::Document& document,
                                                 const cd::ClipId& clip)
{
    const auto point = range_point_of(edit);
    // A load mode leaves here, before the clip is looked up, so the stops below concern range
    // points only.
    if (!point)
        return std::nullopt;
    const cd::clip::Clip* held = document.clip(clip);
    base::check(held != nullptr, messages::edited_clip_exists);
    const auto* core = std::get_if<AudioCore>(&held->core.value());
    base::check(core != nullptr, messages::clip_not_audio);
    const cd::asset::AssetEntry* asset = document.assets.get(core->asset_id);
    if (asset == nullptr)
        return EditError(K::asset_not_found, core->asset_id);
    const std::uint64_t length = std::get<cd::asset::AudioAssetMeta>(asset->kind).duration_frames;
    const auto [index, value] = *point;
    // The value is signed and the length unsigned; cmp_greater compares them as numbers, so -1
    // does not turn into a huge value. With a length of 48000, 48000 passes and 48001 is refused.
    if (std::cmp_greater(value, length))
        return invalid_timestamps(range_points[index], value,
                                  "<=", "the audio's length (" + std::to_string(length) + ")");
    return std::nullopt;
}

AudioEditOutcome apply_audio_edit(cd::clip::Clip& clip, AudioEdit edit)
{
    AudioCore& core = audio_core_of(clip);
    const auto point = range_point_of(edit);
    if (!point)
        return set_load_mode(core, std::get<AudioEdit::SetLoadMode>(std::move(edit.value)));
    const auto [index, value] = *point;
    // The neighbour tests alone would let a negative head start through, as it has no lower
    // neighbour.
    base::check(value >= 0, messages::frame_never_negative);
    const RangePoint& set = range_points[index];
    if (index > 0)
    {
        const RangePoint& lower = range_points[index - 1];
        if (value < core.range.*lower.field)
        {
            EditError refusal = passes_neighbour(set, value, ">=", lower, core.range.*lower.field);
            return AudioEditOutcome::refused(std::move(edit), std::move(refusal));
        }
    }
    // The tail end has index 3, and 3 + 1 is not below 4, so nothing limits it from above here;
    // the length check does that.
    if (index + 1 < range_points.size())
    {
        const RangePoint& upper = range_points[index + 1];
        if (value > core.range.*upper.field)
        {
            EditError refusal = passes_neighbour(set, value, "<=", upper, core.range.*upper.field);
            return AudioEditOutcome::refused(std::move(edit), std::move(refusal));
        }
    }
    const std::int64_t before = std::exchange(core.range.*set.field, value);
    if (before == value)
        return AudioEditOutcome::unchanged();
    // Copying the edit keeps the same alternative, so only the sample needs replacing. Moving the
    // body start from 100 to 250 gives a change with 250 and a SetBodyStart inverse with 100.
    AudioEdit inverse = edit;
    std::visit(
        [before]<class Kind>(Kind& kind)
        {
            if constexpr (!std::is_same_v<Kind, AudioEdit::SetLoadMode>)
                kind.sample = before;
        },
        inverse.value);
    return AudioEditOutcome::applied(AudioChange{std::move(edit.value)}, std::move(inverse));
}

} // namespace backend::workspace::project::document
