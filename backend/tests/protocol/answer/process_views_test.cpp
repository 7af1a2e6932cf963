/*
 * Pins the JSON for what a running process reports: the error log, instance paths, meter-like
 * reading values, note activity and output device errors, plus the debug text of a voice
 * identifier. Each table pairs a record with its golden text, and most records are also read back
 * through the fixture to show that nothing is lost. Cases with non-finite floats are compared as
 * text only, since those floats are written as null and can't be recovered.
 */
#include "backend/src/protocol/answer/process_views.h"

#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace protocol_answer_process_views_test
{

using namespace backend::protocol::answer;
using protocol_answer_fixture::expect_member_reads_back;
using protocol_answer_fixture::expect_reads_back;
using protocol_answer_fixture::members_written;
using protocol_answer_fixture::written;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The parse result is dereferenced at once, so pass only well-formed UUID text. Letters may be
// upper or lower case, as the path test shows.
corvane::document::InstanceId instance(std::string_view text)
{
    return {*base::json::parse_uuid(text)};
}

TEST(LoggedErrors, WritesTheLogWithItsEntriesInOrder)
{
    struct Case
    {
        LoggedErrors log;
        std::string golden;
    };
    // The second log uses the largest 32-bit unsigned number as revision and as identifier. Its
    // message has a real line break, which must come out as the two characters \n inside the JSON
    // string. Fields are written as a list of name and value pairs rather than as an object, so
    // their order is kept. Empty strings stay "" and don't turn into null.
    const Case cases[] = {
        {LoggedErrors{}, R"({"revision":0,"entries":[]})"},
        {LoggedErrors{4294967295u,
                      {LoggedError{7,
                                   "Could not open \"a.wav\":\nNo such file",
                                   "backend::assets",
                                   {{"path", "/tmp/a.wav"}, {"error", "os error 2"}},
                                   "12:00:01",
                                   "12:00:09",
                                   3},
                       LoggedError{4294967295u, "", "", {}, "", "", 0}}},
         R"({"revision":4294967295,"entries":[{"id":7,"message":"Could not open \"a.wav\":\nNo such file",)"
         R"("target":"backend::assets","fields":[{"name":"path","value":"/tmp/a.wav"},)"
         R"({"name":"error","value":"os error 2"}],"first_at":"12:00:01","last_at":"12:00:09","count":3},)"
         R"({"id":4294967295,"message":"","target":"","fields":[],"first_at":"","last_at":"","count":0}]})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.golden);
        std::string text =
            written([&](base::json::Writer& writer) { serialize_logged_errors(writer, c.log); });
        EXPECT_EQ(text, c.golden);
        expect_reads_back(text, c.log);
    }
}

TEST(InstancePath, WritesStepsInOrderAndAMissingSlotAsNull)
{
    // A missing slot and slot 0 are different things and must be written as null and 0. The first
    // identifier is given in upper case and comes out in lower case, so the text doesn't depend on
    // how it was typed.
    const std::vector<InstancePathStep> path = {
        {instance("0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9"), std::nullopt},
        {instance("00000000-0000-4000-8000-00000000000f"), 0},
        {instance("ffffffff-ffff-4fff-bfff-ffffffffffff"), 4294967295u},
    };
    std::string text =
        members_written([&](base::json::Writer& writer) { serialize_instance_path(writer, path); });
    EXPECT_EQ(text, R"({"path":[{"instance_id":"0a1b2c3d-4e5f-4061-8273-8495a6b7c8d9","slot":null},)"
                    R"({"instance_id":"00000000-0000-4000-8000-00000000000f","slot":0},)"
                    R"({"instance_id":"ffffffff-ffff-4fff-bfff-ffffffffffff","slot":4294967295}]})");
    // Reads the steps back from the "path" member, which would show a missing slot being taken for
    // slot 0.
    expect_member_reads_back(text, "path", path);
    EXPECT_EQ(members_written([](base::json::Writer& writer) { serialize_instance_path(writer, {}); }),
              R"({"path":[]})");
}

TEST(ReadingValues, WriteEachFloatAndNonFiniteOnesAsNull)
{
    // A null keeps its place in the list, so the values after it stay at their own index: 0.1 is
    // still the fifth entry. NaN and both infinities give the same null, which is why there is no
    // reading back here.
    const std::vector<float> values = {0.5f, inf, nan, -inf, 0.1f, -20.0f};
    EXPECT_EQ(members_written([&](base::json::Writer& writer) { serialize_reading_values(writer, values); }),
              R"({"values":[0.5,null,null,null,0.1,-20.0]})");
    EXPECT_EQ(members_written([](base::json::Writer& writer) { serialize_reading_values(writer, {}); }),
              R"({"values":[]})");
}

TEST(NoteActivity, WritesPitchesThenBelowAndAbove)
{
    struct Case
    {
        NoteActivity activity;
        std::string golden;
    };
    // The edges are tried one at a time, below without above and then the reverse, so a writer
    // that mixed them up would fail. A missing edge is null, and the pitches 0 and 255 are written
    // as plain numbers.
    const Case cases[] = {
        {NoteActivity{}, R"({"activity":{"pitches":[],"below":null,"above":null}})"},
        {NoteActivity{{{0, 0.25f, true}, {255, 1.0f, false}}, NoteActivityEdge{0.5f, false}, std::nullopt},
         R"({"activity":{"pitches":[{"pitch":0,"velocity":0.25,"onset":true},)"
         R"({"pitch":255,"velocity":1.0,"onset":false}],"below":{"velocity":0.5,"onset":false},"above":null}})"},
        {NoteActivity{{}, std::nullopt, NoteActivityEdge{0.1f, true}},
         R"({"activity":{"pitches":[],"below":null,"above":{"velocity":0.1,"onset":true}}})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.golden);
        std::string text =
            members_written([&](base::json::Writer& writer) { serialize_note_activity(writer, c.activity); });
        EXPECT_EQ(text, c.golden);
        expect_member_reads_back(text, "activity", c.activity);
    }
    // The edge writer takes its key from the caller. Calling it twice in one object gives the same
    // two members that the whole activity ends with.
    EXPECT_EQ(members_written(
                  [](base::json::Writer& writer)
                  {
                      serialize_note_activity_edge(writer, "below", std::nullopt);
                      serialize_note_activity_edge(writer, "above", NoteActivityEdge{0.75f, true});
                  }),
              R"({"below":null,"above":{"velocity":0.75,"onset":true}})");
}

TEST(NoteActivity, WritesANonFiniteVelocityAsNull)
{
    // Each special value is put in all three places that hold a velocity: a pitch, the edge below
    // and the edge above. The onset flags beside them must come through unchanged.
    for (float special : {nan, inf, -inf})
    {
        SCOPED_TRACE(special);
        const NoteActivity activity{
            {{60, special, true}}, NoteActivityEdge{special, false}, NoteActivityEdge{special, true}};
        EXPECT_EQ(
            members_written([&](base::json::Writer& writer) { serialize_note_activity(writer, activity); }),
            R"({"activity":{"pitches":[{"pitch":60,"velocity":null,"onset":true}],)"
            R"("below":{"velocity":null,"onset":false},"above":{"velocity":null,"onset":true}}})");
    }
}

TEST(OutputDeviceError, WritesEachRemedyOrNull)
{
    struct Case
    {
        std::optional<OutputDeviceError> error;
        std::string golden;
    };
    // Two levels can be missing. Without an error the whole member is null; with an error but no
    // remedy only "remedy" is null and the message remains.
    const Case cases[] = {
        {std::nullopt, R"({"error":null})"},
        {OutputDeviceError{"The device \"USB\" is gone", std::nullopt},
         R"({"error":{"message":"The device \"USB\" is gone","remedy":null}})"},
        {OutputDeviceError{"gone", OutputDeviceRemedy::use_system_default_device},
         R"({"error":{"message":"gone","remedy":"use_system_default_device"}})"},
        {OutputDeviceError{"too small", OutputDeviceRemedy::use_device_buffer_size},
         R"({"error":{"message":"too small","remedy":"use_device_buffer_size"}})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.golden);
        std::string text = members_written([&](base::json::Writer& writer)
                                           { serialize_output_device_error(writer, c.error); });
        EXPECT_EQ(text, c.golden);
        expect_member_reads_back(text, "error", c.error);
    }
}

// The last number would read as -1 if it passed through a signed 32-bit type.
TEST(VoiceIdDebugText, NamesTheTypeAndTheNumber)
{
    EXPECT_EQ(voice_id_debug_text(0), "VoiceId(0)");
    EXPECT_EQ(voice_id_debug_text(7), "VoiceId(7)");
    EXPECT_EQ(voice_id_debug_text(4294967295u), "VoiceId(4294967295)");
}

} // namespace protocol_answer_process_views_test
