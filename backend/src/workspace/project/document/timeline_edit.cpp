// The timeline edits: the body length, the checks of every other kind, and the writes that assume them.

#include "backend/src/workspace/project/document/timeline_edit.h"

#include "backend/src/workspace/project/document/child_instance.h"
#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"
#include "corvane/src/document/already_placed.h"
#include "corvane/src/document/debug_text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace backend::workspace::project::document
{

namespace
{

using cd::clip::Clip;
using cd::clip::core::timeline::Timeline;
using K = EditErrorKind;
using Edit = TimelineEdit;
using Change = TimelineChange;

// Stops on a clip of another kind; callers that want a refusal for that must compare the kinds
// beforehand.
Timeline& timeline_of(Clip& clip)
{
    auto* timeline = std::get_if<Timeline>(&clip.core.value());
    base::check(timeline != nullptr, messages::clip_not_timeline);
    return *timeline;
}

const Timeline& timeline_of(const Clip& clip)
{
    const auto* timeline = std::get_if<Timeline>(&clip.core.value());
    base::check(timeline != nullptr, messages::clip_not_timeline);
    return *timeline;
}

// Takes the bare alternatives and wraps them, so each write can name just its own `Change` and
// `Edit` kind.
TimelineEditOutcome timeline_applied(Change::Value change, Edit::Value inverse)
{
    return TimelineEditOutcome::applied(Change{std::move(change)}, Edit{std::move(inverse)});
}

// Like the other small checks here, answers none when all is well, so that they can be chained
// with the first error winning.
std::optional<EditError> lane_missing(const Timeline& timeline, const cd::LaneId& lane)
{
    if (timeline.lanes().contains(lane))
        return std::nullopt;
    return EditError(K::lane_not_found, lane);
}

std::optional<EditError> instance_taken(const Clip& clip, const cd::InstanceId& instance)
{
    if (!clip.instances.contains(instance))
        return std::nullopt;
    return EditError(K::instance_already_exists, instance);
}

// `limit` is the first index not allowed, while `lanes` is the count put in the error. With three
// lanes an insertion passes limit 4 and may use index 3; a move passes limit 3 and may not. Both
// errors report three lanes.
std::optional<EditError> lane_index_past(std::size_t index, std::size_t limit, std::size_t lanes)
{
    if (index < limit)
        return std::nullopt;
    return EditError(K::lane_index_out_of_range, EditError::IndexPastEnd{index, lanes});
}

// Each listed instance is placed by one of the lane's items, once, and each item's instance is listed: a
// record without its item would stay in the clip unplaced, an item without its record would place nothing.
std::optional<EditError> lane_instances_disagree(const Edit::InsertLane& edit)
{
    // The ids seen so far, used for the duplicate test inside the loop and then to find items that
    // have no record.
    std::vector<cd::InstanceId> listed;
    listed.reserve(edit.instances.size());
    for (const auto& [instance, record] : edit.instances)
    {
        if (!edit.record.items.contains(instance))
            return EditError(K::instance_not_found, instance);
        if (std::find(listed.begin(), listed.end(), instance) != listed.end())
            return EditError(K::instance_already_exists, instance);
        listed.push_back(instance);
    }
    // The item map's order is not defined: the least unlisted id is named, so one edit gives one answer.
    std::optional<cd::InstanceId> unlisted;
    // If only A is listed and the items are A, C and B, the answer names B, whichever of B and C
    // the map yields first.
    for (const auto& [instance, start] : edit.record.items)
        if (std::find(listed.begin(), listed.end(), instance) == listed.end() &&
            (!unlisted || instance < *unlisted))
            unlisted = instance;
    if (unlisted)
        return EditError(K::instance_not_found, *unlisted);
    return std::nullopt;
}

// The lane's id and index are tested first, then that the clip holds none of the instances, and
// last that the edit agrees with itself. An edit with several faults is refused for the earliest
// of these.
std::optional<EditError> timeline_check(const Clip& clip, const Timeline& timeline,
                                        const Edit::InsertLane& edit)
{
    if (timeline.lanes().contains(edit.lane))
        return EditError(K::lane_already_exists, edit.lane);
    const std::size_t lanes = timeline.lane_order().size();
    if (auto past = lane_index_past(edit.index, lanes + 1, lanes))
        return past;
    for (const auto& [instance, record] : edit.instances)
        if (auto taken = instance_taken(clip, instance))
            return taken;
    // The listed ids are known to be free by now, so this can only catch an item without a listed
    // record. Such an item is reported as already existing, not as missing its record.
    for (const auto& [instance, start] : edit.record.items)
        if (auto taken = instance_taken(clip, instance))
            return taken;
    return lane_instances_disagree(edit);
}

std::optional<EditError> timeline_check(const Clip&, const Timeline& timeline, const Edit::RemoveLane& edit)
{
    return lane_missing(timeline, edit.lane);
}

std::optional<EditError> timeline_check(const Clip&, const Timeline& timeline, const Edit::MoveLane& edit)
{
    if (auto missing = lane_missing(timeline, edit.lane))
        return missing;
    const std::size_t lanes = timeline.lane_order().size();
    // The moved lane is itself counted, so the last position is one less than the count: 2 with
    // three lanes.
    return lane_index_past(edit.index, lanes, lanes);
}

std::optional<EditError> timeline_check(const Clip&, const Timeline& timeline, const Edit::RenameLane& edit)
{
    return lane_missing(timeline, edit.lane);
}

// Answers none whatever the length. The timeline's own setter judges it in
// `set_timeline_body_length`; this overload is here because `std::visit` needs one for every kind.
std::optional<EditError> timeline_check(const Clip&, const Timeline&, const Edit::SetBodyLength&)
{
    return std::nullopt;
}

std::optional<EditError> timeline_check(const Clip& clip, const Timeline& timeline,
                                        const Edit::PlaceItem& edit)
{
    if (auto taken = instance_taken(clip, edit.instance))
        return taken;
    return lane_missing(timeline, edit.lane);
}

std::optional<EditError> timeline_check(const Clip&, const Timeline& timeline, const Edit::RemoveItem& edit)
{
    // `lane_mut` serves as a lookup of the item's present place; the timeline is const here and
    // nothing is changed.
    if (timeline.lane_mut(edit.instance))
        return std::nullopt;
    return EditError(K::instance_not_found, edit.instance);
}

// The lane is the target, which may be the one the item is already on. When lane and item are both
// unknown, the lane is the one reported.
std::optional<EditError> timeline_check(const Clip&, const Timeline& timeline, const Edit::MoveItem& edit)
{
    if (auto missing = lane_missing(timeline, edit.lane))
        return missing;
    if (timeline.lane_mut(edit.instance))
        return std::nullopt;
    return EditError(K::instance_not_found, edit.instance);
}

// The model keeps the lane order to itself; a lane goes back in at another index, or under another name,
// through its removal and reinsertion, which keep every index of the timeline as they found it.
std::pair<std::size_t, cd::clip::core::timeline::Lane> take_checked_lane(Timeline& timeline,
                                                                         const cd::LaneId& lane)
{
    // The answer pairs the index the lane had with its whole record, items included, which is what
    // `put_lane_back` or an inverse needs. A missing lane stops, as the check should have refused
    // it.
    auto removed = timeline.remove_lane(lane);
    base::check(removed.has_value(), messages::lane_checked);
    return std::move(*removed);
}

void put_lane_back(Timeline& timeline, std::size_t index, const cd::LaneId& lane,
                   cd::clip::core::timeline::Lane record)
{
    // The lane is out of the order at this point, so the size itself is a valid index. With three
    // lanes, two remain and 0 to 2 are accepted, the same range that the check of a move allows.
    if (index > timeline.lane_order().size())
        base::fatal_stopf(messages::lane_index_past_last, index);
    timeline.insert_lane(index, lane, std::move(record));
}

TimelineEditOutcome timeline_write(Clip& clip, Timeline& timeline, Edit::InsertLane edit)
{
    // The records, and the lane below, are copied and not moved, because the whole edit becomes
    // the change record.
    for (const auto& [instance, record] : edit.instances)
        clip.instances.insert_or_assign(instance, record);
    timeline.insert_lane(edit.index, edit.lane, edit.record);
    // Copied out before the edit is moved into the change; the inverse needs the id as well.
    const cd::LaneId lane = edit.lane;
    return timeline_applied(Change::InsertLane{std::move(edit)}, Edit::RemoveLane{lane});
}

// Takes the lane out first, since its items tell which instance records must leave the clip with
// it. The inverse carries one record for each item, as `lane_instances_disagree` demands when it
// is applied.
TimelineEditOutcome timeline_write(Clip& clip, Timeline& timeline, Edit::RemoveLane edit)
{
    auto [index, record] = take_checked_lane(timeline, edit.lane);
    // The item map's order is not defined: listed by id, one document always gives one inverse.
    std::vector<cd::InstanceId> placed;
    placed.reserve(record.items.size());
    for (const auto& [instance, start] : record.items)
        placed.push_back(instance);
    std::sort(placed.begin(), placed.end());
    std::vector<std::pair<cd::InstanceId, cd::clip::ClipInstance>> instances;
    instances.reserve(placed.size());
    // Each record moves from the clip into the inverse, so no instance stays behind without a
    // place.
    for (const cd::InstanceId& instance : placed)
        instances.emplace_back(instance, remove_child_instance(clip, instance));
    return timeline_applied(Change::RemoveLane{edit.lane, index},
                            Edit::InsertLane{edit.lane, index, std::move(record), std::move(instances)});
}

TimelineEditOutcome timeline_write(Clip&, Timeline& timeline, Edit::MoveLane edit)
{
    const auto& order = timeline.lane_order();
    auto held = std::find(order.begin(), order.end(), edit.lane);
    base::check(held != order.end(), messages::lane_checked);
    const auto before = static_cast<std::size_t>(held - order.begin());
    // Decided before the lane is taken out, so an edit that changes nothing leaves the timeline
    // alone.
    if (before == edit.index)
        return TimelineEditOutcome::unchanged();
    // With lanes A, B, C, moving A to 2 takes it from 0, leaves B, C and puts it back as B, C, A.
    // The inverse then moves A to 0.
    auto [index, record] = take_checked_lane(timeline, edit.lane);
    put_lane_back(timeline, edit.index, edit.lane, std::move(record));
    return timeline_applied(Change::MoveLane{edit.lane, edit.index}, Edit::MoveLane{edit.lane, index});
}

TimelineEditOutcome timeline_write(Clip&, Timeline& timeline, Edit::RenameLane edit)
{
    auto held = timeline.lanes().find(edit.lane);
    base::check(held != timeline.lanes().end(), messages::lane_checked);
    if (held->second.name == edit.name)
        return TimelineEditOutcome::unchanged();
    auto [index, record] = take_checked_lane(timeline, edit.lane);
    // Swaps in the new name and keeps the old one for the inverse. `edit.name` is copied here
    // because the change record takes it afterwards.
    std::optional<std::string> before = std::exchange(record.name, edit.name);
    // The same index that the removal answered, so a rename never alters the lane order.
    put_lane_back(timeline, index, edit.lane, std::move(record));
    return timeline_applied(Change::RenameLane{edit.lane, std::move(edit.name)},
                            Edit::RenameLane{edit.lane, std::move(before)});
}

// `apply_timeline_edit` handles this kind before it gets to the writes, so only a direct call of
// `apply_checked_timeline_edit` with a body length arrives here, and it stops. The overload must
// exist for `std::visit` to compile.
TimelineEditOutcome timeline_write(Clip&, Timeline&, Edit::SetBodyLength)
{
    base::fatal_stop(messages::timeline_body_length_unreachable);
}

TimelineEditOutcome timeline_write(Clip& clip, Timeline& timeline, Edit::PlaceItem edit)
{
    // The item is placed before its record is stored. A failure stops and is not refused, because
    // the check has already found the lane present and the instance id unused.
    auto placed = timeline.place_item(edit.lane, edit.instance, edit.start);
    if (!placed.ok())
        base::fatal_stopf("%s: %s", messages::new_instance_unplaced.data(),
                          cd::debug_text(placed.error()).c_str());
    clip.instances.insert_or_assign(edit.instance, std::move(edit.record));
    // The record was moved into the clip, so the change gets a clone of what is stored there.
    return timeline_applied(
        Change::PlaceItem{edit.instance, edit.lane, edit.start, clone_child_instance(clip, edit.instance)},
        Edit::RemoveItem{edit.instance});
}

TimelineEditOutcome timeline_write(Clip& clip, Timeline& timeline, Edit::RemoveItem edit)
{
    auto removed = timeline.remove_item(edit.instance);
    base::check(removed.has_value(), messages::item_checked);
    // Building the inverse is also a write: `remove_child_instance` takes the record out of the
    // clip here, after the item has left its lane.
    return timeline_applied(Change::RemoveItem{edit.instance},
                            Edit::PlaceItem{edit.instance, removed->lane, removed->position,
                                            remove_child_instance(clip, edit.instance)});
}

// The clip is not needed: the instance keeps its record and only its place in the timeline
// changes.
TimelineEditOutcome timeline_write(Clip&, Timeline& timeline, Edit::MoveItem edit)
{
    auto before = timeline.lane_mut(edit.instance);
    base::check(before.has_value(), messages::item_checked);
    // Both parts must match: a new start on the same lane is still a move.
    if (before->lane == edit.lane && before->position == edit.start)
        return TimelineEditOutcome::unchanged();
    (void)timeline.remove_item(edit.instance);
    // The item has just been taken off its old place and the target lane was checked, so a failure
    // here is a broken invariant. By now the item is off the timeline, too late for a refusal that
    // leaves the clip untouched.
    base::check(timeline.place_item(edit.lane, edit.instance, edit.start).ok(),
                messages::unplaced_instance_places);
    return timeline_applied(Change::MoveItem{edit.instance, edit.lane, edit.start},
                            Edit::MoveItem{edit.instance, before->lane, before->position});
}

TimelineEditOutcome set_timeline_body_length(Timeline& timeline, Edit::SetBodyLength edit)
{
    // The setter judges and writes in one call, answering the earlier length or an error. That is
    // why this kind has no separate check and is refused from here.
    auto before = timeline.set_body_length(edit.length);
    if (!before.ok())
    {
        EditError refusal(K::negative_body_length, before.error());
        return TimelineEditOutcome::refused(Edit{edit}, std::move(refusal));
    }
    // The setter has already run, but with a length equal to the one held, so there is nothing to
    // record.
    if (*before == edit.length)
        return TimelineEditOutcome::unchanged();
    return timeline_applied(Change::SetBodyLength{edit.length}, Edit::SetBodyLength{*before});
}

} // namespace

TimelineEditOutcome apply_timeline_edit(Clip& clip, TimelineEdit edit)
{
    Timeline& timeline = timeline_of(clip);
    // Has to come before the other two steps: the check would let any length through and the write
    // would stop on it.
    if (const auto* body = std::get_if<Edit::SetBodyLength>(&edit.value))
        return set_timeline_body_length(timeline, *body);
    if (std::optional<EditError> refusal = timeline_edit_refusal(clip, edit))
        return TimelineEditOutcome::refused(std::move(edit), std::move(*refusal));
    return apply_checked_timeline_edit(clip, std::move(edit));
}

// The kind held by the edit selects the `timeline_check` overload. A new kind needs an overload
// there and in `timeline_write`, or the visits do not compile.
std::optional<EditError> timeline_edit_refusal(const Clip& clip, const TimelineEdit& edit)
{
    const Timeline& timeline = timeline_of(clip);
    return std::visit([&](const auto& kind) { return timeline_check(clip, timeline, kind); }, edit.value);
}

// The clip must be as it was when `timeline_edit_refusal` answered none. Another edit in between
// could remove a lane or take an id that this one relies on.
TimelineEditOutcome apply_checked_timeline_edit(Clip& clip, TimelineEdit edit)
{
    Timeline& timeline = timeline_of(clip);
    // The edit is this function's own copy, so the visited kind can be moved out, and its records
    // and names go on without another copy.
    return std::visit([&](auto& kind) { return timeline_write(clip, timeline, std::move(kind)); },
                      edit.value);
}

} // namespace backend::workspace::project::document
