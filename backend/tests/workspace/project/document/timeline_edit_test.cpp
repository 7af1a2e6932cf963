// Timeline edits on the fixture's arrangement: each kind applied, inverted to the same saved form and applied
// again; the held values answered as unchanged; every refusal with its text whole and the clip untouched; a
// removed lane's instances leaving the clip and coming back with their values.

#include "backend/src/workspace/project/document/timeline_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_project_document_timeline_edit_test
{

using namespace backend::workspace::project::document;
using namespace core_edit_fixture;
using namespace part_edit_checks;
using cd::clip::core::timeline::Lane;
using cd::clip::core::timeline::Timeline;
using document_edit_fixture::stored_text;
using C = TimelineChange;
using E = TimelineEdit;

const cd::LaneId new_lane = document_edit_fixture::ids::id<cd::LaneId>(0x61);
const cd::InstanceId new_instance = document_edit_fixture::ids::id<cd::InstanceId>(0x62);
const cd::InstanceId other_instance = document_edit_fixture::ids::id<cd::InstanceId>(0x63);

ClipEdit timeline_edit(E::Value edit)
{
    return ClipEdit{TimelineEdit{std::move(edit)}};
}

ClipChange timeline_change(C::Value change)
{
    return ClipChange{TimelineChange{std::move(change)}};
}

const Timeline& arrangement_timeline(const cd::Document& document)
{
    return std::get<Timeline>(document.clip(ids::arrangement)->core.value());
}

struct AppliedRow
{
    const char* name;
    E::Value edit;
    C::Value change;
    E::Value inverse;
};

std::vector<AppliedRow> applied_rows()
{
    const Lane drums{"Drums", {{ids::kick_a, beats(0)}, {ids::lead_a, beats(2)}, {ids::kick_b, beats(4)}}};
    return {
        {"InsertLaneFirst", E::InsertLane{new_lane, 0, Lane{"Bass", {}}, {}},
         C::InsertLane{E::InsertLane{new_lane, 0, Lane{"Bass", {}}, {}}}, E::RemoveLane{new_lane}},
        {"InsertLaneAtTheCountAppends", E::InsertLane{new_lane, 2, Lane{}, {}},
         C::InsertLane{E::InsertLane{new_lane, 2, Lane{}, {}}}, E::RemoveLane{new_lane}},
        {"InsertLaneWithItemsAndInstances",
         E::InsertLane{new_lane,
                       1,
                       Lane{"Fills", {{new_instance, beats(3)}}},
                       {{new_instance, kick_instance(1.0f, 60.0f)}}},
         C::InsertLane{E::InsertLane{new_lane,
                                     1,
                                     Lane{"Fills", {{new_instance, beats(3)}}},
                                     {{new_instance, kick_instance(1.0f, 60.0f)}}}},
         E::RemoveLane{new_lane}},
        {"RemoveLane", E::RemoveLane{ids::keys_lane}, C::RemoveLane{ids::keys_lane, 1},
         E::InsertLane{ids::keys_lane,
                       1,
                       Lane{std::nullopt, {{ids::lead_b, beats(1)}}},
                       {{ids::lead_b, lead_instance(0.875f)}}}},
        {"MoveLaneDown", E::MoveLane{ids::drums_lane, 1}, C::MoveLane{ids::drums_lane, 1},
         E::MoveLane{ids::drums_lane, 0}},
        {"MoveLaneUp", E::MoveLane{ids::keys_lane, 0}, C::MoveLane{ids::keys_lane, 0},
         E::MoveLane{ids::keys_lane, 1}},
        {"RenameLane", E::RenameLane{ids::drums_lane, "Beats"}, C::RenameLane{ids::drums_lane, "Beats"},
         E::RenameLane{ids::drums_lane, "Drums"}},
        {"NameAnUnnamedLane", E::RenameLane{ids::keys_lane, "Keys"}, C::RenameLane{ids::keys_lane, "Keys"},
         E::RenameLane{ids::keys_lane, std::nullopt}},
        {"UnnameALane", E::RenameLane{ids::drums_lane, std::nullopt},
         C::RenameLane{ids::drums_lane, std::nullopt}, E::RenameLane{ids::drums_lane, "Drums"}},
        {"SetBodyLength", E::SetBodyLength{beats(8)}, C::SetBodyLength{beats(8)},
         E::SetBodyLength{beats(16)}},
        {"SetBodyLengthToZero", E::SetBodyLength{beats(0)}, C::SetBodyLength{beats(0)},
         E::SetBodyLength{beats(16)}},
        {"PlaceItem", E::PlaceItem{new_instance, ids::keys_lane, beats(2.5), lead_instance(0.5f)},
         C::PlaceItem{new_instance, ids::keys_lane, beats(2.5), lead_instance(0.5f)},
         E::RemoveItem{new_instance}},
        {"RemoveItem", E::RemoveItem{ids::kick_b}, C::RemoveItem{ids::kick_b},
         E::PlaceItem{ids::kick_b, ids::drums_lane, beats(4), kick_instance(0.5f, 140.0f)}},
        {"MoveItemToAnotherLane", E::MoveItem{ids::kick_b, ids::keys_lane, beats(6)},
         C::MoveItem{ids::kick_b, ids::keys_lane, beats(6)},
         E::MoveItem{ids::kick_b, ids::drums_lane, beats(4)}},
        {"MoveItemToAnotherLaneAtItsStart", E::MoveItem{ids::kick_b, ids::keys_lane, beats(4)},
         C::MoveItem{ids::kick_b, ids::keys_lane, beats(4)},
         E::MoveItem{ids::kick_b, ids::drums_lane, beats(4)}},
        {"MoveItemAlongItsLane", E::MoveItem{ids::lead_a, ids::drums_lane, beats(-1)},
         C::MoveItem{ids::lead_a, ids::drums_lane, beats(-1)},
         E::MoveItem{ids::lead_a, ids::drums_lane, beats(2)}},
    };
}

TEST(TimelineEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    for (const AppliedRow& row : applied_rows())
    {
        SCOPED_TRACE(row.name);
        cd::Document document = core_edit_document();
        const std::string before = stored_text(document);

        EditOutcome outcome = apply_clip_edit(document, ids::arrangement, timeline_edit(row.edit));
        EXPECT_EQ(clip_change_of(outcome), timeline_change(row.change));
        std::optional<ClipEdit> inverse = inverse_of(outcome);
        ASSERT_EQ(inverse, timeline_edit(row.inverse));
        const std::string after = stored_text(document);
        EXPECT_NE(after, before);

        EXPECT_TRUE(clip_change_of(apply_clip_edit(document, ids::arrangement, *inverse)).has_value());
        EXPECT_EQ(stored_text(document), before);
        EXPECT_TRUE(document == core_edit_document());

        EXPECT_EQ(clip_change_of(apply_clip_edit(document, ids::arrangement, timeline_edit(row.edit))),
                  timeline_change(row.change));
        EXPECT_EQ(stored_text(document), after);
    }
}

TEST(TimelineEditApply, TheHeldValueChangesNothing)
{
    const struct
    {
        const char* name;
        E::Value edit;
    } rows[] = {
        {"MoveLaneToItsOwnPlace", E::MoveLane{ids::keys_lane, 1}},
        {"RenameLaneToItsName", E::RenameLane{ids::drums_lane, "Drums"}},
        {"RenameUnnamedLaneToNoName", E::RenameLane{ids::keys_lane, std::nullopt}},
        {"SetBodyLengthHeld", E::SetBodyLength{beats(16)}},
        {"MoveItemToItsOwnLaneAndStart", E::MoveItem{ids::lead_a, ids::drums_lane, beats(2)}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = core_edit_document();
        EditOutcome outcome = apply_clip_edit(document, ids::arrangement, timeline_edit(row.edit));
        EXPECT_TRUE(std::holds_alternative<EditOutcome::Unchanged>(outcome.value));
        EXPECT_TRUE(document == core_edit_document());
    }
}

std::string id_text(const auto& id)
{
    return id.to_string();
}

TEST(TimelineEditApply, RefusesBeforeWritingAndHandsTheEditBack)
{
    const struct
    {
        const char* name;
        E::Value edit;
        std::string text;
    } rows[] = {
        {"InsertLaneUnderATakenId", E::InsertLane{ids::keys_lane, 0, Lane{}, {}},
         "Lane already exists: " + id_text(ids::keys_lane)},
        {"InsertLaneOnePastTheCount", E::InsertLane{new_lane, 3, Lane{}, {}},
         "Lane index 3 is past the end of a timeline with 2 lanes"},
        // Tested after the lane and its index, the instances in list order before the items.
        {"InsertLaneOfATakenInstance",
         E::InsertLane{new_lane,
                       0,
                       Lane{"Fills", {{ids::kick_a, beats(1)}}},
                       {{new_instance, kick_instance(1.0f, 60.0f)}, {ids::lead_b, lead_instance(0.0f)}}},
         "Instance already exists: " + id_text(ids::lead_b)},
        {"InsertLaneWithAnItemOfATakenInstance",
         E::InsertLane{new_lane,
                       0,
                       Lane{"Fills", {{ids::kick_a, beats(1)}}},
                       {{new_instance, kick_instance(1.0f, 60.0f)}}},
         "Instance already exists: " + id_text(ids::kick_a)},
        // Then the lane's items and its instances agree, one for one.
        {"InsertLaneWithAnInstanceNoItemPlaces",
         E::InsertLane{new_lane,
                       0,
                       Lane{"Fills", {{new_instance, beats(1)}}},
                       {{new_instance, kick_instance(1.0f, 60.0f)}, {other_instance, lead_instance(0.0f)}}},
         "Instance not found: " + id_text(other_instance)},
        {"InsertLaneListingAnInstanceTwice",
         E::InsertLane{new_lane,
                       0,
                       Lane{"Fills", {{new_instance, beats(1)}}},
                       {{new_instance, kick_instance(1.0f, 60.0f)}, {new_instance, lead_instance(0.0f)}}},
         "Instance already exists: " + id_text(new_instance)},
        {"InsertLaneWithAnItemNotListed",
         E::InsertLane{new_lane,
                       0,
                       Lane{"Fills", {{other_instance, beats(2)}, {new_instance, beats(1)}}},
                       {{new_instance, kick_instance(1.0f, 60.0f)}}},
         "Instance not found: " + id_text(other_instance)},
        {"RemoveMissingLane", E::RemoveLane{new_lane}, "Lane not found: " + id_text(new_lane)},
        {"MoveMissingLane", E::MoveLane{new_lane, 0}, "Lane not found: " + id_text(new_lane)},
        {"MoveLaneToTheCount", E::MoveLane{ids::drums_lane, 2},
         "Lane index 2 is past the end of a timeline with 2 lanes"},
        {"RenameMissingLane", E::RenameLane{new_lane, "Bass"}, "Lane not found: " + id_text(new_lane)},
        {"NegativeBodyLength", E::SetBodyLength{beats(-0.5)}, "A clip's body can't be -0.5 beats long"},
        {"PlaceItemUnderAPlacedInstance",
         E::PlaceItem{ids::lead_b, ids::drums_lane, beats(0), lead_instance(0.5f)},
         "Instance already exists: " + id_text(ids::lead_b)},
        {"PlaceItemOnAMissingLane", E::PlaceItem{new_instance, new_lane, beats(0), lead_instance(0.5f)},
         "Lane not found: " + id_text(new_lane)},
        {"RemoveUnplacedItem", E::RemoveItem{new_instance}, "Instance not found: " + id_text(new_instance)},
        {"MoveItemToAMissingLane", E::MoveItem{ids::kick_a, new_lane, beats(0)},
         "Lane not found: " + id_text(new_lane)},
        {"MoveUnplacedItem", E::MoveItem{new_instance, ids::drums_lane, beats(0)},
         "Instance not found: " + id_text(new_instance)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = core_edit_document();
        std::optional<Refusal> refusal =
            refusal_of(apply_clip_edit(document, ids::arrangement, timeline_edit(row.edit)));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->edit, timeline_edit(row.edit));
        EXPECT_EQ(refusal->text, row.text);
        EXPECT_TRUE(document == core_edit_document());
    }
}

TEST(TimelineEditApply, LanesStandWhereTheEditsPutThem)
{
    cd::Document document = core_edit_document();
    (void)apply_clip_edit(document, ids::arrangement, timeline_edit(E::InsertLane{new_lane, 2, Lane{}, {}}));
    EXPECT_EQ(arrangement_timeline(document).lane_order(),
              (std::vector<cd::LaneId>{ids::drums_lane, ids::keys_lane, new_lane}));
    (void)apply_clip_edit(document, ids::arrangement, timeline_edit(E::MoveLane{ids::drums_lane, 2}));
    EXPECT_EQ(arrangement_timeline(document).lane_order(),
              (std::vector<cd::LaneId>{ids::keys_lane, new_lane, ids::drums_lane}));
    // A renamed lane keeps its place and its items.
    (void)apply_clip_edit(document, ids::arrangement, timeline_edit(E::RenameLane{new_lane, "Bass"}));
    EXPECT_EQ(arrangement_timeline(document).lane_order(),
              (std::vector<cd::LaneId>{ids::keys_lane, new_lane, ids::drums_lane}));
    EXPECT_EQ(arrangement_timeline(document).lanes().at(new_lane).name, "Bass");
    EXPECT_EQ(arrangement_timeline(document).placed_instances(),
              (std::vector<cd::InstanceId>{ids::kick_a, ids::lead_b, ids::lead_a, ids::kick_b}));
}

// An instance the clip holds without placing it, as a core edit caught half-way would leave it.
TEST(TimelineEditApply, AnUnplacedInstanceIsTakenButCannotMove)
{
    cd::Document document = core_edit_document();
    document.clip(ids::arrangement)->instances.emplace(new_instance, lead_instance(0.5f));
    const cd::Document held = document;

    std::optional<Refusal> place = refusal_of(apply_clip_edit(
        document, ids::arrangement,
        timeline_edit(E::PlaceItem{new_instance, ids::keys_lane, beats(0), lead_instance(0.25f)})));
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->text, "Instance already exists: " + id_text(new_instance));

    std::optional<Refusal> move = refusal_of(apply_clip_edit(
        document, ids::arrangement, timeline_edit(E::MoveItem{new_instance, ids::keys_lane, beats(0)})));
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->text, "Instance not found: " + id_text(new_instance));
    EXPECT_TRUE(document == held);
}

