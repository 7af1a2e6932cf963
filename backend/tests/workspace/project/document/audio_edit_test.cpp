// Audio range and load-mode edits on the fixture's kick clip: each kind applied and inverted to the same
// saved form, every neighbour rule with its message whole and equal neighbours passing, the check of a range
// point against the file's length and a missing file, and load modes compared by kind and prefetch.

#include "backend/src/workspace/project/document/audio_edit.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace workspace_project_document_audio_edit_test
{

using namespace backend::workspace::project::document;
using namespace core_edit_fixture;
using namespace part_edit_checks;
using cd::clip::core::audio::AudioCore;
using cd::clip::core::audio::ClipRange;
using cd::clip::core::audio::LoadMode;
using document_edit_fixture::stored_text;
using E = AudioEdit;

const cd::ClipId kick = document_edit_fixture::ids::kick;

// The load mode without a prefetch, so any two such values are equal; stream modes are equal only
// if their prefetch is too.
const LoadMode in_memory{LoadMode::InMemory{}};
LoadMode stream(std::uint32_t prefetch_ms)
{
    return LoadMode{LoadMode::Stream{prefetch_ms}};
}

// The fixture document with the kick's range 0, 100, 200, 300 in its file of 48000 frames, streamed with
// 500 ms of prefetch.
cd::Document audio_document()
{
    // Each call builds a fresh document. The tests rely on this when they compare an edited
    // document with audio_document() again.
    cd::Document document = core_edit_document();
    // A reference into the document, so the two assignments below change the clip itself. std::get
    // throws if the kick clip does not hold an audio core.
    auto& core = std::get<AudioCore>(document.clip(kick)->core.value());
    // The four points in order: head start, body start, tail start, tail end. The gaps of 100
    // leave room to move a point without passing its neighbour, and all four are far below the
    // file's length.
    core.range = ClipRange{0, 100, 200, 300};
    core.load = stream(500);
    return document;
}

// Wraps a bare value in the two layers that apply_clip_edit takes, and is used for expected
// inverses and refusals as well.
ClipEdit audio_edit(E::Value edit)
{
    return ClipEdit{AudioEdit{std::move(edit)}};
}

// Each row goes there and back: the edit must report itself as the change, and its inverse must
// bring back both the stored text and the document.
TEST(AudioEditApply, AppliesEachKindAndItsInverseRestoresTheSavedForm)
{
    // The inverse column is the same kind of edit with the value held before, for example 50
    // against the fixture's head start of 0. Rows where a point lands on its neighbour, such as
    // head start 100 on body start 100, pass because the order allows equality. The tail end of
    // 96000 is twice the file's length and is still applied: the applier compares neighbours only,
    // and the length belongs to check_audio_range_value.
    const struct
    {
        const char* name;
        E::Value edit;
        E::Value inverse;
    } rows[] = {
        {"SetHeadStart", E::SetHeadStart{50}, E::SetHeadStart{0}},
        {"SetHeadStartEqualToBodyStart", E::SetHeadStart{100}, E::SetHeadStart{0}},
        {"SetBodyStartEqualToHeadStart", E::SetBodyStart{0}, E::SetBodyStart{100}},
        {"SetBodyStartEqualToTailStart", E::SetBodyStart{200}, E::SetBodyStart{100}},
        {"SetTailStart", E::SetTailStart{250}, E::SetTailStart{200}},
        {"SetTailEndEqualToTailStart", E::SetTailEnd{200}, E::SetTailEnd{300}},
        {"SetTailEndPastTheFile", E::SetTailEnd{96000}, E::SetTailEnd{300}},
        {"SetOtherPrefetch", E::SetLoadMode{stream(250)}, E::SetLoadMode{stream(500)}},
        {"SetInMemory", E::SetLoadMode{in_memory}, E::SetLoadMode{stream(500)}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = audio_document();
        const std::string before = stored_text(document);

        EditOutcome outcome = apply_clip_edit(document, kick, audio_edit(row.edit));
        // The reported change carries the same value as the edit, with nothing clamped or rounded.
        EXPECT_EQ(clip_change_of(outcome), ClipChange{AudioChange{row.edit}});
        std::optional<ClipEdit> inverse = inverse_of(outcome);
        // An assertion and not an expectation, because the inverse is dereferenced below.
        ASSERT_EQ(inverse, audio_edit(row.inverse));
        // Shows that the edit reached the saved form. Without it an edit that did nothing would
        // pass the comparison after the inverse.
        EXPECT_NE(stored_text(document), before);

        // The inverse must count as a change too, not as an edit that found its value already
        // there.
        EXPECT_TRUE(clip_change_of(apply_clip_edit(document, kick, *inverse)).has_value());
        EXPECT_EQ(stored_text(document), before);
        // Equal text covers only what is saved; this compares the documents in memory as well.
        EXPECT_TRUE(document == audio_document());
    }
}

// Setting a value that is already held must answer Unchanged, which is a different outcome from a
// change with equal values.
TEST(AudioEditApply, TheHeldValueChangesNothing)
{
    // The rows repeat the fixture's own values: 0, 100, 200, 300 and a prefetch of 500 ms.
    const struct
    {
        const char* name;
        E::Value edit;
    } rows[] = {
        {"SetHeadStart", E::SetHeadStart{0}},
        {"SetBodyStart", E::SetBodyStart{100}},
        {"SetTailStart", E::SetTailStart{200}},
        {"SetTailEnd", E::SetTailEnd{300}},
        {"SetSamePrefetch", E::SetLoadMode{stream(500)}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = audio_document();
        EXPECT_TRUE(std::holds_alternative<EditOutcome::Unchanged>(
            apply_clip_edit(document, kick, audio_edit(row.edit)).value));
        EXPECT_TRUE(document == audio_document());
    }

    // The fixture streams its file, so the in-memory mode needs a document of its own in which
    // that mode is already held.
    cd::Document document = audio_document();
    std::get<AudioCore>(document.clip(kick)->core.value()).load = in_memory;
    EXPECT_TRUE(std::holds_alternative<EditOutcome::Unchanged>(
        apply_clip_edit(document, kick, audio_edit(E::SetLoadMode{in_memory})).value));
}

// Covers both neighbours of the two inner points and the single neighbour of each outer one, six
// rules in all.
TEST(AudioEditApply, ARangePointThatPassesANeighbourIsRefused)
{
    // Most rows use the fixture's range. The body start row needs a head start of 50, so that 40
    // falls before it. Each message gives the edited point first and then the neighbour it passed,
    // both with their values: a tail end of 150 lies before the tail start of 200 and is refused
    // for that, although it is still past the body start.
    const struct
    {
        const char* name;
        ClipRange range;
        E::Value edit;
        std::string text;
    } rows[] = {
        {"HeadStartPastBodyStart",
         {0, 100, 200, 300},
         E::SetHeadStart{200},
         "Invalid timestamps: Head start (200) must be <= body start (100)"},
        {"BodyStartBeforeHeadStart",
         {50, 100, 200, 300},
         E::SetBodyStart{40},
         "Invalid timestamps: Body start (40) must be >= head start (50)"},
        {"BodyStartPastTailStart",
         {0, 100, 200, 300},
         E::SetBodyStart{250},
         "Invalid timestamps: Body start (250) must be <= tail start (200)"},
        {"TailStartBeforeBodyStart",
         {0, 100, 200, 300},
         E::SetTailStart{99},
         "Invalid timestamps: Tail start (99) must be >= body start (100)"},
        {"TailStartPastTailEnd",
         {0, 100, 200, 300},
         E::SetTailStart{301},
         "Invalid timestamps: Tail start (301) must be <= tail end (300)"},
        {"TailEndBeforeTailStart",
         {0, 100, 200, 300},
         E::SetTailEnd{150},
         "Invalid timestamps: Tail end (150) must be >= tail start (200)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cd::Document document = audio_document();
        // Written straight into the core, so no edit and no rule is involved in setting up the
        // row.
        std::get<AudioCore>(document.clip(kick)->core.value()).range = row.range;
        // Copied after the range is set and before the edit, to prove that a refused edit leaves
        // nothing half written.
        const cd::Document held = document;
        std::optional<Refusal> refusal = refusal_of(apply_clip_edit(document, kick, audio_edit(row.edit)));
        ASSERT_TRUE(refusal.has_value());
        // The refusal returns the edit it was given, so the caller still has it.
        EXPECT_EQ(refusal->edit, audio_edit(row.edit));
        EXPECT_EQ(refusal->text, row.text);
        EXPECT_TRUE(document == held);
    }
}

// Covers the check that reads the audio file's length, which is separate from applying the edit.
TEST(AudioRangeCheck, APointMayReachTheFilesLengthAndNoFurther)
{
    // One const document serves all the rows, since the check only reads it.
    const cd::Document document = audio_document();
    // A row without text must pass. The limit is inclusive: 48000 passes and 48001 is refused,
    // with the same wording for all four points. A load mode has no frame to compare, so it
    // passes.
    const struct
    {
        const char* name;
        AudioEdit edit;
        std::optional<std::string> text;
    } rows[] = {
        {"TailEndAtTheLength", {E::SetTailEnd{48000}}, std::nullopt},
        {"TailEndOnePast",
         {E::SetTailEnd{48001}},
         "Invalid timestamps: Tail end (48001) must be <= the audio's length (48000)"},
        {"HeadStartOnePast",
         {E::SetHeadStart{48001}},
         "Invalid timestamps: Head start (48001) must be <= the audio's length (48000)"},
        {"BodyStartOnePast",
         {E::SetBodyStart{48001}},
         "Invalid timestamps: Body start (48001) must be <= the audio's length (48000)"},
        {"TailStartOnePast",
         {E::SetTailStart{48001}},
         "Invalid timestamps: Tail start (48001) must be <= the audio's length (48000)"},
        // The order of the points is the applier's: the check reads the length alone.
        {"HeadStartPastTheRange", {E::SetHeadStart{40000}}, std::nullopt},
        {"LoadMode", {E::SetLoadMode{in_memory}}, std::nullopt},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::optional<EditError> refusal = check_audio_range_value(row.edit, document, kick);
        // Catches a refusal where none is due, and the reverse. It does not stop the row, so the
        // condition below makes sure that both sides exist before they are read.
        EXPECT_EQ(refusal.has_value(), row.text.has_value());
        if (refusal && row.text)
        {
            EXPECT_EQ(refusal->message(), *row.text);
        }
    }
}

// Without the asset there is no length to compare with, and the check must say so rather than let
// the point through.
TEST(AudioRangeCheck, EveryRangePointOfAClipWithoutItsFileIsRefused)
{
    cd::Document document = audio_document();
    // Removes the asset but leaves the clip's reference to it. The assertion makes sure that it
    // was there to remove, or the test would prove nothing.
    ASSERT_TRUE(document.assets.remove(document_edit_fixture::ids::kick_asset).has_value());
    const std::string missing = "Asset not found: " + document_edit_fixture::ids::kick_asset.to_string();
    // These are the values the clip already holds. They would pass any comparison, so the refusal
    // can come only from the missing file.
    for (const AudioEdit& edit : {AudioEdit{E::SetHeadStart{0}}, AudioEdit{E::SetBodyStart{100}},
                                  AudioEdit{E::SetTailStart{200}}, AudioEdit{E::SetTailEnd{300}}})
    {
        // The edits have no names here, so the trace shows which alternative failed by its index.
        SCOPED_TRACE(edit.value.index());
        std::optional<EditError> refusal = check_audio_range_value(edit, document, kick);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message(), missing);
    }
    // A load mode needs no length, so the missing file does not stop it.
    EXPECT_FALSE(check_audio_range_value(AudioEdit{E::SetLoadMode{in_memory}}, document, kick).has_value());
}

} // namespace workspace_project_document_audio_edit_test
