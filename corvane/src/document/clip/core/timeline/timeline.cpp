// The timeline's edits, its placed-instance order and the lane views.

#include "corvane/src/document/clip/core/timeline/timeline.h"

#include "base/src/stop.h"

#include <algorithm>

namespace corvane::document::clip::core::timeline
{

namespace
{

// Keeps several indexes of the same placements in step. Each lane's items hold the positions,
// `placements_` leads from an instance to its one lane, and `placed_order_` holds position and
// instance pairs across all lanes; `lane_order_` gives the lanes' order beside their storage in
// `lanes_`. Every edit of lanes or items has to update all the indexes it touches, and look-ups
// check that they agree. An instance is on at most one lane at a time.
constexpr std::string_view no_entry = "no entry found for key";

} // namespace

// A lane doesn't store its own id, so the caller passes the key it is stored under.
LaneView Lane::to_view(LaneId id) const
{
    LaneView view{{}, name, id};
    view.items.reserve(items.size());
    for (const auto& [instance, position] : items)
        view.items.emplace_back(instance, position.to_beats());
    return view;
}

base::Result<Timeline, NegativeBodyLength> Timeline::create(Beats body_length)
{
    if (body_length.ticks < 0)
        return base::fail(NegativeBodyLength{body_length});
    return Timeline(body_length);
}

base::Result<Beats, NegativeBodyLength> Timeline::set_body_length(Beats length)
{
    if (length.ticks < 0)
        return base::fail(NegativeBodyLength{length});
    return std::exchange(body_length_, length);
}

void Timeline::insert_lane(std::size_t index, LaneId id, Lane lane)
{
    // An index equal to the number of lanes is allowed and appends.
    base::check(index <= lane_order_.size(), "a lane index is within the lanes");
    if (lanes_.contains(id))
        base::fatal_stop("the timeline already has lane " + id.to_string());
    for (const auto& [instance, position] : lane.items)
    {
        // A failed emplace means the instance is on another lane already. Earlier items of this
        // lane are indexed by then, so this is a stop rather than a refusal the caller could
        // recover from.
        if (!placements_.emplace(instance, id).second)
            base::fatal_stop("an instance of lane " + id.to_string() + " is already placed");
        placed_order_.insert({position, instance});
    }
    // The lane is moved only now, because the loop above still reads its items.
    lanes_.emplace(id, std::move(lane));
    lane_order_.insert(lane_order_.begin() + static_cast<std::ptrdiff_t>(index), id);
}

std::optional<std::pair<std::size_t, Lane>> Timeline::remove_lane(LaneId id)
{
    auto ordered = std::find(lane_order_.begin(), lane_order_.end(), id);
    if (ordered == lane_order_.end())
        return std::nullopt;
    // Taken before the erase invalidates the iterator. Returned with the lane, it lets insert_lane
    // put the lane back where it was.
    std::size_t index = static_cast<std::size_t>(ordered - lane_order_.begin());
    lane_order_.erase(ordered);
    auto found = lanes_.find(id);
    base::check(found != lanes_.end(), "an ordered lane is stored");
    Lane lane = std::move(found->second);
    lanes_.erase(found);
    for (const auto& [instance, position] : lane.items)
    {
        placements_.erase(instance);
        // The entry is found by position and instance together, so the position has to be the one
        // it was indexed with.
        placed_order_.erase({position, instance});
    }
    return std::pair{index, std::move(lane)};
}

// Goes from the instance to its lane, then to its position among the lane's items. An instance
// that isn't placed gives none, but one that is indexed and absent from its lane fails a check.
std::optional<LanePosition> Timeline::lane_mut(InstanceId instance) const
{
    auto placed = placements_.find(instance);
    if (placed == placements_.end())
        return std::nullopt;
    auto lane = lanes_.find(placed->second);
    base::check(lane != lanes_.end(), no_entry);
    auto item = lane->second.items.find(instance);
    base::check(item != lane->second.items.end(), no_entry);
    return LanePosition{placed->second, item->second};
}

base::Result<std::optional<Beats>, AlreadyPlaced> Timeline::place_item(LaneId lane, InstanceId instance,
                                                                       Beats position)
{
    // Moving within the same lane passes; an instance on another lane has to be removed from there
    // first. This test precedes the lane look-up, so such an instance is refused even when the
    // target lane doesn't exist.
    if (auto placed = placements_.find(instance); placed != placements_.end() && placed->second != lane)
        return base::fail(AlreadyPlaced{instance, placed->second});
    auto found = lanes_.find(lane);
    if (found == lanes_.end())
        base::fatal_stop("the timeline has no lane " + lane.to_string());
    std::optional<Beats> former;
    auto [item, inserted] = found->second.items.try_emplace(instance, position);
    if (!inserted)
    {
        former = item->second;
        // The old pair has to go while the old position is still known. Moving an item from beat 2
        // to beat 5 erases the pair for 2, stores 5, adds the pair for 5 below and returns 2;
        // without the erase the instance would be listed twice.
        placed_order_.erase({item->second, instance});
        item->second = position;
    }
    placements_[instance] = lane;
    placed_order_.insert({position, instance});
    return former;
}

std::optional<LanePosition> Timeline::remove_item(InstanceId instance)
{
    auto placed = placements_.find(instance);
    if (placed == placements_.end())
        return std::nullopt;
    // Copied because erasing the placement destroys the value it is read from; the position below
    // is kept for the same reason.
    LaneId lane_id = placed->second;
    placements_.erase(placed);
    auto lane = lanes_.find(lane_id);
    base::check(lane != lanes_.end(), "a placed instance is on its lane");
    auto item = lane->second.items.find(instance);
    base::check(item != lane->second.items.end(), "a placed instance is on its lane");
    Beats position = item->second;
    lane->second.items.erase(item);
    placed_order_.erase({position, instance});
    return LanePosition{lane_id, position};
}

std::vector<InstanceId> Timeline::placed_instances() const
{
    std::vector<InstanceId> instances;
    instances.reserve(placed_order_.size());
    // The set is already ordered, so no sort is needed here.
    for (const PlacedItem& item : placed_order_)
        instances.push_back(item.instance);
    return instances;
}

TimelineView Timeline::collect_lanes() const
{
    TimelineView view;
    view.lanes.reserve(lane_order_.size());
    // Walks the order list rather than the lane map, so the views come out in the lanes' own
    // order.
    for (LaneId id : lane_order_)
    {
        auto lane = lanes_.find(id);
        base::check(lane != lanes_.end(), no_entry);
        view.lanes.push_back(lane->second.to_view(id));
    }
    view.body_length = body_length_.to_beats();
    return view;
}

} // namespace corvane::document::clip::core::timeline
