// The timeline arms on an arrangement whose first kick item has a base, two sources and a routed output:
// each plan with its edits in order and its label, applied and undone; then the refusals, which of them
// the planner makes and which it leaves to the check or the applier.

#include "backend/src/planner/timeline_arms.h"

#include "backend/src/workspace/project/document/undo_label.h"
#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace planner_timeline_arms_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using cd::InputPath;
using cd::Source;
using cd::clip::mixer::ChannelSource;
using cd::clip::modulation::ModulationMapping;
using core_edit_fixture::beats;
using edits::ClipEdit;
using edits::DocumentEdit;
using edits::TimelineEdit;
using Plan = base::Result<PlannedEdit, MutationError>;

// These ids fall into two groups. The fixture below puts wobble, energy, mix and empty_lane into
// the arrangement; new_lane, new_item and copy are named only by mutations and must not be in use
// before a plan is applied.
const cd::ModulatorId wobble = fixture_ids::id<cd::ModulatorId>(0x90);
const cd::ClipInputId energy = fixture_ids::id<cd::ClipInputId>(0x91);
const cd::ChannelId mix = fixture_ids::id<cd::ChannelId>(0x92);
const cd::LaneId new_lane = fixture_ids::id<cd::LaneId>(0x93);
const cd::InstanceId new_item = fixture_ids::id<cd::InstanceId>(0x94);
const cd::InstanceId copy = fixture_ids::id<cd::InstanceId>(0x95);
const cd::LaneId empty_lane = fixture_ids::id<cd::LaneId>(0x96);
// Left out of the document on purpose, like the missing item, so that lookups fail.
const cd::ClipId missing = fixture_ids::id<cd::ClipId>(0x7f);
const cd::InstanceId missing_item = fixture_ids::id<cd::InstanceId>(0x7e);

// The input id belongs to the kick clip and is the same for each of its instances, so kick_a and
// its copy differ only in the item.
InputPath level_of(cd::InstanceId item)
{
    return InputPath{InputPath::InstanceInput{item, fixture_ids::kick_level}};
}

ChannelSource kick_output(cd::InstanceId item)
{
    return ChannelSource{
        ChannelSource::InstanceOutput{item, cd::OutputId::checked(fixture_ids::kick_out.to_string())}};
}

ModulationMapping depth(float value)
{
    return ModulationMapping{ModulationMapping::Number{value}};
}

using planning_fixture::group;
using planning_fixture::label_of;
using planning_fixture::list;
using planning_fixture::on;
using planning_fixture::one;

// Wraps a timeline edit for the one clip that the expected plans here change.
DocumentEdit on_arrangement(TimelineEdit::Value edit)
{
    return on(core_ids::arrangement, TimelineEdit{std::move(edit)});
}

// The planning document with the arrangement's kick_a wired: its level based on the LFO "Wobble" and driven
// by the input "Energy" then by Wobble, and its output routed into the arrangement's channel "Mix", as is
// kick_b's; and an empty lane after the others.
cd::Document arranged_document()
{
    // Starts from the shared document and changes the arrangement directly, so none of this wiring
    // appears in a plan or an undo step.
    cd::Document document = planning_fixture::planning_document();
    cd::clip::Clip& arrangement = *document.clip(core_ids::arrangement);
    arrangement.modulators.insert_modulator_at(wobble, corvane_test::lfo(2.0f, true, "Wobble"), 0);
    arrangement.insert_input_at(energy, corvane_test::decimal_input(0.5f, 0.0f, 1.0f), 0);
    arrangement.mixer.push_channel(
        mix, cd::clip::mixer::MixerChannel{
                 {}, "Mix", cd::data_type::ChannelType::audio(cd::data_type::ChannelLayout::stereo)});
    arrangement.connections.outputs.insert_or_assign(kick_output(core_ids::kick_a), mix);
    // The second route makes removing the drums lane cover two items, one with many references and
    // one with a single one.
    arrangement.connections.outputs.insert_or_assign(kick_output(core_ids::kick_b), mix);
    // The order of the pairs is the order of the sources: Energy with depth 0.25 first, then
    // Wobble with 0.5.
    for (auto [source, amount] : {std::pair{Source::input(energy), 0.25f}, {Source::modulator(wobble), 0.5f}})
    {
        // Read again on each pass, so the second source lands after the first: index 0 for Energy,
        // then 1 for Wobble.
        const std::size_t end = arrangement.modulation_sources(level_of(core_ids::kick_a)).size();
        EXPECT_FALSE(
            arrangement.connect_modulation_source(level_of(core_ids::kick_a), end, {source, depth(amount)})
                .has_value());
    }
    // Wobble is already a source of the same input. As a base it is stored apart, so dropping
    // kick_a's references takes a disconnect and a clearing.
    arrangement.set_modulation_base(level_of(core_ids::kick_a), Source::modulator(wobble));
    // The get throws if the clip's core is not a timeline. Index 2 places the lane behind the two
    // that are there, and it stays without items, so it can serve both as a lane without
    // references and as a free destination.
    std::get<cd::clip::core::timeline::Timeline>(arrangement.core.value())
        .insert_lane(2, empty_lane, cd::clip::core::timeline::Lane{});
    return document;
}