TEST(TimelineEditApply, RemovingALaneTakesItsInstancesAndUndoBringsThemBack)
{
    cd::Document document = core_edit_document();
    const std::string before = stored_text(document);

    EditOutcome removed =
        apply_clip_edit(document, ids::arrangement, timeline_edit(E::RemoveLane{ids::drums_lane}));
    EXPECT_EQ(clip_change_of(removed), timeline_change(C::RemoveLane{ids::drums_lane, 0}));
    const cd::clip::Clip& clip = *document.clip(ids::arrangement);
    EXPECT_EQ(clip.instances.size(), 1u);
    EXPECT_TRUE(clip.instances.contains(ids::lead_b));
    EXPECT_EQ(arrangement_timeline(document).lane_order(), std::vector<cd::LaneId>{ids::keys_lane});
    EXPECT_EQ(arrangement_timeline(document).placed_instances(), std::vector<cd::InstanceId>{ids::lead_b});
    const std::string after = stored_text(document);

    // The instances by ascending id, whatever order the lane's item map keeps.
    std::optional<ClipEdit> undo = inverse_of(removed);
    ASSERT_EQ(undo,
              timeline_edit(E::InsertLane{
                  ids::drums_lane,
                  0,
                  Lane{"Drums", {{ids::kick_a, beats(0)}, {ids::lead_a, beats(2)}, {ids::kick_b, beats(4)}}},
                  {{ids::kick_a, kick_instance(0.25f, 90.0f)},
                   {ids::lead_a, lead_instance(0.125f)},
                   {ids::kick_b, kick_instance(0.5f, 140.0f)}}}));

    EditOutcome undone = apply_clip_edit(document, ids::arrangement, *undo);
    EXPECT_EQ(inverse_of(undone), timeline_edit(E::RemoveLane{ids::drums_lane}));
    EXPECT_EQ(stored_text(document), before);
    EXPECT_TRUE(document == core_edit_document());

    (void)apply_clip_edit(document, ids::arrangement, *inverse_of(undone));
    EXPECT_EQ(stored_text(document), after);
}

