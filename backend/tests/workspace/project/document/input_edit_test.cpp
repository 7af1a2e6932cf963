// Edits of a clip's own inputs on the fixture document: each kind applied and undone to the same saved form,
// the no-op rows, every refusal at the boundary of the order and past it, and a removal undone with the
// input's name and description.

#include "backend/src/workspace/project/document/input_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/document/part_edit_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_project_document_input_edit_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using namespace part_edit_checks;
using cd::clip::inputs::Input;
using cd::clip::inputs::InputSettings;
using E = InputEdit;
using C = InputChange;

const cd::ClipInputId new_input = ids::id<cd::ClipInputId>(0x90);
const cd::ClipInputId missing = ids::id<cd::ClipInputId>(0x91);

Input named(Input input, std::string name)
{
    input.name = std::move(name);
    return input;
}

const Input cutoff = corvane_test::decimal_input(0.5f, 0.0f, 1.0f);
const Input gate = corvane_test::bool_input(true);

TEST(InputEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    const Input steps = named(corvane_test::integer_input(4, 1, 16), "Steps");
    const InputSettings narrow{InputSettings::Decimal{0.25f, 0.0f, 0.5f, true}};
    const Input narrowed{std::nullopt, "", narrow};
    const Input renamed = named(cutoff, "Cutoff");
    expect_applied<InputEdit, InputChange>({
        {"InsertFirst",
         ids::lead,
         {E::Insert{steps, new_input, 0}},
         {C::Inserted{new_input, steps, 0, steps.io_spec()}},
         {E::Remove{new_input}}},
        // An index equal to the number of inputs appends.
        {"InsertAtTheEnd",
         ids::lead,
         {E::Insert{steps, new_input, 2}},
         {C::Inserted{new_input, steps, 2, steps.io_spec()}},
         {E::Remove{new_input}}},
        {"RemoveFirst",
         ids::lead,
         {E::Remove{ids::lead_cutoff}},
         {C::Removed{ids::lead_cutoff}},
         {E::Insert{cutoff, ids::lead_cutoff, 0}}},
        {"RemoveLast",
         ids::lead,
         {E::Remove{ids::lead_gate}},
         {C::Removed{ids::lead_gate}},
         {E::Insert{gate, ids::lead_gate, 1}}},
        {"RemoveTheOnlyInput",
         ids::kick,
         {E::Remove{ids::kick_level}},
         {C::Removed{ids::kick_level}},
         {E::Insert{corvane_test::decimal_input(0.8f, 0.0f, 1.0f), ids::kick_level, 0}}},
        {"MoveToTheLastPosition",
         ids::lead,
         {E::Move{ids::lead_cutoff, 1}},
         {C::Moved{ids::lead_cutoff, 1}},
         {E::Move{ids::lead_cutoff, 0}}},
        {"MoveToTheFront",
         ids::lead,
         {E::Move{ids::lead_gate, 0}},
         {C::Moved{ids::lead_gate, 0}},
         {E::Move{ids::lead_gate, 1}}},
        {"RenameFromNoName",
         ids::lead,
         {E::Rename{ids::lead_cutoff, "Cutoff"}},
         {C::Redefined{ids::lead_cutoff, "Cutoff", cutoff.settings, renamed.io_spec()}},
         {E::Rename{ids::lead_cutoff, std::nullopt}}},
        {"SetDescription",
         ids::lead,
         {E::SetDescription{ids::lead_cutoff, "Brightness"}},
         {C::Described{ids::lead_cutoff, "Brightness"}},
         {E::SetDescription{ids::lead_cutoff, ""}}},
        {"SetSettingOfTheSameKind",
         ids::lead,
         {E::SetSetting{ids::lead_cutoff, narrow}},
         {C::Redefined{ids::lead_cutoff, std::nullopt, narrow, narrowed.io_spec()}},
         {E::SetSetting{ids::lead_cutoff, cutoff.settings}}},
        {"SetSettingOfAnotherKind",
         ids::lead,
         {E::SetSetting{ids::lead_gate, steps.settings}},
         {C::Redefined{ids::lead_gate, std::nullopt, steps.settings,
                       Input{std::nullopt, "", steps.settings}.io_spec()}},
         {E::SetSetting{ids::lead_gate, gate.settings}}},
    });
}

TEST(InputEditApply, RenamingFromNoNameReportsTheNewWiringName)
{
    cd::Document document = edit_document();
    EditOutcome outcome = apply_document_entry(
        document, clip_entry(ids::lead, {InputEdit{E::Rename{ids::lead_cutoff, "Cutoff"}}}));
    const auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value);
    ASSERT_NE(applied, nullptr);
    const auto& change = std::get<DocumentChange::Clip>(applied->changes.at(0).value).change;
    const auto& redefined = std::get<C::Redefined>(std::get<InputChange>(change.value).value);
    // Before the rename the wiring carried the default name.
    EXPECT_EQ(cutoff.io_spec().name(), "Input");
    EXPECT_EQ(redefined.wiring.name(), "Cutoff");
}

