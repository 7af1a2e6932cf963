#pragma once
// The edits of a timeline clip's lanes, items and body length, the record of what an applied one changed, and
// the applier. Lanes and items change together with the instance records of the children placed on them, so
// an inverse carries those records back. Plain values; state thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct TimelineEdit
{
    // The planner inserts an empty lane; the lane's items and their instances come only with the inverse of a
    // removal.
    struct InsertLane
    {
        cd::LaneId lane;
        // A position in the lane order, at most the number of lanes.
        std::size_t index = 0;
        cd::clip::core::timeline::Lane record;
        // The records of the instances the lane's items place.
        std::vector<std::pair<cd::InstanceId, cd::clip::ClipInstance>> instances;
        friend bool operator==(const InsertLane&, const InsertLane&) = default;
    };
    // Removes the instances of the lane's items with it.
    struct RemoveLane
    {
        cd::LaneId lane;
        friend bool operator==(const RemoveLane&, const RemoveLane&) = default;
    };
    struct MoveLane
    {
        cd::LaneId lane;
        // Below the number of lanes.
        std::size_t index = 0;
        friend bool operator==(const MoveLane&, const MoveLane&) = default;
    };
    struct RenameLane
    {
        cd::LaneId lane;
        std::optional<std::string> name;
        friend bool operator==(const RenameLane&, const RenameLane&) = default;
    };
    struct SetBodyLength
    {
        cd::clip::core::timeline::Beats length;
        friend bool operator==(const SetBodyLength&, const SetBodyLength&) = default;
    };
    // Adds a new instance of the clip and places it.
    struct PlaceItem
    {
        cd::InstanceId instance;
        cd::LaneId lane;
        cd::clip::core::timeline::Beats start;
        cd::clip::ClipInstance record;
        friend bool operator==(const PlaceItem&, const PlaceItem&) = default;
    };
    // Removes the item and its instance.
    struct RemoveItem
    {
        cd::InstanceId instance;
        friend bool operator==(const RemoveItem&, const RemoveItem&) = default;
    };
    // Moves a placed item; its instance record stays as it is.
    struct MoveItem
    {
        cd::InstanceId instance;
        cd::LaneId lane;
        cd::clip::core::timeline::Beats start;
        friend bool operator==(const MoveItem&, const MoveItem&) = default;
    };

    // In the order of the undo labels.
    using Value = std::variant<InsertLane, RemoveLane, MoveLane, RenameLane, SetBodyLength, PlaceItem,
                               RemoveItem, MoveItem>;

    Value value;

    friend bool operator==(const TimelineEdit&, const TimelineEdit&) = default;
};

// One kind per edit kind, each carrying the edit as it now stands in the document.
struct TimelineChange
{
    struct InsertLane
    {
        TimelineEdit::InsertLane edit;
        friend bool operator==(const InsertLane&, const InsertLane&) = default;
    };
    struct RemoveLane
    {
        cd::LaneId lane;
        // Where the lane stood in the lane order.
        std::size_t index = 0;
        friend bool operator==(const RemoveLane&, const RemoveLane&) = default;
    };
    struct MoveLane
    {
        cd::LaneId lane;
        std::size_t index = 0;
        friend bool operator==(const MoveLane&, const MoveLane&) = default;
    };
    struct RenameLane
    {
        cd::LaneId lane;
        std::optional<std::string> name;
        friend bool operator==(const RenameLane&, const RenameLane&) = default;
    };
    struct SetBodyLength
    {
        cd::clip::core::timeline::Beats length;
        friend bool operator==(const SetBodyLength&, const SetBodyLength&) = default;
    };
    struct PlaceItem
    {
        cd::InstanceId instance;
        cd::LaneId lane;
        cd::clip::core::timeline::Beats start;
        // As the clip now stores it.
        cd::clip::ClipInstance record;
        friend bool operator==(const PlaceItem&, const PlaceItem&) = default;
    };
    struct RemoveItem
    {
        cd::InstanceId instance;
        friend bool operator==(const RemoveItem&, const RemoveItem&) = default;
    };
    struct MoveItem
    {
        cd::InstanceId instance;
        cd::LaneId lane;
        cd::clip::core::timeline::Beats start;
        friend bool operator==(const MoveItem&, const MoveItem&) = default;
    };

    using Value = std::variant<InsertLane, RemoveLane, MoveLane, RenameLane, SetBodyLength, PlaceItem,
                               RemoveItem, MoveItem>;

    Value value;

    friend bool operator==(const TimelineChange&, const TimelineChange&) = default;
};

using TimelineEditOutcome = PartOutcome<TimelineEdit, TimelineChange>;

// Applies the edit to the clip's timeline in three stages: a body length alone, then the checks of the other
// kinds, then their writes, so that a refusal has written nothing. A clip of another core kind stops.
TimelineEditOutcome apply_timeline_edit(cd::clip::Clip& clip, TimelineEdit edit);

// Why the edit cannot apply to the clip's timeline as it stands; none when it can. A body length passes here.
std::optional<EditError> timeline_edit_refusal(const cd::clip::Clip& clip, const TimelineEdit& edit);

// The writes of an edit that has passed `timeline_edit_refusal`; an edit that would not have passed breaks
// their preconditions and stops, as does a body length, which applies before the check.
TimelineEditOutcome apply_checked_timeline_edit(cd::clip::Clip& clip, TimelineEdit edit);

template <> struct PartEditTraits<TimelineEdit>
{
    static constexpr bool is_part = true;
    using Change = TimelineChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind =
        cd::clip::core::ClipCoreKind::timeline;
    static TimelineEditOutcome apply(cd::clip::Clip& clip, TimelineEdit edit)
    {
        return apply_timeline_edit(clip, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
