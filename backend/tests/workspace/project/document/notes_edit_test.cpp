// Notes edits on the fixture's lead clip: each kind applied and inverted to the same saved form, the held
// values (a -0.0 among them) answered as unchanged and left as they were, a pitch that is not a number always
// moving, and every refusal with its text whole.

#include "backend/src/workspace/project/document/notes_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace workspace_project_document_notes_edit_test
{

using namespace backend::workspace::project::document;
using namespace core_edit_fixture;
using namespace part_edit_checks;
using cd::clip::core::notes::Note;
using cd::clip::core::notes::NoteId;
using cd::clip::core::notes::NotesCore;
using document_edit_fixture::stored_text;
using E = NotesEdit;

// Each table row builds its own document with notes_document, sends one edit through
// apply_clip_edit and reads the outcome with the shared helpers. The document is then compared
// with a newly built one, so notes_document must give equal documents on every call. The note
// first carries ordinary values and signed_zero the negative zeros. The not-a-number test differs:
// it applies two edits in a row to one document.
const cd::ClipId lead = document_edit_fixture::ids::lead;
const NoteId first = document_edit_fixture::ids::id<NoteId>(0x71);
// Pitch and velocity held as -0.0.
const NoteId signed_zero = document_edit_fixture::ids::id<NoteId>(0x72);
// Serves as the new id of the Insert row and as the missing id of the refusals, so notes_document
// must not add it.
const NoteId absent = document_edit_fixture::ids::id<NoteId>(0x73);

// Returns a reference into the document, so writes through it change the clip and it must not
// outlive the document. std::get throws if the lead's core is of another kind.
NotesCore& lead_core(cd::Document& document)
{
    return std::get<NotesCore>(document.clip(lead)->core.value());
}

// The fixture document with two notes in the lead's body of 4 beats.
cd::Document notes_document()
{
    // The lead must already have a notes core with a body of 4 beats, as only the notes are added
    // here.
    cd::Document document = core_edit_document();
    lead_core(document).notes().emplace(first, Note{beats(1), beats(0.5), 60.0f, 0.75f});
    lead_core(document).notes().emplace(signed_zero, Note{beats(-0.25), beats(1), -0.0f, -0.0f});
    return document;
}

// Wraps the kind as a NotesEdit inside a ClipEdit, the form inverse_of and refusal_of give back,
// so results compare directly.
ClipEdit notes_edit(E::Value edit)
{
    return ClipEdit{NotesEdit{std::move(edit)}};
}

TEST(NotesEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    // Move carries start and pitch together, so its inverse also restates the untouched one:
    // MoveStart goes from beat 1 to 3 and back with pitch 60 in both. A body of zero beats is
    // accepted; the refusals below start just under it.
    const struct
    {
        const char* name;
        E::Value edit;
        E::Value inverse;
    } rows[] = {
        {"Insert", E::Insert{absent, beats(2), beats(0.25), 64.0f, 1.0f}, E::Remove{absent}},
        {"Remove", E::Remove{first}, E::Insert{first, beats(1), beats(0.5), 60.0f, 0.75f}},
        {"MoveStart", E::Move{first, beats(3), 60.0f}, E::Move{first, beats(1), 60.0f}},
        {"MovePitch", E::Move{first, beats(1), 61.5f}, E::Move{first, beats(1), 60.0f}},
        {"Resize", E::Resize{first, beats(2)}, E::Resize{first, beats(0.5)}},
        {"SetVelocity", E::SetVelocity{first, 0.5f}, E::SetVelocity{first, 0.75f}},
        {"SetBodyLength", E::SetBodyLength{beats(8)}, E::SetBodyLength{beats(4)}},
        {"SetBodyLengthToZero", E::SetBodyLength{beats(0)}, E::SetBodyLength{beats(4)}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = notes_document();
        const std::string before = stored_text(document);

        EditOutcome outcome = apply_clip_edit(document, lead, notes_edit(row.edit));
        EXPECT_EQ(clip_change_of(outcome), ClipChange{NotesChange{row.edit}});
        std::optional<ClipEdit> inverse = inverse_of(outcome);
        // An empty inverse never equals the expected edit, so the test stops here before the
        // dereference below.
        ASSERT_EQ(inverse, notes_edit(row.inverse));
        // Without this, an edit reported as applied that wrote nothing would pass the comparisons
        // after the undo.
        EXPECT_NE(stored_text(document), before);

        EXPECT_TRUE(clip_change_of(apply_clip_edit(document, lead, *inverse)).has_value());
        EXPECT_EQ(stored_text(document), before);
        EXPECT_TRUE(document == notes_document());
    }
}

TEST(NotesEditApply, TheHeldValueChangesNothingAndStaysAsHeld)
{
    // Two rows send 0.0f where -0.0f is held. The two are equal as numbers though their bits
    // differ, so they must count as the held value.
    const struct
    {
        const char* name;
        E::Value edit;
    } rows[] = {
        {"MoveToTheHeldStartAndPitch", E::Move{first, beats(1), 60.0f}},
        {"MoveToZeroPitchOverNegativeZero", E::Move{signed_zero, beats(-0.25), 0.0f}},
        {"Resize", E::Resize{first, beats(0.5)}},
        {"SetVelocity", E::SetVelocity{first, 0.75f}},
        {"SetZeroVelocityOverNegativeZero", E::SetVelocity{signed_zero, 0.0f}},
        {"SetBodyLength", E::SetBodyLength{beats(4)}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = notes_document();
        EXPECT_TRUE(std::holds_alternative<EditOutcome::Unchanged>(
            apply_clip_edit(document, lead, notes_edit(row.edit)).value));
        EXPECT_TRUE(document == notes_document());
        // Float equality can't tell 0.0f from -0.0f, so the sign bits are read to show that an
        // unchanged answer didn't write the new zero over the held one.
        const Note& held = lead_core(document).notes().at(signed_zero);
        EXPECT_TRUE(std::signbit(held.pitch));
        EXPECT_TRUE(std::signbit(held.velocity));
    }
}

TEST(NotesEditApply, APitchThatIsNotANumberAlwaysMoves)
{
    // Both moves run on this one document: the first replaces pitch 60 with NaN, the second sends
    // NaN over the held NaN. NaN is unequal even to itself, so the second still counts as a change
    // and has an inverse.
    cd::Document document = notes_document();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(
        inverse_of(apply_clip_edit(document, lead, notes_edit(E::Move{first, beats(1), nan}))).has_value());
    std::optional<ClipEdit> undo =
        inverse_of(apply_clip_edit(document, lead, notes_edit(E::Move{first, beats(1), nan})));
    ASSERT_TRUE(undo.has_value());
    // The pitch is taken out and tested with isnan, because an equality check against NaN would
    // fail even when the inverse is right.
    const auto& move = std::get<E::Move>(std::get<NotesEdit>(undo->value).value);
    EXPECT_TRUE(std::isnan(move.pitch));
}

TEST(NotesEditApply, RefusesBeforeWritingAndHandsTheEditBack)
{
    const std::string not_found = "Note not found: " + absent.to_string();
    // The Insert row differs from the held note in every value, so its refusal rests on the id
    // alone. The last row builds Beats from the raw count -1 instead of through beats(), which
    // puts it right below the zero length accepted above.
    const struct
    {
        const char* name;
        E::Value edit;
        std::string text;
    } rows[] = {
        {"InsertUnderATakenId", E::Insert{first, beats(0), beats(1), 10.0f, 0.1f},
         "Note already exists: " + first.to_string()},
        {"RemoveMissing", E::Remove{absent}, not_found},
        {"MoveMissing", E::Move{absent, beats(0), 60.0f}, not_found},
        {"ResizeMissing", E::Resize{absent, beats(1)}, not_found},
        {"SetVelocityOfMissing", E::SetVelocity{absent, 0.5f}, not_found},
        {"NegativeBodyLength", E::SetBodyLength{beats(-0.5)}, "A clip's body can't be -0.5 beats long"},
        {"BodyLengthOneTickBelowZero", E::SetBodyLength{cd::clip::core::timeline::Beats{-1}},
         cd::clip::core::timeline::NegativeBodyLength{cd::clip::core::timeline::Beats{-1}}.message()},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = notes_document();
        std::optional<Refusal> refusal = refusal_of(apply_clip_edit(document, lead, notes_edit(row.edit)));
        // Stops the test before an empty refusal is dereferenced.
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->edit, notes_edit(row.edit));
        EXPECT_EQ(refusal->text, row.text);
        EXPECT_TRUE(document == notes_document());
    }
}

} // namespace workspace_project_document_notes_edit_test
