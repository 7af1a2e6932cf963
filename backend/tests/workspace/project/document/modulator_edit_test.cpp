// Edits of a clip's modulators on the fixture document: each kind applied in its applied form and undone to
// the same saved form, the no-op rows, every refusal, and a removal undone with name, content and position.

#include "backend/src/workspace/project/document/modulator_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/document/part_edit_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_project_document_modulator_edit_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using namespace part_edit_checks;
using cd::clip::modulation::Modulator;
using E = ModulatorEdit;

// Table rows go to the shared expect_applied, expect_unchanged and expect_refused checks, which
// build a fresh document per row, send the edit through the document-level applier and compare the
// outcome and the stored text. The last test drives apply_and_undo itself, because it needs a clip
// with two modulators before the removal. The rows depend on what the fixture holds: one modulator
// named Wobble in lead, an unnamed one in layers and none in kick.
const cd::ModulatorId new_modulator = ids::id<cd::ModulatorId>(0x90);
// Must stay out of the fixture, since the refusals that use it need the look-up to fail.
const cd::ModulatorId missing = ids::id<cd::ModulatorId>(0x91);
// Has to equal what the fixture holds under lead_lfo: the Remove row expects it back whole in the
// inverse Insert.
const Modulator wobble = corvane_test::lfo(2.0f, true, "Wobble");

TEST(ModulatorEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    const Modulator drift = corvane_test::lfo(0.5f, false, "Drift");
    // Each row reads edit, change, inverse. Lead holds one modulator, so index 0 puts the new one
    // in front and index 1, equal to the size, appends it. An Insert is undone by id alone, while
    // undoing a Remove takes content, id and index.
    expect_applied<ModulatorEdit, ModulatorEdit>({
        {"InsertFirst",
         ids::lead,
         {E::Insert{drift, new_modulator, 0}},
         {E::Insert{drift, new_modulator, 0}},
         {E::Remove{new_modulator}}},
        {"InsertAtTheEnd",
         ids::lead,
         {E::Insert{drift, new_modulator, 1}},
         {E::Insert{drift, new_modulator, 1}},
         {E::Remove{new_modulator}}},
        {"Remove",
         ids::lead,
         {E::Remove{ids::lead_lfo}},
         {E::Remove{ids::lead_lfo}},
         {E::Insert{wobble, ids::lead_lfo, 0}}},
        {"Rename",
         ids::lead,
         {E::Rename{ids::lead_lfo, "Wave"}},
         {E::Rename{ids::lead_lfo, "Wave"}},
         {E::Rename{ids::lead_lfo, "Wobble"}}},
        {"RenameToNoName",
         ids::lead,
         {E::Rename{ids::lead_lfo, std::nullopt}},
         {E::Rename{ids::lead_lfo, std::nullopt}},
         {E::Rename{ids::lead_lfo, "Wobble"}}},
        {"RenameFromNoName",
         ids::layers,
         {E::Rename{ids::layers_random, "Dice"}},
         {E::Rename{ids::layers_random, "Dice"}},
         {E::Rename{ids::layers_random, std::nullopt}}},
    });
}

TEST(ModulatorEditApply, TheHeldNameChangesNothing)
{
    // No name over no name counts as equal, whereas no name over "Wobble" is a real edit in the
    // test above.
    expect_unchanged<ModulatorEdit>({
        {"RenameToTheSameName", ids::lead, {E::Rename{ids::lead_lfo, "Wobble"}}},
        {"RenameFromNoNameToNoName", ids::layers, {E::Rename{ids::layers_random, std::nullopt}}},
    });
}

TEST(ModulatorEditApply, RefusesBeforeWriting)
{
    const std::string not_found = "Modulator not found: " + missing.to_string();
    // A taken id at index 2 gets the duplicate text, so the id is checked before the range. The
    // highest index accepted is the size, which makes 2 the first one refused for lead and 1 for
    // kick. Look-ups stay within the addressed clip, so lead_lfo is missing from layers.
    expect_refused<ModulatorEdit>({
        {"InsertAnExistingId",
         ids::lead,
         {E::Insert{wobble, ids::lead_lfo, 0}},
         "Modulator already exists: " + ids::lead_lfo.to_string()},
        {"InsertAnExistingIdPastTheEnd",
         ids::lead,
         {E::Insert{wobble, ids::lead_lfo, 2}},
         "Modulator already exists: " + ids::lead_lfo.to_string()},
        {"InsertOnePastTheEnd",
         ids::lead,
         {E::Insert{wobble, new_modulator, 2}},
         "Modulator index 2 is past the end of a patch with 1 modulators"},
        {"InsertPastAnEmptyPatch",
         ids::kick,
         {E::Insert{wobble, new_modulator, 1}},
         "Modulator index 1 is past the end of a patch with 0 modulators"},
        {"RemoveMissing", ids::lead, {E::Remove{missing}}, not_found},
        {"RemoveAModulatorOfAnotherClip",
         ids::layers,
         {E::Remove{ids::lead_lfo}},
         "Modulator not found: " + ids::lead_lfo.to_string()},
        {"RenameMissing", ids::lead, {E::Rename{missing, "X"}}, not_found},
    });
}

TEST(ModulatorEditApply, UndoingARemovalPutsItBackAtItsPosition)
{
    cd::Document document = edit_document();
    // Goes in at index 0 and pushes lead_lfo to index 1, so an undo that put it back at the front
    // would show.
    const Modulator first = corvane_test::random_modulator(3, true);
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Applied>(
        apply_document_entry(document,
                             clip_entry(ids::lead, {ModulatorEdit{E::Insert{first, new_modulator, 0}}}))
            .value));
    // Taken after the setup insert, so the undo is held against the two-modulator state and not
    // the plain fixture.
    const std::string before = stored_text(document);
    // A copy, because the removal changes the patch inside the document.
    const cd::clip::modulation::Patch patch = document.clip(ids::lead)->modulators;
    ASSERT_EQ(patch.order, (std::vector<cd::ModulatorId>{new_modulator, ids::lead_lfo}));

    std::vector<DocumentEdit> removal;
    removal.push_back(clip_entry(ids::lead, {ModulatorEdit{E::Remove{ids::lead_lfo}}}));
    AppliedAndUndone run = apply_and_undo(document, std::move(removal));
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Applied>(run.outcomes.at(0).value));
    ASSERT_TRUE(std::holds_alternative<EditOutcome::Applied>(run.undo_outcomes.at(0).value));
    EXPECT_EQ(document.clip(ids::lead)->modulators, patch);
    EXPECT_EQ(stored_text(document), before);
}

} // namespace workspace_project_document_modulator_edit_test