TEST(TimelineEditApply, UndoingARemovedItemPutsItsRecordBackAtItsPlace)
{
    cd::Document document = core_edit_document();
    EditOutcome removed =
        apply_clip_edit(document, ids::arrangement, timeline_edit(E::RemoveItem{ids::lead_a}));
    EXPECT_FALSE(document.clip(ids::arrangement)->instances.contains(ids::lead_a));
    EXPECT_FALSE(arrangement_timeline(document).lane_mut(ids::lead_a).has_value());

    std::optional<ClipEdit> undo = inverse_of(removed);
    ASSERT_TRUE(undo.has_value());
    EditOutcome undone = apply_clip_edit(document, ids::arrangement, *undo);
    EXPECT_EQ(clip_change_of(undone),
              timeline_change(C::PlaceItem{ids::lead_a, ids::drums_lane, beats(2), lead_instance(0.125f)}));
    EXPECT_TRUE(document == core_edit_document());
}

TEST(TimelineEditApply, ACoreEditOfAnotherKindIsRefusedNamingBothKinds)
{
    const struct
    {
        const char* name;
        cd::ClipId clip;
        ClipEdit edit;
        std::string text;
    } rows[] = {
        {"TimelineOnAudio", document_edit_fixture::ids::kick, timeline_edit(E::RemoveLane{ids::drums_lane}),
         "Clip " + id_text(document_edit_fixture::ids::kick) + " is Audio, not Timeline"},
        {"AudioOnNotes", document_edit_fixture::ids::lead, ClipEdit{AudioEdit{AudioEdit::SetTailEnd{10}}},
         "Clip " + id_text(document_edit_fixture::ids::lead) + " is Notes, not Audio"},
        {"NotesOnTimeline", ids::arrangement, ClipEdit{NotesEdit{NotesEdit::SetBodyLength{beats(1)}}},
         "Clip " + id_text(ids::arrangement) + " is Timeline, not Notes"},
        {"NotesOnStack", document_edit_fixture::ids::layers,
         ClipEdit{NotesEdit{NotesEdit::SetBodyLength{beats(1)}}},
         "Clip " + id_text(document_edit_fixture::ids::layers) + " is Stack, not Notes"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = core_edit_document();
        std::optional<Refusal> refusal = refusal_of(apply_clip_edit(document, row.clip, row.edit));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->edit, row.edit);
        EXPECT_EQ(refusal->text, row.text);
        EXPECT_TRUE(document == core_edit_document());
    }
}

} // namespace workspace_project_document_timeline_edit_test
