/*
 * Checks how the six note mutations are read from JSON. The first test runs a valid sample of each
 * through the shared mutation checks, and the other two read hand-written bodies to pin down the
 * number fields. Any JSON number is taken whatever its spelling or size, while strings, nulls and
 * booleans are refused with an exact message. The ids are shared, once as text for the bodies and
 * once parsed for the expected records.
 */
#include "backend/src/protocol/project_mutation/notes_mutations.h"

#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace protocol_project_mutation_notes_mutations_test
{

using backend::protocol::project_mutation::NotesInsert;
using backend::protocol::project_mutation::NotesMove;
using backend::protocol::project_mutation::NotesRemove;
using backend::protocol::project_mutation::NotesResize;
using backend::protocol::project_mutation::NotesSetBodyLength;
using backend::protocol::project_mutation::NotesSetVelocity;
using backend_test::error_of;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;

constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view note_text = "0e7eb2c3-0000-4000-8000-000000000005";
const auto clip = id_of<corvane::document::ClipId>(clip_text);
const auto note = id_of<corvane::document::clip::core::notes::NoteId>(note_text);
// A fragment without braces: callers put "{" before it and continue with a comma and their own
// fields. It suits the mutations that name both a clip and a note.
const std::string ids = R"("clip":)" + quoted(clip_text) + R"(,"note":)" + quoted(note_text);

// The plural is fixed, which holds because no note mutation has fewer than two fields.
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

TEST(NotesMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    // Values are listed in field order, as the array form goes by position. 0.8 has no exact
    // binary form, so the reader must arrive at the same float as the literal 0.8f.
    expect_mutation_cases<NotesInsert>("notes_insert",
                                       {{{"clip", quoted(clip_text)},
                                         {"note", quoted(note_text)},
                                         {"start_beats", "0.5"},
                                         {"length_beats", "0.25"},
                                         {"pitch", "61.5"},
                                         {"velocity", "0.8"}},
                                        text("NotesInsert", 6)},
                                       {{clip, note, 0.5, 0.25, 61.5f, 0.8f}});
    expect_mutation_cases<NotesRemove>(
        "notes_remove", {{{"clip", quoted(clip_text)}, {"note", quoted(note_text)}}, text("NotesRemove", 2)},
        {{clip, note}});
    // The start and the pitch are written without a decimal point and must still read into
    // floating point fields.
    expect_mutation_cases<NotesMove>(
        "notes_move",
        {{{"clip", quoted(clip_text)}, {"note", quoted(note_text)}, {"start_beats", "2"}, {"pitch", "62"}},
         text("NotesMove", 4)},
        {{clip, note, 2.0, 62.0f}});
    expect_mutation_cases<NotesResize>(
        "notes_resize",
        {{{"clip", quoted(clip_text)}, {"note", quoted(note_text)}, {"length_beats", "3.75"}},
         text("NotesResize", 3)},
        {{clip, note, 3.75}});
    // A velocity of 100 comes through as 100.0f, neither scaled nor clamped.
    expect_mutation_cases<NotesSetVelocity>(
        "notes_set_velocity",
        {{{"clip", quoted(clip_text)}, {"note", quoted(note_text)}, {"velocity", "100"}},
         text("NotesSetVelocity", 3)},
        {{clip, note, 100.0f}});
    expect_mutation_cases<NotesSetBodyLength>(
        "notes_set_body_length",
        {{{"clip", quoted(clip_text)}, {"beats", "16"}}, text("NotesSetBodyLength", 2)}, {{clip, 16.0}});
}

// Beats and f32 fields take any JSON number, unchecked; the planner refuses what it cannot convert.
TEST(NotesMutations, ReadNumbersInAnyFormWithoutRange)
{
    // Four spellings of 4, then signs, zero and extremes. 18446744073709551616 is 2^64, one more
    // than an unsigned 64-bit integer can hold, yet as a power of two it is exact as a double.
    // Negative zero equals zero in the comparison below, so its sign is not tested.
    const std::pair<std::string, double> beats[] = {
        {"4", 4.0},     {"4.0", 4.0},     {"4e0", 4.0},
        {"40e-1", 4.0}, {"-1", -1.0},     {"0", 0.0},
        {"-0.0", -0.0}, {"1e300", 1e300}, {"18446744073709551616", 18446744073709551616.0},
    };
    for (const auto& [number, value] : beats)
    {
        SCOPED_TRACE(number);
        auto read = read_body<NotesResize>("notes_resize", "{" + ids + R"(,"length_beats":)" + number + "}");
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->length_beats, value);
    }

    const float infinity = std::numeric_limits<float>::infinity();
    // 1e39 fits a double but exceeds the largest f32, about 3.4e38, so it turns into an infinity
    // of the same sign instead of an error.
    const std::pair<std::string, float> pitches[] = {
        {"60", 60.0f}, {"1000", 1000.0f}, {"-12.5", -12.5f}, {"1e39", infinity}, {"-1e39", -infinity},
    };
    for (const auto& [number, value] : pitches)
    {
        SCOPED_TRACE(number);
        // The start is only there to complete the body; the pitch is what varies.
        auto read =
            read_body<NotesMove>("notes_move", "{" + ids + R"(,"start_beats":0,"pitch":)" + number + "}");
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->pitch, value);
    }
}

TEST(NotesMutations, RefuseWhatIsNoNumberAndKeysInAnotherCase)
{
    // Each row pairs the result of a read with the text expected, where "ok" means the body was
    // accepted. Keys must match exactly: length_beats in place of beats, or Clip in place of clip,
    // is skipped as unknown, and the error then names the field that is missing.
    const std::pair<std::string, std::string> cases[] = {
        {error_of<NotesMove>("notes_move", "{" + ids + R"(,"start_beats":"2","pitch":60})"),
         R"(invalid type: string "2", expected f64)"},
        {error_of<NotesMove>("notes_move", "{" + ids + R"(,"start_beats":null,"pitch":60})"),
         "invalid type: null, expected f64"},
        {error_of<NotesMove>("notes_move", "{" + ids + R"(,"start_beats":2,"pitch":"60"})"),
         R"(invalid type: string "60", expected f32)"},
        {error_of<NotesSetVelocity>("notes_set_velocity", "{" + ids + R"(,"velocity":true})"),
         "invalid type: boolean `true`, expected f32"},
        {error_of<NotesSetBodyLength>("notes_set_body_length",
                                      R"({"clip":)" + quoted(clip_text) + R"(,"length_beats":8})"),
         "missing field `beats`"},
        {error_of<NotesRemove>("notes_remove",
                               R"({"Clip":)" + quoted(clip_text) + R"(,"note":)" + quoted(note_text) + "}"),
         "missing field `clip`"},
        // A move carries no length; one given beside its fields is skipped.
        {error_of<NotesMove>("notes_move", "{" + ids + R"(,"start_beats":2,"pitch":62,"length_beats":"x"})"),
         "ok"},
    };
    // All reads have run by now, while the table was being built, so a mismatch shows the two
    // texts but not the body behind them.
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

} // namespace protocol_project_mutation_notes_mutations_test
