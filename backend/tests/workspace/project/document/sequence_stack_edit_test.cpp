// Stage and layer edits on the child core document's sequence and the fixture's stack: each kind applied,
// inverted to the same saved form and applied again; moves to their own place answered as unchanged; every
// refusal with its text whole and the clip untouched; removed children coming back with their instance
// records and a layer with its "enabled:" value, or without one when it held none.

#include "backend/src/workspace/project/document/sequence_stack_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_project_document_sequence_stack_edit_test
{

using namespace backend::workspace::project::document;
using namespace core_edit_fixture;
using namespace part_edit_checks;
using cd::ScalarValue;
using cd::clip::core::sequence::SequenceCore;
using cd::clip::core::stack::StackCore;
using document_edit_fixture::stored_text;
using S = SequenceEdit;
using L = StackEdit;

namespace fixture_ids = document_edit_fixture::ids;

const cd::InstanceId new_child = fixture_ids::id<cd::InstanceId>(0x71);

cd::clip::ClipInstance layers_lead_record()
{
    return cd::clip::ClipInstance{
        fixture_ids::lead, {{fixture_ids::lead_cutoff, ScalarValue::decimal(0.75f)}}, {}};
}

cd::clip::ClipInstance layers_kick_record()
{
    return cd::clip::ClipInstance{
        fixture_ids::kick, {}, {{cd::clip::context::ContextKind::tempo, ScalarValue::decimal(140.0f)}}};
}

// The child core document with the kick layer's "enabled:" value taken out.
cd::Document unset_kick_layer_document()
{
    cd::Document document = child_core_document();
    document.clip(fixture_ids::layers)
        ->core_input_values.erase(StackCore::layer_input_id(fixture_ids::kick_layer));
    return document;
}

const std::vector<cd::InstanceId>& stages_of(const cd::Document& document)
{
    return std::get<SequenceCore>(document.clip(ids::verses)->core.value()).stages;
}

const std::vector<cd::InstanceId>& layers_of(const cd::Document& document)
{
    return std::get<StackCore>(document.clip(fixture_ids::layers)->core.value()).layers;
}

TEST(SequenceEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    using C = SequenceChange;
    expect_applied<SequenceEdit, SequenceChange>(
        {
            {"InsertFirst",
             ids::verses,
             {S::InsertStage{new_child, 0, lead_instance(0.5f)}},
             {C::Insert{new_child, 0, lead_instance(0.5f)}},
             {S::RemoveStage{new_child}}},
            {"InsertAtTheCountAppends",
             ids::verses,
             {S::InsertStage{new_child, 3, kick_instance(1.0f, 60.0f)}},
             {C::Insert{new_child, 3, kick_instance(1.0f, 60.0f)}},
             {S::RemoveStage{new_child}}},
            {"RemoveMiddle",
             ids::verses,
             {S::RemoveStage{ids::verse_b}},
             {C::Remove{ids::verse_b, 1}},
             {S::InsertStage{ids::verse_b, 1, lead_instance(0.125f)}}},
            {"RemoveLast",
             ids::verses,
             {S::RemoveStage{ids::verse_c}},
             {C::Remove{ids::verse_c, 2}},
             {S::InsertStage{ids::verse_c, 2, kick_instance(0.5f, 140.0f)}}},
            {"MoveDown",
             ids::verses,
             {S::MoveStage{ids::verse_a, 2}},
             {C::Move{ids::verse_a, 2}},
             {S::MoveStage{ids::verse_a, 0}}},
            {"MoveUp",
             ids::verses,
             {S::MoveStage{ids::verse_c, 0}},
             {C::Move{ids::verse_c, 0}},
             {S::MoveStage{ids::verse_c, 2}}},
        },
        child_core_document);
}

TEST(StackEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    using C = StackChange;
    const cd::InstanceId kick = fixture_ids::kick_layer;
    const cd::InstanceId lead = fixture_ids::lead_layer;
    expect_applied<StackEdit, StackChange>(
        {
            {"InsertEnabled",
             fixture_ids::layers,
             {L::InsertLayer{new_child, 2, lead_instance(0.5f), ScalarValue::boolean(true)}},
             {C::Insert{new_child, 2, lead_instance(0.5f)}},
             {L::RemoveLayer{new_child}}},
            {"InsertWithoutAValue",
             fixture_ids::layers,
             {L::InsertLayer{new_child, 0, kick_instance(1.0f, 60.0f), std::nullopt}},
             {C::Insert{new_child, 0, kick_instance(1.0f, 60.0f)}},
             {L::RemoveLayer{new_child}}},
            {"RemoveALayerHoldingFalse",
             fixture_ids::layers,
             {L::RemoveLayer{lead}},
             {C::Remove{lead, 1}},
             {L::InsertLayer{lead, 1, layers_lead_record(), ScalarValue::boolean(false)}}},
            {"RemoveALayerHoldingTrue",
             fixture_ids::layers,
             {L::RemoveLayer{kick}},
             {C::Remove{kick, 0}},
             {L::InsertLayer{kick, 0, layers_kick_record(), ScalarValue::boolean(true)}}},
            {"MoveDown",
             fixture_ids::layers,
             {L::MoveLayer{kick, 1}},
             {C::Move{kick, 1}},
             {L::MoveLayer{kick, 0}}},
        },
        child_core_document);
    // A layer that holds no value comes back without one.
    expect_applied<StackEdit, StackChange>({{"RemoveALayerWithoutAValue",
                                             fixture_ids::layers,
                                             {L::RemoveLayer{kick}},
                                             {C::Remove{kick, 0}},
                                             {L::InsertLayer{kick, 0, layers_kick_record(), std::nullopt}}}},
                                           unset_kick_layer_document);
}

TEST(SequenceStackEditApply, AMoveToItsOwnPlaceChangesNothing)
{
    expect_unchanged<SequenceEdit>({{"Stage", ids::verses, {S::MoveStage{ids::verse_b, 1}}}},
                                   child_core_document);
    expect_unchanged<StackEdit>({{"Layer", fixture_ids::layers, {L::MoveLayer{fixture_ids::lead_layer, 1}}}},
                                child_core_document);
}

std::string id_text(const auto& id)
{
    return id.to_string();
}

TEST(SequenceStackEditApply, RefusesBeforeWritingAndHandsTheEditBack)
{
    expect_refused<SequenceEdit>(
        {
            {"InsertUnderAStageId",
             ids::verses,
             {S::InsertStage{ids::verse_b, 0, lead_instance(0.5f)}},
             "Instance already exists: " + id_text(ids::verse_b)},
            {"InsertOnePastTheCount",
             ids::verses,
             {S::InsertStage{new_child, 4, lead_instance(0.5f)}},
             "Instance index 4 is past the end of a clip with 3 instances"},
            {"RemoveMissing",
             ids::verses,
             {S::RemoveStage{new_child}},
             "Instance not found: " + id_text(new_child)},
            {"MoveMissing",
             ids::verses,
             {S::MoveStage{new_child, 0}},
             "Instance not found: " + id_text(new_child)},
            {"MoveToTheCount",
             ids::verses,
             {S::MoveStage{ids::verse_a, 3}},
             "Instance index 3 is past the end of a clip with 3 instances"},
        },
        child_core_document);
    expect_refused<StackEdit>(
        {
            {"InsertUnderALayerId",
             fixture_ids::layers,
             {L::InsertLayer{fixture_ids::kick_layer, 0, lead_instance(0.5f), ScalarValue::boolean(true)}},
             "Instance already exists: " + id_text(fixture_ids::kick_layer)},
            {"InsertOnePastTheCount",
             fixture_ids::layers,
             {L::InsertLayer{new_child, 3, lead_instance(0.5f), ScalarValue::boolean(true)}},
             "Instance index 3 is past the end of a clip with 2 instances"},
            {"RemoveMissing",
             fixture_ids::layers,
             {L::RemoveLayer{new_child}},
             "Instance not found: " + id_text(new_child)},
            {"MoveToTheCount",
             fixture_ids::layers,
             {L::MoveLayer{fixture_ids::lead_layer, 2}},
             "Instance index 2 is past the end of a clip with 2 instances"},
        },
        child_core_document);
    expect_refused<SequenceEdit>({{"StageEditOfAStack",
                                   fixture_ids::layers,
                                   {S::RemoveStage{fixture_ids::kick_layer}},
                                   "Clip " + id_text(fixture_ids::layers) + " is Stack, not Sequence"}},
                                 child_core_document);
    expect_refused<StackEdit>({{"LayerEditOfASequence",
                                ids::verses,
                                {L::RemoveLayer{ids::verse_a}},
                                "Clip " + id_text(ids::verses) + " is Sequence, not Stack"}},
                              child_core_document);
}

TEST(SequenceStackEditApply, ChildrenStandWhereTheEditsPutThem)
{
    cd::Document document = child_core_document();
    (void)apply_clip_edit(document, ids::verses,
                          ClipEdit{SequenceEdit{S::InsertStage{new_child, 3, lead_instance(0.5f)}}});
    EXPECT_EQ(stages_of(document),
              (std::vector<cd::InstanceId>{ids::verse_a, ids::verse_b, ids::verse_c, new_child}));
    (void)apply_clip_edit(document, ids::verses, ClipEdit{SequenceEdit{S::MoveStage{ids::verse_a, 3}}});
    EXPECT_EQ(stages_of(document),
              (std::vector<cd::InstanceId>{ids::verse_b, ids::verse_c, new_child, ids::verse_a}));
    (void)apply_clip_edit(document, ids::verses, ClipEdit{SequenceEdit{S::MoveStage{new_child, 0}}});
    EXPECT_EQ(stages_of(document),
              (std::vector<cd::InstanceId>{new_child, ids::verse_b, ids::verse_c, ids::verse_a}));

    (void)apply_clip_edit(
        document, fixture_ids::layers,
        ClipEdit{StackEdit{L::InsertLayer{new_child, 1, lead_instance(0.5f), ScalarValue::boolean(false)}}});
    EXPECT_EQ(layers_of(document),
              (std::vector<cd::InstanceId>{fixture_ids::kick_layer, new_child, fixture_ids::lead_layer}));
    EXPECT_EQ(document.clip(fixture_ids::layers)->core_input_values.at(StackCore::layer_input_id(new_child)),
              ScalarValue::boolean(false));
}

TEST(SequenceStackEditApply, RemovingAChildTakesItsRecordAndUndoBringsItBack)
{
    cd::Document document = child_core_document();
    EditOutcome removed = apply_clip_edit(document, fixture_ids::layers,
                                          ClipEdit{StackEdit{L::RemoveLayer{fixture_ids::lead_layer}}});
    const cd::clip::Clip& clip = *document.clip(fixture_ids::layers);
    EXPECT_FALSE(clip.instances.contains(fixture_ids::lead_layer));
    EXPECT_FALSE(clip.core_input_values.contains(StackCore::layer_input_id(fixture_ids::lead_layer)));
    EXPECT_EQ(layers_of(document), std::vector<cd::InstanceId>{fixture_ids::kick_layer});

    std::optional<ClipEdit> undo = inverse_of(removed);
    ASSERT_TRUE(undo.has_value());
    EditOutcome undone = apply_clip_edit(document, fixture_ids::layers, *undo);
    EXPECT_EQ(
        clip_change_of(undone),
        (ClipChange{StackChange{StackChange::Insert{fixture_ids::lead_layer, 1, layers_lead_record()}}}));
    EXPECT_TRUE(document == child_core_document());
}

} // namespace workspace_project_document_sequence_stack_edit_test
