// The stored records' own checks and their texts. Any thread; no state.

#include "corvane/src/document/storage/records/checks.h"

#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/records/inputs.h"
#include "corvane/src/document/storage/records/modulation.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace corvane::document::storage::records
{

// Runs the checks on stored records and builds the texts of their refusals. The check_stored
// overloads take a record already read and return nothing or one message without a place;
// CheckedCodec in the header calls them right after the read and adds the place.
// TimelineV10::check returns a typed error instead, which its check_stored overload turns into
// text through TimelineCheckError::message. Each check stops at its first fault, so the order of
// the tests decides which text is reported.
std::string ticks_in_beats(std::int64_t ticks)
{
    using clip::core::timeline::Beats;
    return clip::core::timeline::fixed_double_text(Beats{ticks}.to_beats());
}

std::string frame_bound_too_large(std::string_view field, std::uint64_t frames)
{
    return "`" + std::string(field) + "` is " + std::to_string(frames) +
           " frames; a clip range holds at most " + std::to_string(std::numeric_limits<std::int64_t>::max());
}

std::string negative_notes_body(std::int64_t ticks)
{
    return "a notes clip's `body_length` is " + ticks_in_beats(ticks) + " beats; it can't be negative";
}

std::string negative_timeline_body(std::int64_t ticks)
{
    return "the body is " + ticks_in_beats(ticks) + " beats long";
}

std::string lane_listed_twice(std::string_view id_text)
{
    return "lane " + std::string(id_text) + " is listed twice";
}

std::string instance_placed_twice(std::string_view id_text)
{
    return "instance " + std::string(id_text) + " is placed twice";
}

std::string integer_out_of_range(std::int32_t value)
{
    return "expected a whole number within \u00b1" + std::to_string(integer_input_limit) + ", got " +
           std::to_string(value);
}

std::string item_listed_more_than_once(std::string_view item_word, std::string_view id_text)
{
    std::string item(item_word);
    item.append(" ").append(id_text);
    return listed_more_than_once(item);
}

std::string nothing_drives(std::string_view path_debug_text)
{
    return "nothing drives " + std::string(path_debug_text) + ", but it is listed";
}

std::string drives_more_than_once(std::string_view source_debug_text, std::string_view path_debug_text)
{
    return std::string(source_debug_text) + " drives " + std::string(path_debug_text) + " more than once";
}

base::Result<void> check_stored(NotesV10& notes)
{
    if (notes.body_length >= 0)
        return {};
    // A refused record is left without notes; body_length stays, since the message below still
    // reads it.
    notes.notes.clear();
    return base::fail_message(negative_notes_body(notes.body_length));
}

std::string TimelineCheckError::message() const
{
    if (const auto* placed = std::get_if<InstancePlacedTwice>(&fault))
        return instance_placed_twice(placed->instance.to_string());
    if (const auto* listed = std::get_if<LaneListedTwice>(&fault))
        return lane_listed_twice(listed->lane.to_string());
    // NegativeBody is the alternative left over here. A further alternative in fault needs its own
    // branch above, or std::get throws std::bad_variant_access.
    return negative_timeline_body(std::get<NegativeBody>(fault).body_length);
}

base::Result<TimelineV10, TimelineCheckError> TimelineV10::check(TimelineV10 unchecked)
{
    if (unchecked.body_length < 0)
        return base::fail(TimelineCheckError{TimelineCheckError::NegativeBody{unchecked.body_length}});
    std::set<LaneId> lanes;
    // One set for the whole timeline, not one per lane: an instance in one lane and again in
    // another is refused just as one repeated within a single lane.
    std::set<InstanceId> placed;
    for (const LaneV10& lane : unchecked.lanes)
    {
        if (!lanes.insert(lane.id).second)
            return base::fail(TimelineCheckError{TimelineCheckError::LaneListedTwice{lane.id}});
        for (const auto& item : lane.items)
            if (!placed.insert(item.first).second)
                return base::fail(TimelineCheckError{TimelineCheckError::InstancePlacedTwice{item.first}});
    }
    return unchecked;
}

base::Result<void> check_stored(TimelineV10& timeline)
{
    // check takes its argument by value, so the timeline is moved in and, if accepted, moved back
    // below. After a refusal the caller's timeline stays moved-from and its content can't be
    // relied on.
    auto checked = TimelineV10::check(std::move(timeline));
    if (!checked)
        return base::fail_message(checked.error().message());
    timeline = std::move(*checked);
    return {};
}

base::Result<void> check_stored(const IntegerInputV8& input)
{
    // Default, then min, then max: the first one out of range is named. Both ends are allowed, so
    // 16777216 passes and 16777217 is refused. The order of min and max isn't tested here.
    for (std::int32_t value : {input.default_value, input.min, input.max})
        if (value < -integer_input_limit || value > integer_input_limit)
            return base::fail_message(integer_out_of_range(value));
    return {};
}

base::Result<void> check_stored(const NumberInputV1& input)
{
    if (!std::isfinite(input.default_value) || !std::isfinite(input.min) || !std::isfinite(input.max))
        return base::fail_message(std::string(expect_finite_f32));
    // The span in single precision: two finite floats of opposite sign can overflow it.
    float span = input.max - input.min;
    // With min -3e38 and max 3e38 both bounds pass the test above, but their span of 6e38 exceeds
    // the largest float, about 3.4e38, and becomes infinite.
    if (!std::isfinite(span))
        return base::fail_message(std::string(span_overflows_f32));
    return {};
}

base::Result<void> check_stored(const std::vector<InputV14>& inputs)
{
    return check_distinct_ids(inputs, "input");
}

base::Result<void> check_stored(const std::vector<ModulatorV8>& modulators)
{
    return check_distinct_ids(modulators, "modulator");
}

base::Result<void> check_stored(const base::FlatMap<InputPathV11, ModulationV13>& modulations)
{
    for (const auto& [target, modulation] : modulations)
    {
        // A base alone or one source alone is enough to keep a target; an entry with neither is
        // refused.
        if (!modulation.base && modulation.sources.empty())
            return base::fail_message(nothing_drives(debug_text(target)));
        // Started afresh for each target, so one source may drive several targets but not the same
        // one twice.
        std::set<ModulationSourceKindV11> seen;
        for (const ModulationSourceV11& source : modulation.sources)
            if (!seen.insert(source.source).second)
                return base::fail_message(
                    drives_more_than_once(debug_text(source.source), debug_text(target)));
    }
    return {};
}

} // namespace corvane::document::storage::records
