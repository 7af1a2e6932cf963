// The timeline arms of the planner.

#include "backend/src/planner/timeline_arms.h"

#include "backend/src/planner/checked_edit.h"
#include "backend/src/planner/conversions.h"
#include "backend/src/planner/lookups.h"
#include "backend/src/planner/references.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/src/document/whitespace.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace backend::planner
{

namespace edits = workspace::project::document;
namespace tl = cd::clip::core::timeline;
using edits::TimelineEdit;

namespace
{

// Turns timeline mutations into planned edits, or returns the error that refuses them. Arms that
// need a single edit convert their fields and hand it to this helper, which wraps it as a clip
// edit on the timeline's clip. Removals build a group that first drops the references to what goes
// away, while copying an item places the new instance first and connects it afterwards. The
// document is only read here, so an early return leaves nothing half done.
base::Result<PlannedEdit, MutationError> planned_timeline_edit(const PlanInputs& inputs,
                                                               const cd::ClipId& timeline, TimelineEdit edit)
{
    return planned_clip_edit(inputs.document, timeline, edits::ClipEdit{std::move(edit)});
}

} // namespace

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineInsertLane& mutation,
                                              const PlanInputs& inputs)
{
    // The new lane starts with a default record and no items.
    return planned_timeline_edit(inputs, mutation.timeline,
                                 {TimelineEdit::InsertLane{mutation.lane, mutation.index, tl::Lane{}, {}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineRemoveLane& mutation,
                                              const PlanInputs& inputs)
{
    auto clip = find_clip(inputs.document, mutation.timeline);
    if (!clip)
        return base::fail(std::move(clip).error());
    // The lanes are read directly below, so a clip of another kind has to be refused before that.
    const auto* timeline = std::get_if<tl::Timeline>(&(*clip)->core.value());
    if (timeline == nullptr)
        return base::fail(wrong_clip_kind(PlannerKindCheck::timeline));

    // Hash order would make the plan differ from run to run.
    std::vector<cd::InstanceId> items;
    // An unknown lane leaves `items` empty, so no reference edits are collected, and the removal
    // edit is still handed to planned_group.
    if (const auto lane = timeline->lanes().find(mutation.lane); lane != timeline->lanes().end())
    {
        // Only the instance ids matter for the references; the start positions are dropped.
        for (const auto& [instance, start] : lane->second.items)
            items.push_back(instance);
        std::ranges::sort(items);
    }
    // The reference edits come ahead of the lane's removal, while the instances they refer to
    // still exist. For a lane with items A and B, the group holds the edits of A, then those of B,
    // then RemoveLane.
    return planned_group(
        inputs.document, "Remove Lane",
        collect_reference_edits(**clip, mutation.timeline, std::span<const cd::InstanceId>{items}),
        mutation.timeline, {TimelineEdit{TimelineEdit::RemoveLane{mutation.lane}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineMoveLane& mutation, const PlanInputs& inputs)
{
    return planned_timeline_edit(inputs, mutation.timeline,
                                 {TimelineEdit::MoveLane{mutation.lane, mutation.index}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineRenameLane& mutation,
                                              const PlanInputs& inputs)
{
    // A name with nothing left after tidying becomes none, so the lane is left without a name of
    // its own.
    return planned_timeline_edit(
        inputs, mutation.timeline,
        {TimelineEdit::RenameLane{mutation.lane, cd::tidy_whitespace_opt(mutation.name)}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineNameLaneAfter& mutation,
                                              const PlanInputs& inputs)
{
    // The clip lending its name is looked up separately from the timeline that holds the lane; the
    // two ids are independent.
    auto named = find_clip(inputs.document, mutation.clip);
    if (!named)
        return base::fail(std::move(named).error());
    std::optional<std::string> name = cd::tidy_whitespace_opt((*named)->name);
    // A clip whose name tidies to nothing lends the default name of its kind, so this arm always
    // gives the lane a name.
    if (!name)
        name = default_clip_name(cd::clip::core::kind_of((*named)->core));
    return planned_timeline_edit(inputs, mutation.timeline,
                                 {TimelineEdit::RenameLane{mutation.lane, std::move(name)}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineSetBodyLength& mutation,
                                              const PlanInputs& inputs)
{
    // The beats arrive as a plain value and may fail to convert, in which case the error is
    // returned before any edit is built.
    auto length = beats_from_value(mutation.beats);
    if (!length)
        return base::fail(std::move(length).error());
    return planned_timeline_edit(inputs, mutation.timeline, {TimelineEdit::SetBodyLength{*length}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelinePlaceClip& mutation, const PlanInputs& inputs)
{
    auto start = beats_from_value(mutation.beats);
    if (!start)
        return base::fail(std::move(start).error());
    // The instance id comes from the mutation, not from the draws. The instance starts out with
    // only its clip set and the other two fields empty.
    return planned_timeline_edit(inputs, mutation.timeline,
                                 {TimelineEdit::PlaceItem{mutation.instance, mutation.lane, *start,
                                                          cd::clip::ClipInstance{mutation.clip, {}, {}}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineRemoveItem& mutation,
                                              const PlanInputs& inputs)
{
    // The clip is needed for its connections alone, so its kind is not tested here as it is for
    // removing a lane.
    auto clip = find_clip(inputs.document, mutation.timeline);
    if (!clip)
        return base::fail(std::move(clip).error());
    return planned_group(
        inputs.document, "Remove Item",
        collect_reference_edits(**clip, mutation.timeline,
                                ReferenceTarget{ReferenceTarget::Instance{mutation.instance}}),
        mutation.timeline, {TimelineEdit{TimelineEdit::RemoveItem{mutation.instance}}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineMoveItem& mutation, const PlanInputs& inputs)
{
    auto start = beats_from_value(mutation.beats);
    if (!start)
        return base::fail(std::move(start).error());
    // The instance keeps its id, so its connections stay valid and no reference edits are needed.
    return planned_timeline_edit(inputs, mutation.timeline,
                                 {TimelineEdit::MoveItem{mutation.instance, mutation.lane, *start}});
}

base::Result<PlannedEdit, MutationError> plan(const pm::TimelineCopyItem& mutation, const PlanInputs& inputs)
{
    auto start = beats_from_value(mutation.beats);
    if (!start)
        return base::fail(std::move(start).error());
    auto clip = find_clip(inputs.document, mutation.timeline);
    if (!clip)
        return base::fail(std::move(clip).error());
    // The instance is looked up in the clip's own records, because the copy takes over that record
    // below.
    const auto copied = (*clip)->instances.find(mutation.instance);
    if (copied == (*clip)->instances.end())
        return base::fail(MutationError{MutationError::UnknownInstance{mutation.instance}});

    // The placement is checked first: a refused copy must not collect connections for an instance that will
    // never exist.
    auto placement = checked_timeline_edit(
        inputs.document, mutation.timeline,
        TimelineEdit{TimelineEdit::PlaceItem{mutation.copy, mutation.lane, *start, copied->second}});
    if (!placement)
        return base::fail(std::move(placement).error());
    std::vector<edits::DocumentEdit> group;
    // The placement leads the group because the connection edits name the copy, which has to exist
    // by the time they are applied. This is the reverse of the removal arms.
    group.push_back(std::move(*placement));
    std::vector<edits::DocumentEdit> connections =
        copy_instance_connections(**clip, mutation.timeline, mutation.instance, mutation.copy);
    // An item without connections adds nothing here, and the group then holds the placement alone.
    group.insert(group.end(), std::make_move_iterator(connections.begin()),
                 std::make_move_iterator(connections.end()));
    // One group makes the placement and its connections a single undo step, so undoing cannot
    // leave a copy that is only partly connected.
    return PlannedEdit{PlannedEdit::Group{"Copy Item", std::move(group)}};
}

} // namespace backend::planner
