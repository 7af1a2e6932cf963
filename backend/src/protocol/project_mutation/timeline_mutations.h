/*
 * Carries ten edits from JSON to the planner as plain structs, each paired with a json_record
 * overload that ties its members to the message's keys. ProjectMutation holds the structs as
 * alternatives 44 to 53: its action tag picks one, and the rest of the object is read through that
 * struct's table. The std::type_identity argument alone selects the overload, and
 * argument-dependent lookup finds it through the struct's namespace, so each overload stays beside
 * its struct.
 */
#pragma once
// The edits of a timeline clip's lanes, items and body length, each a record read from a mutation's body.
// Positions and lengths in beats take any number; the planner decides which it accepts. Any thread; tables
// are constants.

#include "backend/src/protocol/request/ids.h"
#include "base/src/json/record.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace backend::protocol::project_mutation
{

struct TimelineInsertLane
{
    corvane::document::ClipId timeline;
    // The new lane's id arrives with the message, so a later edit in the same transaction can
    // already name the lane.
    corvane::document::LaneId lane;
    // Unsigned, so a negative position cannot be held; an index past the last lane still can,
    // since the lane count is not known here.
    std::uint32_t index = 0;
    friend bool operator==(const TimelineInsertLane&, const TimelineInsertLane&) = default;
};

struct TimelineRemoveLane
{
    corvane::document::ClipId timeline;
    corvane::document::LaneId lane;
    friend bool operator==(const TimelineRemoveLane&, const TimelineRemoveLane&) = default;
};

struct TimelineMoveLane
{
    corvane::document::ClipId timeline;
    corvane::document::LaneId lane;
    std::uint32_t index = 0;
    friend bool operator==(const TimelineMoveLane&, const TimelineMoveLane&) = default;
};

// No name leaves the lane unnamed.
struct TimelineRenameLane
{
    corvane::document::ClipId timeline;
    corvane::document::LaneId lane;
    // The optional keeps an empty string apart from no name at all.
    std::optional<std::string> name;
    friend bool operator==(const TimelineRenameLane&, const TimelineRenameLane&) = default;
};

// The lane takes the clip's name as it is when the edit is planned.
struct TimelineNameLaneAfter
{
    corvane::document::ClipId timeline;
    corvane::document::LaneId lane;
    // Has the same type as `timeline`, so swapping the two still compiles: `timeline` holds the
    // lane, `clip` lends its name.
    corvane::document::ClipId clip;
    friend bool operator==(const TimelineNameLaneAfter&, const TimelineNameLaneAfter&) = default;
};

struct TimelineSetBodyLength
{
    corvane::document::ClipId timeline;
    // A length here, while the item edits below use the same member name and key for a position.
    double beats = 0.0;
    // Compares beats exactly, without tolerance: 0.1 + 0.2 and 0.3 make two unequal edits.
    friend bool operator==(const TimelineSetBodyLength&, const TimelineSetBodyLength&) = default;
};

// Two clip ids and an instance id: `clip` is what gets placed, `instance` identifies this one
// placement. A clip placed twice thus has two instances, which the edits below address separately.
struct TimelinePlaceClip
{
    corvane::document::ClipId timeline;
    corvane::document::ClipId clip;
    corvane::document::InstanceId instance;
    corvane::document::LaneId lane;
    double beats = 0.0;
    friend bool operator==(const TimelinePlaceClip&, const TimelinePlaceClip&) = default;
};

// Names the placement and not its clip, so other instances of the same clip are not addressed.
struct TimelineRemoveItem
{
    corvane::document::ClipId timeline;
    corvane::document::InstanceId instance;
    friend bool operator==(const TimelineRemoveItem&, const TimelineRemoveItem&) = default;
};

struct TimelineMoveItem
{
    corvane::document::ClipId timeline;
    corvane::document::InstanceId instance;
    // Not optional, so a shift in time alone still carries a lane.
    corvane::document::LaneId lane;
    double beats = 0.0;
    friend bool operator==(const TimelineMoveItem&, const TimelineMoveItem&) = default;
};

struct TimelineCopyItem
{
    corvane::document::ClipId timeline;
    corvane::document::InstanceId instance;
    // The id for the duplicate, while `instance` is the item copied from; both have one type, so
    // keep their order when initializing by position.
    corvane::document::InstanceId copy;
    corvane::document::LaneId lane;
    double beats = 0.0;
    friend bool operator==(const TimelineCopyItem&, const TimelineCopyItem&) = default;
};

constexpr auto json_record(std::type_identity<TimelineInsertLane>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineInsertLane;
    // RequestId, as the second template argument, is the codec for the id members; `index` names
    // none and is read by its own type's.
    return base::json::record<R>("TimelineInsertLane", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::lane, RequestId>("lane"), field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<TimelineRemoveLane>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineRemoveLane;
    return base::json::record<R>("TimelineRemoveLane", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::lane, RequestId>("lane"));
}

constexpr auto json_record(std::type_identity<TimelineMoveLane>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineMoveLane;
    return base::json::record<R>("TimelineMoveLane", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::lane, RequestId>("lane"), field<&R::index>("index"));
}

constexpr auto json_record(std::type_identity<TimelineRenameLane>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineRenameLane;
    // `name` goes through the codec of std::optional<std::string>, the one optional member among
    // these records.
    return base::json::record<R>("TimelineRenameLane", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::lane, RequestId>("lane"), field<&R::name>("name"));
}

constexpr auto json_record(std::type_identity<TimelineNameLaneAfter>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineNameLaneAfter;
    return base::json::record<R>("TimelineNameLaneAfter", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::lane, RequestId>("lane"), field<&R::clip, RequestId>("clip"));
}

constexpr auto json_record(std::type_identity<TimelineSetBodyLength>)
{
    using base::json::field;
    using R = TimelineSetBodyLength;
    return base::json::record<R>("TimelineSetBodyLength", field<&R::timeline, request::RequestId>("timeline"),
                                 field<&R::beats>("beats"));
}

constexpr auto json_record(std::type_identity<TimelinePlaceClip>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelinePlaceClip;
    // The key strings are what the front end sends, so renaming a member leaves the protocol
    // alone, while changing a string breaks it.
    return base::json::record<R>("TimelinePlaceClip", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::clip, RequestId>("clip"),
                                 field<&R::instance, RequestId>("instance"),
                                 field<&R::lane, RequestId>("lane"), field<&R::beats>("beats"));
}

constexpr auto json_record(std::type_identity<TimelineRemoveItem>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineRemoveItem;
    return base::json::record<R>("TimelineRemoveItem", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::instance, RequestId>("instance"));
}

constexpr auto json_record(std::type_identity<TimelineMoveItem>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineMoveItem;
    return base::json::record<R>("TimelineMoveItem", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::instance, RequestId>("instance"),
                                 field<&R::lane, RequestId>("lane"), field<&R::beats>("beats"));
}

constexpr auto json_record(std::type_identity<TimelineCopyItem>)
{
    using base::json::field;
    using request::RequestId;
    using R = TimelineCopyItem;
    // Each key is bound to its member by pointer, so `instance` and `copy` cannot be mixed up by
    // reordering the struct.
    return base::json::record<R>("TimelineCopyItem", field<&R::timeline, RequestId>("timeline"),
                                 field<&R::instance, RequestId>("instance"),
                                 field<&R::copy, RequestId>("copy"), field<&R::lane, RequestId>("lane"),
                                 field<&R::beats>("beats"));
}

} // namespace backend::protocol::project_mutation