TEST(InputEditApply, TheHeldValueChangesNothing)
{
    expect_unchanged<InputEdit>({
        {"MoveToItsOwnPosition", ids::lead, {E::Move{ids::lead_gate, 1}}},
        {"RenameFromNoNameToNoName", ids::lead, {E::Rename{ids::lead_cutoff, std::nullopt}}},
        {"SetTheSameDescription", ids::lead, {E::SetDescription{ids::lead_cutoff, ""}}},
        {"SetTheSameSettings", ids::lead, {E::SetSetting{ids::lead_cutoff, cutoff.settings}}},
        // Decimal settings compare as numbers.
        {"SetSettingsEqualAsNumbers",
         ids::kick,
         {E::SetSetting{ids::kick_level, {InputSettings::Decimal{0.8f, -0.0f, 1.0f, false}}}}},
    });
}

TEST(InputEditApply, RefusesAtTheBoundaryAndPastIt)
{
    const std::string not_found = "Input not found: " + missing.to_string();
    expect_refused<InputEdit>({
        {"InsertAnExistingId",
         ids::lead,
         {E::Insert{gate, ids::lead_gate, 0}},
         "Input already exists: " + ids::lead_gate.to_string()},
        // The id is tested before the index.
        {"InsertAnExistingIdPastTheEnd",
         ids::lead,
         {E::Insert{gate, ids::lead_gate, 3}},
         "Input already exists: " + ids::lead_gate.to_string()},
        {"InsertOnePastTheEnd",
         ids::lead,
         {E::Insert{gate, new_input, 3}},
         "Input index 3 is past the end of a clip with 2 inputs"},
        {"RemoveMissing", ids::lead, {E::Remove{missing}}, not_found},
        // A move needs an existing position.
        {"MoveToTheCount",
         ids::lead,
         {E::Move{ids::lead_cutoff, 2}},
         "Input index 2 is past the end of a clip with 2 inputs"},
        {"MoveOnePastTheCount",
         ids::lead,
         {E::Move{ids::lead_cutoff, 3}},
         "Input index 3 is past the end of a clip with 2 inputs"},
        {"MoveMissingPastTheEnd", ids::lead, {E::Move{missing, 5}}, not_found},
        {"MoveAnInputOfAnotherClip",
         ids::kick,
         {E::Move{ids::lead_cutoff, 0}},
         "Input not found: " + ids::lead_cutoff.to_string()},
        {"RenameMissing", ids::lead, {E::Rename{missing, "X"}}, not_found},
        {"SetDescriptionOfMissing", ids::lead, {E::SetDescription{missing, "X"}}, not_found},
        {"SetSettingOfMissing", ids::lead, {E::SetSetting{missing, gate.settings}}, not_found},
    });
}

TEST(InputEditApply, UndoingARemovalRestoresNameDescriptionAndPosition)
{
    cd::Document document = edit_document();
    for (E::Value edit : {E::Value(E::Rename{ids::lead_cutoff, "Cutoff"}),
                          E::Value(E::SetDescription{ids::lead_cutoff, "Brightness"})})
        ASSERT_TRUE(std::holds_alternative<EditOutcome::Applied>(
            apply_document_entry(document, clip_entry(ids::lead, {InputEdit{edit}})).value));
    const std::string named_text = stored_text(document);
    const cd::clip::inputs::ClipInputs named_inputs = document.clip(ids::lead)->inputs;

    std::vector<DocumentEdit> removal;
    removal.push_back(clip_entry(ids::lead, {InputEdit{E::Remove{ids::lead_cutoff}}}));
    AppliedAndUndone run = apply_and_undo(document, std::move(removal));
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Applied>(run.outcomes.at(0).value));
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Applied>(run.undo_outcomes.at(0).value));

    const cd::clip::inputs::ClipInputs& inputs = document.clip(ids::lead)->inputs;
    EXPECT_EQ(inputs.order, named_inputs.order);
    ASSERT_NE(document.clip(ids::lead)->input_entry(ids::lead_cutoff), nullptr);
    EXPECT_EQ(document.clip(ids::lead)->input_entry(ids::lead_cutoff)->name, "Cutoff");
    EXPECT_EQ(document.clip(ids::lead)->input_entry(ids::lead_cutoff)->description, "Brightness");
    EXPECT_EQ(stored_text(document), named_text);
}

} // namespace workspace_project_document_input_edit_test