// The scripted draws are empty, so a plan that draws an id or a seed fails the test. The mutations
// here carry the new ids themselves.
planning_fixture::PlanningInputs arranged()
{
    return {arranged_document(),
            backend::settings::Settings{},
            std::nullopt,
            {},
            planning_fixture::ScriptedDraws{}};
}

// The edits that drop kick_a's connections, in the collectors' order.
std::vector<DocumentEdit> kick_a_references()
{
    // Four edits: two sources in their connection order, the base, then the route. Both the lane
    // removal and the item removal start with this list.
    return list(on(core_ids::arrangement,
                   ClipEdit::DisconnectSource{level_of(core_ids::kick_a), Source::input(energy)}),
                on(core_ids::arrangement,
                   ClipEdit::DisconnectSource{level_of(core_ids::kick_a), Source::modulator(wobble)}),
                on(core_ids::arrangement, ClipEdit::ClearInputBase{level_of(core_ids::kick_a)}),
                on(core_ids::arrangement, ClipEdit::DisconnectChannel{kick_output(core_ids::kick_a), mix}));
}

// Takes the list by value and appends in argument order, so the removal given last also runs last.
template <class... Edits> std::vector<DocumentEdit> then(std::vector<DocumentEdit> first, Edits... more)
{
    (first.push_back(std::move(more)), ...);
    return first;
}

// A row holds functions in place of finished values, because the plan can only be made once the
// row's own document exists.
struct Case
{
    const char* name;
    std::function<Plan(const backend::planner::PlanInputs&)> plan;
    // Built on demand, since plans hold edits that can be moved but not copied, and an array
    // initialised from a list of rows has to be able to take them.
    std::function<PlannedEdit()> expected;
    std::string label;
};

// Hides the mutation's type behind one signature, so that rows with different mutations fit in one
// array. The matching plan overload is still chosen at compile time, and the mutation is copied
// into the function.
template <class Mutation> std::function<Plan(const backend::planner::PlanInputs&)> planning(Mutation mutation)
{
    return [mutation](const backend::planner::PlanInputs& inputs)
    { return backend::planner::plan(mutation, inputs); };
}

