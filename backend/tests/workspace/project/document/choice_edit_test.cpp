// Choice option and mode edits on the child core document's "Pick" (by selection, "selection" at the last of
// three options) and "Dice" (random, three weighted options): each kind applied, inverted to the same saved
// form and applied again; the selection clamped after a removal, or left alone inside the smaller range; the
// weights and the selection dropped by mode changes and brought back by their inverses; the held mode and a
// move to the option's own place unchanged; the refusals.

#include "backend/src/workspace/project/document/choice_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace workspace_project_document_choice_edit_test
{

using namespace backend::workspace::project::document;
using namespace core_edit_fixture;
using namespace part_edit_checks;
using cd::ScalarValue;
using cd::clip::core::choice::ChoiceCore;
using cd::clip::core::choice::ChoiceMode;
using C = ChoiceChange;
using E = ChoiceEdit;
using Restore = std::vector<CoreInputValueChange>;

// An option that neither choice holds: it serves as the newcomer in insertions and as the unknown
// identifier in refusals.
const cd::InstanceId new_option = document_edit_fixture::ids::id<cd::InstanceId>(0x73);
// The name of the one input a choice by selection declares. Its value is the position of the
// chosen option, counted from 0.
const cd::CoreInputId selection = cd::CoreInputId::checked("selection");
const ChoiceMode by_selection{ChoiceMode::Selection{}};

// The seed is part of the mode: random(8) on "Dice", which holds random(7), is a change, while
// random(7) is not.
ChoiceMode random(std::uint64_t seed)
{
    return ChoiceMode{ChoiceMode::Random{seed}};
}

// A weight input is named after its option and not after its position, so weights stay with their
// options when these are moved.
cd::CoreInputId weight(const cd::InstanceId& option)
{
    return ChoiceCore::weight_input_id(option);
}

// What a choice by selection over `options` options declares for "selection".
std::optional<cd::clip::io::CoreInputSpec> selection_spec(std::size_t options)
{
    // The same identifier is repeated to reach the count. That is enough, because the result is
    // compared with the specification of "Pick", whose options are different: only their number
    // matters.
    ChoiceCore core{std::vector<cd::InstanceId>(options, new_option), by_selection};
    return core.core_input_spec(selection);
}

// The weight inputs a random choice over these options declares, each with the value given.
std::vector<ChoiceWeightInput>
weights(const std::vector<std::pair<cd::InstanceId, std::optional<ScalarValue>>>& options)
{
    // The seed is arbitrary, as weights do not depend on it. The result is compared with "Dice"
    // under seeds 7 and 8 alike.
    ChoiceCore core{{}, random(1)};
    // All options are added before the first specification is asked for, so each one is taken from
    // the complete choice.
    for (const auto& [option, value] : options)
        core.options.push_back(option);
    std::vector<ChoiceWeightInput> inputs;
    // The inputs follow the order of the argument, which is how the tests state the expected order
    // after a move. A value of std::nullopt means that the input is declared but holds no value.
    for (const auto& [option, value] : options)
        inputs.push_back(ChoiceWeightInput{*core.core_input_spec(weight(option)), value, weight(option)});
    return inputs;
}

ScalarValue decimal(float value)
{
    return ScalarValue::decimal(value);
}

// "Pick" with its selection inside the range two options leave.
cd::Document low_selection_document()
{
    cd::Document document = child_core_document();
    // Replaces the 2 that "Pick" holds. Removing one of three options leaves positions 0 and 1, so
    // a selection of 1 still fits.
    document.clip(ids::pick)->core_input_values.insert_or_assign(selection, ScalarValue::integer(1));
    return document;
}

// Each row gives the clip, the edit, the change it must report and the edit that undoes it. The
// change describes the inputs as they stand afterwards, while the inverse carries the values that
// would otherwise be lost.
TEST(ChoiceEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    // The weights "Dice" starts with. A change of seed alone must report them as they were.
    const auto dice_weights =
        weights({{ids::dice_a, decimal(0.5f)}, {ids::dice_b, decimal(2.0f)}, {ids::dice_c, decimal(1.0f)}});
    // A change lists the weights in the order of the options after the edit: moving dice_a to 2
    // gives b, c, a. An insertion may use the position just past the end, 3 of 3. Undoing a
    // removal needs the old place and the dropped weight, so dice_b comes back at 1 with 2.0.
    // Going from selection to random declares weights without values, and its inverse restores the
    // selection 2. A new seed drops nothing, so its inverse has an empty restore list.
    expect_applied<ChoiceEdit, ChoiceChange>(
        {
            {"InsertWeightedOption",
             ids::dice,
             {E::InsertOption{new_option, 3, lead_instance(0.5f), decimal(1.0f), std::nullopt}},
             {C::InsertOption{new_option, 3, lead_instance(0.5f), std::nullopt, std::nullopt,
                              weights({{ids::dice_a, decimal(0.5f)},
                                       {ids::dice_b, decimal(2.0f)},
                                       {ids::dice_c, decimal(1.0f)},
                                       {new_option, decimal(1.0f)}})}},
             {E::RemoveOption{new_option}}},
            {"InsertSelectableOption",
             ids::pick,
             {E::InsertOption{new_option, 0, kick_instance(1.0f, 60.0f), std::nullopt, std::nullopt}},
             {C::InsertOption{
                 new_option, 0, kick_instance(1.0f, 60.0f), std::nullopt, selection_spec(4), {}}},
             {E::RemoveOption{new_option}}},
            {"InsertWithASelection",
             ids::pick,
             {E::InsertOption{new_option, 3, lead_instance(0.5f), std::nullopt, ScalarValue::integer(3)}},
             {C::InsertOption{
                 new_option, 3, lead_instance(0.5f), ScalarValue::integer(3), selection_spec(4), {}}},
             {E::RemoveOption{new_option}}},
            // The selection 2 is past the range of two options: clamped to 1, and the inverse carries the 2.
            {"RemoveClampsTheSelection",
             ids::pick,
             {E::RemoveOption{ids::pick_c}},
             {C::RemoveOption{ids::pick_c, 2, ScalarValue::integer(1), selection_spec(2), {}}},
             {E::InsertOption{ids::pick_c, 2, lead_instance(0.25f), std::nullopt, ScalarValue::integer(2)}}},
            {"RemoveTakesTheWeight",
             ids::dice,
             {E::RemoveOption{ids::dice_b}},
             {C::RemoveOption{ids::dice_b, 1, std::nullopt, std::nullopt,
                              weights({{ids::dice_a, decimal(0.5f)}, {ids::dice_c, decimal(1.0f)}})}},
             {E::InsertOption{ids::dice_b, 1, lead_instance(0.375f), decimal(2.0f), std::nullopt}}},
            {"MoveWeightedOption",
             ids::dice,
             {E::MoveOption{ids::dice_a, 2}},
             {C::MoveOption{ids::dice_a, 2,
                            weights({{ids::dice_b, decimal(2.0f)},
                                     {ids::dice_c, decimal(1.0f)},
                                     {ids::dice_a, decimal(0.5f)}})}},
             {E::MoveOption{ids::dice_a, 0}}},
            {"RandomToSelectionDropsEveryWeight",
             ids::dice,
             {E::SetMode{by_selection, std::nullopt}},
             {C::SetMode{by_selection, {}, selection_spec(3), std::nullopt}},
             {E::SetMode{random(7), Restore{{weight(ids::dice_a), decimal(0.5f)},
                                            {weight(ids::dice_b), decimal(2.0f)},
                                            {weight(ids::dice_c), decimal(1.0f)}}}}},
            {"SelectionToRandomDropsTheSelection",
             ids::pick,
             {E::SetMode{random(9), std::nullopt}},
             {C::SetMode{
                 random(9),
                 weights(
                     {{ids::pick_a, std::nullopt}, {ids::pick_b, std::nullopt}, {ids::pick_c, std::nullopt}}),
                 std::nullopt, std::nullopt}},
             {E::SetMode{by_selection, Restore{{selection, ScalarValue::integer(2)}}}}},
            {"AnotherSeedDropsNothing",
             ids::dice,
             {E::SetMode{random(8), std::nullopt}},
             {C::SetMode{random(8), dice_weights, std::nullopt, std::nullopt}},
             {E::SetMode{random(7), Restore{}}}},
        },
        child_core_document);
    // Inside the smaller range the selection stands, and the inverse carries none.
    expect_applied<ChoiceEdit, ChoiceChange>(
        {{"RemoveKeepsASelectionInRange",
          ids::pick,
          {E::RemoveOption{ids::pick_a}},
          {C::RemoveOption{ids::pick_a, 0, std::nullopt, selection_spec(2), {}}},
          {E::InsertOption{ids::pick_a, 0, kick_instance(1.0f, 120.0f), std::nullopt, std::nullopt}}}},
        low_selection_document);
}

// No-op edits must be recognised even when they carry a restore list, provided that the list would
// write nothing new.
TEST(ChoiceEditApply, TheHeldModeAndPlaceChangeNothing)
{
    // The restore list makes no difference if it is absent, is empty or holds only current values,
    // such as the 2.0 dice_b already has. Moving pick_b to 1 is a no-op because that is its place
    // among the three options.
    expect_unchanged<ChoiceEdit>(
        {
            {"HeldSeed", ids::dice, {E::SetMode{random(7), std::nullopt}}},
            {"HeldSelectionMode", ids::pick, {E::SetMode{by_selection, std::nullopt}}},
            {"HeldModeWithAnEmptyRestoreList", ids::dice, {E::SetMode{random(7), Restore{}}}},
            {"HeldModeRestoringHeldValues",
             ids::dice,
             {E::SetMode{random(7), Restore{{weight(ids::dice_b), decimal(2.0f)}}}}},
            {"MoveToItsOwnPlace", ids::pick, {E::MoveOption{ids::pick_b, 1}}},
        },
        child_core_document);
}

// Checks an identifier already in use, a place past the end, an unknown option and a clip with
// another kind of core.
TEST(ChoiceEditApply, RefusesBeforeWritingAndHandsTheEditBack)
{
    // The limits differ by kind of edit for the same three options. An insertion may go to 3, the
    // new last place, so 4 is the first refused. A move does not lengthen the list, so its last
    // place is 2 and 3 is already refused. Both messages give the count before the edit.
    expect_refused<ChoiceEdit>(
        {
            {"InsertUnderAnOptionId",
             ids::pick,
             {E::InsertOption{ids::pick_a, 0, lead_instance(0.5f), std::nullopt, std::nullopt}},
             "Instance already exists: " + ids::pick_a.to_string()},
            {"InsertOnePastTheCount",
             ids::dice,
             {E::InsertOption{new_option, 4, lead_instance(0.5f), decimal(1.0f), std::nullopt}},
             "Instance index 4 is past the end of a clip with 3 instances"},
            {"RemoveMissing",
             ids::dice,
             {E::RemoveOption{new_option}},
             "Instance not found: " + new_option.to_string()},
            {"MoveMissing",
             ids::dice,
             {E::MoveOption{new_option, 0}},
             "Instance not found: " + new_option.to_string()},
            {"MoveToTheCount",
             ids::pick,
             {E::MoveOption{ids::pick_a, 3}},
             "Instance index 3 is past the end of a clip with 3 instances"},
            {"ChoiceEditOfASequence",
             ids::verses,
             {E::SetMode{by_selection, std::nullopt}},
             "Clip " + ids::verses.to_string() + " is Sequence, not Choice"},
        },
        child_core_document);
}

// Follows one mode change and its undo on the clip itself, where the table above compares only
// reported changes and saved forms.
TEST(ChoiceEditApply, UndoingAModeChangeRestoresSeedAndWeights)
{
    cd::Document document = child_core_document();
    // The outcome is kept because the undo is read from it: after this edit the clip no longer
    // holds the seed or the weights.
    EditOutcome changed =
        apply_clip_edit(document, ids::dice, ClipEdit{ChoiceEdit{E::SetMode{by_selection, std::nullopt}}});
    // This reference is read after both edits, so it relies on them changing the clip in place
    // within the document.
    const cd::clip::Clip& clip = *document.clip(ids::dice);
    // The values must be gone from the clip and not merely hidden by the new mode, which declares
    // no weight inputs.
    for (const cd::InstanceId& option : {ids::dice_a, ids::dice_b, ids::dice_c})
        EXPECT_FALSE(clip.core_input_values.contains(weight(option)));
    // The new mode's "selection" gets no value from the change.
    EXPECT_FALSE(clip.core_input_values.contains(selection));
    // A choice by selection has no weights to report, so the list is empty although there are
    // still three options.
    EXPECT_TRUE(choice_weight_inputs(clip).empty());

    std::optional<ClipEdit> undo = inverse_of(changed);
    ASSERT_TRUE(undo.has_value());
    (void)apply_clip_edit(document, ids::dice, *undo);
    // The seed 7 returns with the mode, so the restored choice is the same random choice and not
    // one newly seeded.
    EXPECT_EQ(std::get<ChoiceCore>(clip.core.value()).mode, random(7));
    // Checks order, specifications and values together: the three weights have to return to the
    // options they came from.
    EXPECT_EQ(
        choice_weight_inputs(clip),
        weights({{ids::dice_a, decimal(0.5f)}, {ids::dice_b, decimal(2.0f)}, {ids::dice_c, decimal(1.0f)}}));
    // Nothing else may differ either, for example a leftover value for "selection".
    EXPECT_TRUE(document == child_core_document());
}

} // namespace workspace_project_document_choice_edit_test
