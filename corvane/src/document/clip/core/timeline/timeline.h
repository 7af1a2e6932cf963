#pragma once
// The timeline core's record: lanes in display order, each placing child instances at start positions in
// beats, an index of every placed item by position, and the body length. Owned by its clip; control thread
// only.

#include "base/src/result.h"
#include "corvane/src/document/already_placed.h"
#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/src/document/uuid_id.h"

#include <compare>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::document::clip::core::timeline
{

// What the views take of a lane: its items with their starts in beats, its name and its id.
struct LaneView
{
    std::vector<std::pair<InstanceId, double>> items;
    std::optional<std::string> name;
    LaneId id;

    friend bool operator==(const LaneView&, const LaneView&) = default;
};

// The lanes in display order and the body length in beats.
struct TimelineView
{
    std::vector<LaneView> lanes;
    double body_length = 0.0;

    friend bool operator==(const TimelineView&, const TimelineView&) = default;
};

struct Lane
{
    std::optional<std::string> name;
    std::unordered_map<InstanceId, Beats> items;

    // Items in the lane's map order, which is not defined.
    LaneView to_view(LaneId id) const;

    friend bool operator==(const Lane&, const Lane&) = default;
};

// One placed item in the position index.
struct PlacedItem
{
    Beats position;
    InstanceId instance;

    // By position, then by the identifier's bytes.
    friend constexpr auto operator<=>(const PlacedItem&, const PlacedItem&) = default;
};

// A lane and an item's start position on it.
struct LanePosition
{
    LaneId lane;
    Beats position;

    friend bool operator==(const LanePosition&, const LanePosition&) = default;
};

// Invariants kept by every operation: `lane_order` and `lanes` hold the same lanes, each once; an instance is
// an item of at most one lane and `placements` maps exactly the items to their lanes; `placed_order` holds
// one entry per item at its current position; the body length is never negative.
class Timeline
{
public:
    // A timeline without lanes; a negative body length is refused.
    static base::Result<Timeline, NegativeBodyLength> create(Beats body_length);

    // The former body length; a negative one is refused and nothing changes.
    base::Result<Beats, NegativeBodyLength> set_body_length(Beats length);

    // Callers keep the preconditions (a new lane id, its items not placed elsewhere, an index within the
    // lanes); a broken one stops the program.
    void insert_lane(std::size_t index, LaneId id, Lane lane);
    // The lane's former index and the lane; none when absent.
    std::optional<std::pair<std::size_t, Lane>> remove_lane(LaneId id);
    // The lane and start position of a placed instance; none when it is not placed.
    std::optional<LanePosition> lane_mut(InstanceId instance) const;
    // Places or moves the instance on the lane: its former position there, or none when it was not on it. An
    // instance on another lane is refused and nothing changes.
    base::Result<std::optional<Beats>, AlreadyPlaced> place_item(LaneId lane, InstanceId instance,
                                                                 Beats position);
    // The lane and former position; none when the instance is not placed.
    std::optional<LanePosition> remove_item(InstanceId instance);

    // The placed instances by ascending start, then ascending identifier.
    std::vector<InstanceId> placed_instances() const;
    TimelineView collect_lanes() const;

    const std::vector<LaneId>& lane_order() const noexcept { return lane_order_; }
    const std::unordered_map<LaneId, Lane>& lanes() const noexcept { return lanes_; }
    const std::unordered_map<InstanceId, LaneId>& placements() const noexcept { return placements_; }
    const std::set<PlacedItem>& placed_order() const noexcept { return placed_order_; }
    Beats body_length() const noexcept { return body_length_; }

    friend bool operator==(const Timeline&, const Timeline&) = default;

private:
    friend struct TimelineTestAccess; // tests break invariants through it to reach the stops

    explicit Timeline(Beats body_length) : body_length_(body_length) {}

    std::vector<LaneId> lane_order_;
    std::unordered_map<LaneId, Lane> lanes_;
    std::unordered_map<InstanceId, LaneId> placements_;
    std::set<PlacedItem> placed_order_;
    Beats body_length_;
};

} // namespace corvane::document::clip::core::timeline