// Each row checks the exact plan first and its effect second. Mutations that leave references
// alone expect a single edit; removals and the copy expect a group, even when that group has one
// member.
TEST(TimelineArms, PlanEveryMutationAppliedAndUndone)
{
    const cd::ClipId arr = core_ids::arrangement;
    const Case cases[] = {
        {"insert lane: empty, without instances", planning(pm::TimelineInsertLane{arr, new_lane, 1}),
         [&] {
             // The two empty braces stand for the lane's content and its instances: a new lane
             // brings no items.
             return one(on_arrangement(TimelineEdit::InsertLane{new_lane, 1, {}, {}}));
         },
         "Insert Lane"},
        {"remove lane: each item's references in ascending id order, then the lane",
         planning(pm::TimelineRemoveLane{arr, core_ids::drums_lane}),
         [&]
         {
             // Six edits in all: the four of kick_a, the one route of kick_b, then the lane. The
             // lane has to come last, because the edits before it name items that leave with it.
             return group("Remove Lane",
                          then(kick_a_references(),
                               on(arr, ClipEdit::DisconnectChannel{kick_output(core_ids::kick_b), mix}),
                               on_arrangement(TimelineEdit::RemoveLane{core_ids::drums_lane})));
         },
         "Remove Lane"},
        {"remove lane without items: the removal alone", planning(pm::TimelineRemoveLane{arr, empty_lane}),
         [&] { return group("Remove Lane", list(on_arrangement(TimelineEdit::RemoveLane{empty_lane}))); },
         "Remove Lane"},
        {"move lane", planning(pm::TimelineMoveLane{arr, core_ids::keys_lane, 0}),
         [&] {
             return one(on_arrangement(TimelineEdit::MoveLane{core_ids::keys_lane, 0}));
         },
         "Move Lane"},
        {"rename lane: the name trimmed",
         planning(pm::TimelineRenameLane{arr, core_ids::keys_lane, " Keys\n"}),
         [&] {
             // The planner trims the name, so " Keys\n" reaches the edit as "Keys" and the stored
             // name has no outer whitespace.
             return one(on_arrangement(TimelineEdit::RenameLane{core_ids::keys_lane, "Keys"}));
         },
         "Rename Lane"},
        {"rename lane: whitespace leaves it unnamed",
         planning(pm::TimelineRenameLane{arr, core_ids::drums_lane, "  "}),
         [&] {
             // Two blanks trim to nothing, which becomes an absent name and not an empty string.
             return one(on_arrangement(TimelineEdit::RenameLane{core_ids::drums_lane, std::nullopt}));
         },
         "Rename Lane"},
        {"name lane after a named clip",
         planning(pm::TimelineNameLaneAfter{arr, core_ids::keys_lane, fixture_ids::layers}),
         [&] {
             // The clip's name is read while planning and written into an ordinary rename. The
             // edit keeps no link to the clip, so renaming the clip later does not change the
             // lane.
             return one(on_arrangement(TimelineEdit::RenameLane{core_ids::keys_lane, "Layers"}));
         },
         "Rename Lane"},
        {"set body length", planning(pm::TimelineSetBodyLength{arr, 32.5}),
         [&] { return one(on_arrangement(TimelineEdit::SetBodyLength{beats(32.5)})); }, "Set Body Length"},
        {"place clip: a new instance without values",
         planning(pm::TimelinePlaceClip{arr, fixture_ids::lead, new_item, core_ids::keys_lane, 0.25}),
         [&]
         {
             // The instance names its clip and has two empty value maps, so nothing is overridden
             // at first. The start of 0.25 is passed on as beats.
             return one(
                 on_arrangement(TimelineEdit::PlaceItem{new_item, core_ids::keys_lane, beats(0.25),
                                                        cd::clip::ClipInstance{fixture_ids::lead, {}, {}}}));
         },
         "Place Clip"},
        {"remove item: its references, then the item",
         planning(pm::TimelineRemoveItem{arr, core_ids::kick_a}),
         [&]
         {
             // The same four reference edits as for the lane, with the item's removal as the
             // fifth.
             return group("Remove Item", then(kick_a_references(),
                                              on_arrangement(TimelineEdit::RemoveItem{core_ids::kick_a})));
         },
         "Remove Item"},
        {"move item", planning(pm::TimelineMoveItem{arr, core_ids::lead_b, core_ids::drums_lane, 6.0}),
         [&] {
             // One edit changes both lane and start. The item keeps its id, so connections that
             // name it need no edits.
             return one(
                 on_arrangement(TimelineEdit::MoveItem{core_ids::lead_b, core_ids::drums_lane, beats(6)}));
         },
         "Move Item"},
        {"copy item: the placement with both value maps, then the base, the sources in order and the route",
         planning(pm::TimelineCopyItem{arr, core_ids::kick_a, copy, empty_lane, 3.0}),
         [&]
         {
             // The item is placed first because the other four edits name it. It carries kick_a's
             // values, 0.25 and 90; the depths 0.25 and 0.5 and the route into Mix then follow
             // from kick_a's connections. Only the instance id differs from the source.
             return group(
                 "Copy Item",
                 list(on_arrangement(TimelineEdit::PlaceItem{copy, empty_lane, beats(3),
                                                             core_edit_fixture::kick_instance(0.25f, 90.0f)}),
                      on(arr, ClipEdit::SetInputBase{level_of(copy), Source::modulator(wobble)}),
                      on(arr, ClipEdit::ConnectSource{level_of(copy), Source::input(energy), depth(0.25f),
                                                      std::nullopt}),
                      on(arr, ClipEdit::ConnectSource{level_of(copy), Source::modulator(wobble), depth(0.5f),
                                                      std::nullopt}),
                      on(arr, ClipEdit::ConnectChannel{kick_output(copy), mix})));
         },
         "Copy Item"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so one row's plan cannot affect the next.
        planning_fixture::PlanningInputs held = arranged();
        Plan plan = row.plan(held.inputs());
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        // Compared before the plan is moved into the last check of the loop.
        EXPECT_EQ(*plan, row.expected());
        // For a single edit the label is derived from the edit, while a group carries its own, so
        // this checks two different origins.
        EXPECT_EQ(label_of(*plan), row.label);
        planning_fixture::expect_applies_and_undoes(held.document, std::move(*plan));
    }
}

// The counterpart to the row with a named clip: without a name, the lane gets the name of the
// clip's kind, here "Stack".
TEST(TimelineArms, NameLaneAfterAnUnnamedClipUsesItsKindsName)
{
    planning_fixture::PlanningInputs held = arranged();
    // Changed in the row's own document before planning, because the planner reads the name from
    // there.
    held.document.clip(fixture_ids::layers)->name = std::nullopt;
    Plan plan = backend::planner::plan(
        pm::TimelineNameLaneAfter{core_ids::arrangement, core_ids::keys_lane, fixture_ids::layers},
        held.inputs());
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    EXPECT_EQ(*plan, one(on_arrangement(TimelineEdit::RenameLane{core_ids::keys_lane, "Stack"})));
}

// Looks at the resulting clip, where the table above looks at the edits: a copy must end up wired
// like its source.
TEST(TimelineArms, TheCopyHoldsTheCopiedInstancesValuesAndConnections)
{
    planning_fixture::PlanningInputs held = arranged();
    Plan plan = backend::planner::plan(
        pm::TimelineCopyItem{core_ids::arrangement, core_ids::kick_a, copy, core_ids::keys_lane, 8.0},
        held.inputs());
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    // Applied to the held document itself and not to a copy, so that the result can be read below.
    planning_fixture::AppliedPlan run = planning_fixture::apply_plan(held.document, std::move(*plan));
    ASSERT_FALSE(run.refusal.has_value()) << run.refusal->message();

    const cd::clip::Clip& arrangement = *held.document.clip(core_ids::arrangement);
    // Equality covers the clip and the values the instance holds. Connections are stored in the
    // arrangement, outside the instance, and need the checks that follow.
    EXPECT_EQ(arrangement.instances.at(copy), arrangement.instances.at(core_ids::kick_a));
    auto sources = [&](const InputPath& target)
    {
        // The sources come as a range that is copied into a vector, so that the two lists can be
        // compared by value, including order and depths.
        const auto held_sources = arrangement.modulation_sources(target);
        return std::vector(held_sources.begin(), held_sources.end());
    };
    EXPECT_EQ(sources(level_of(copy)), sources(level_of(core_ids::kick_a)));
    // Guards the comparison above, which two empty lists would also pass.
    EXPECT_EQ(sources(level_of(copy)).size(), 2u);
    EXPECT_EQ(arrangement.connections.outputs.at(kick_output(copy)), mix);
}

// The planner's own refusals come before the check's and the applier's.
TEST(TimelineArms, RefusalsComeFromThePlannerTheCheckOrTheApplier)
{
    using Kind = edits::EditErrorKind;
    // A refusal returned by the planning call itself. The whole error is compared, with its
    // detail, and no edit is applied.
    struct Refusal
    {
        const char* name;
        std::function<Plan(const backend::planner::PlanInputs&)> plan;
        MutationError planner;
    };
    // Builds the form an edit error takes when it comes back from planning, as opposed to the
    // errors such as UnknownClip that have a form of their own.
    auto refused = [](Kind kind, edits::EditError::Detail detail) {
        return MutationError{MutationError::Refused{edits::EditError{kind, std::move(detail)}}};
    };
    const cd::ClipId arr = core_ids::arrangement;
    const double infinity = std::numeric_limits<double>::infinity();
    // The rows tell two forms of error apart. Removing or copying has to read the clip to find
    // references, so a missing or unfit clip gives the planner's own error. Moving a lane needs no
    // such reading, and the same mistake comes back as an edit error. Values that are not finite
    // are refused as invalid; with both a bad start and an unknown item, the bad start is
    // reported.
    const Refusal planner_refusals[] = {
        {"remove lane of a missing clip", planning(pm::TimelineRemoveLane{missing, core_ids::drums_lane}),
         MutationError{MutationError::UnknownClip{missing}}},
        {"remove lane of a notes clip",
         planning(pm::TimelineRemoveLane{fixture_ids::lead, core_ids::drums_lane}),
         MutationError{MutationError::WrongClipKind{"timeline"}}},
        {"move lane of a notes clip by the check",
         planning(pm::TimelineMoveLane{fixture_ids::lead, core_ids::drums_lane, 0}),
         refused(Kind::wrong_clip_kind,
                 edits::EditError::WrongKind{fixture_ids::lead, cd::clip::core::ClipCoreKind::timeline,
                                             cd::clip::core::ClipCoreKind::notes})},
        {"name lane after a missing clip",
         planning(pm::TimelineNameLaneAfter{arr, core_ids::keys_lane, missing}),
         MutationError{MutationError::UnknownClip{missing}}},
        {"place a missing clip by the check",
         planning(pm::TimelinePlaceClip{arr, missing, new_item, core_ids::keys_lane, 0.0}),
         refused(Kind::child_clip_not_found, missing)},
        {"remove item of a missing clip", planning(pm::TimelineRemoveItem{missing, core_ids::kick_a}),
         MutationError{MutationError::UnknownClip{missing}}},
        {"copy an instance the timeline lacks",
         planning(pm::TimelineCopyItem{arr, missing_item, copy, core_ids::keys_lane, 0.0}),
         MutationError{MutationError::UnknownInstance{missing_item}}},
        {"copy an instance of another clip",
         planning(pm::TimelineCopyItem{arr, fixture_ids::kick_layer, copy, core_ids::keys_lane, 0.0}),
         MutationError{MutationError::UnknownInstance{fixture_ids::kick_layer}}},
        {"a body length that is not finite", planning(pm::TimelineSetBodyLength{arr, std::nan("")}),
         refused(Kind::invalid_value, {})},
        {"a start that is not finite",
         planning(pm::TimelinePlaceClip{arr, fixture_ids::lead, new_item, core_ids::keys_lane, infinity}),
         refused(Kind::invalid_value, {})},
        {"a move that is not finite",
         planning(pm::TimelineMoveItem{arr, core_ids::kick_a, core_ids::keys_lane, -infinity}),
         refused(Kind::invalid_value, {})},
        {"a copy that is not finite, before the instance is looked up",
         planning(pm::TimelineCopyItem{arr, missing_item, copy, core_ids::keys_lane, std::nan("")}),
         refused(Kind::invalid_value, {})},
    };
    for (const Refusal& row : planner_refusals)
    {
        SCOPED_TRACE(row.name);
        planning_fixture::PlanningInputs held = arranged();
        Plan plan = row.plan(held.inputs());
        // Fatal, because error() is read on the next line and needs a failed result.
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error(), row.planner);
    }

    // A refusal that appears only when the plan is applied; planning itself has to succeed.
    struct Applied
    {
        const char* name;
        std::function<Plan(const backend::planner::PlanInputs&)> plan;
        Kind refusal;
    };
    // A lane that is not there has no items, so its plan is the removal alone and the edit finds
    // the mistake. Copying onto kick_b's id plans in full and fails at the first edit, the
    // placement.
    const Applied applier_refusals[] = {
        {"remove a lane the timeline lacks, after no references were found",
         planning(pm::TimelineRemoveLane{arr, new_lane}), Kind::lane_not_found},
        {"copy under an id in use",
         planning(pm::TimelineCopyItem{arr, core_ids::kick_a, core_ids::kick_b, empty_lane, 0.0}),
         Kind::instance_already_exists},
    };
    for (const Applied& row : applier_refusals)
    {
        SCOPED_TRACE(row.name);
        planning_fixture::PlanningInputs held = arranged();
        // Saved before planning, so the last comparison also covers the planning call.
        const std::string before = document_edit_fixture::stored_text(held.document);
        Plan plan = row.plan(held.inputs());
        ASSERT_TRUE(plan.ok()) << plan.error().user_message();
        planning_fixture::AppliedPlan run = planning_fixture::apply_plan(held.document, std::move(*plan));
        ASSERT_TRUE(run.refusal.has_value());
        // Only the kind is compared here, not the detail.
        EXPECT_EQ(run.refusal->kind(), row.refusal);
        // A refused plan has to leave the document as it was, whichever edit of the group was
        // refused.
        EXPECT_EQ(document_edit_fixture::stored_text(held.document), before);
    }
}

// The planner checks that a start is finite, not that it lies in range: minus infinity is refused
// above, while -0.25 goes into the edit unchanged. The plan is not applied here, so the test fixes
// only what the planner does.
TEST(TimelineArms, ANegativeStartIsLeftToTheEdit)
{
    planning_fixture::PlanningInputs held = arranged();
    Plan plan = backend::planner::plan(
        pm::TimelineMoveItem{core_ids::arrangement, core_ids::lead_b, core_ids::keys_lane, -0.25},
        held.inputs());
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    EXPECT_EQ(*plan, one(on_arrangement(
                         TimelineEdit::MoveItem{core_ids::lead_b, core_ids::keys_lane, beats(-0.25)})));
}

} // namespace planner_timeline_arms_test
