/*
 * Checks the two forms a QueryError takes: the JSON reply that refuses a query, and the sentence
 * message() returns. Two tables pair error kinds with their expected text, one table per form, and
 * a last test covers an error whose path the JSON reply cannot carry. The rows share the ids
 * declared at the top, and their expected texts name those ids as $clip, $step and so on. Such a
 * text goes through golden() before it is compared, so a row is not the literal output.
 */
#include "backend/src/protocol/answer/query_error.h"

#include "backend/src/protocol/answer/query_task.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace protocol_answer_query_error_test
{

using namespace backend::protocol::answer;
using corvane::document::AssetId;
using corvane::document::ChannelId;
using corvane::document::ClipId;
using corvane::document::ClipInputId;
using corvane::document::InstanceId;
using corvane::document::ModulatorId;
using corvane::document::StepId;
using protocol_answer_fixture::golden;
using protocol_answer_fixture::id_of;

// Each id is built from its own byte, so a writer or sentence that puts the channel where the step
// belongs gives a different text instead of passing by chance. The byte shows in the UUID: 0xc1
// gives c1000000-0000-0000-0000-0000000000c1.
const ClipId clip = id_of<ClipId>(0xc1);
const InstanceId instance = id_of<InstanceId>(0x11);
const ClipInputId input = id_of<ClipInputId>(0x22);
const ChannelId channel = id_of<ChannelId>(0x33);
const StepId step = id_of<StepId>(0x44);
const AssetId asset = id_of<AssetId>(0xa5);
const ModulatorId modulator = id_of<ModulatorId>(0x55);

// The whole reply refusing a query with `error`.
std::string refusal_text(QueryError error)
{
    // The error travels as a failed result, the same argument that would otherwise hold an answer,
    // so the refusal takes the path of a real reply.
    base::Result<std::string> text = write_query_reply(base::fail(std::move(error)));
    // An ASSERT macro cannot be used here, since it returns void from a function that must return
    // a string. EXPECT records the writer's message and lets the function go on.
    EXPECT_TRUE(text.ok()) << text.error().message;
    // A failed write gives an empty string instead of dereferencing a result that holds no text.
    // The caller's comparison then fails as well, because its expected reply is not empty.
    return text.ok() ? *text : std::string();
}

// Whole strings are compared, so the order of members counts as much as their values: "type" comes
// first, then the members in the order of each row. A new kind of error needs a row here and one
// in the sentence table below.
TEST(QueryError, EveryKindWritesItsTypeThenItsMembersInOrder)
{
    using E = QueryError;
    const struct
    {
        QueryError error;
        // Shares its name with the fixture's golden() function. The member is reached only through
        // c.golden, so the call in the loop still finds the function.
        std::string golden;
    } cases[] = {
        {{E::UnknownProject{}}, R"({"type":"unknown_project"})"},
        {{E::OutputDeviceList{}}, R"({"type":"output_device_list"})"},
        {{E::ExampleList{"Permission denied"}}, R"({"type":"example_list","reason":"Permission denied"})"},
        {{E::UnknownClip{clip}}, R"({"type":"unknown_clip","clip":"$clip"})"},
        {{E::UnknownInstance{clip, instance}},
         R"({"type":"unknown_instance","clip":"$clip","instance":"$instance"})"},
        // "input": the core input's text here, a clip input's UUID in the next kind.
        {{E::UnknownCoreInput{clip, "speed"}},
         R"({"type":"unknown_core_input","clip":"$clip","input":"speed"})"},
        {{E::UnknownInput{clip, input}}, R"({"type":"unknown_input","clip":"$clip","input":"$input"})"},
        {{E::UnknownModulator{clip, modulator}},
         R"({"type":"unknown_modulator","clip":"$clip","modulator":"$modulator"})"},
        {{E::UnknownChannel{clip, channel}},
         R"({"type":"unknown_channel","clip":"$clip","channel":"$channel"})"},
        {{E::UnknownStep{clip, channel, step}},
         R"({"type":"unknown_step","clip":"$clip","channel":"$channel","step":"$step"})"},
        {{E::NothingToCopy{}}, R"({"type":"nothing_to_copy"})"},
        {{E::NotADevice{clip, channel, step}},
         R"({"type":"not_a_device","clip":"$clip","channel":"$channel","step":"$step"})"},
        {{E::UnknownParam{clip, "cutoff"}}, R"({"type":"unknown_param","clip":"$clip","param":"cutoff"})"},
        {{E::AudioBeyondFrameRange{clip}}, R"({"type":"audio_beyond_frame_range","clip":"$clip"})"},
        {{E::UnknownAsset{asset}}, R"({"type":"unknown_asset","asset":"$asset"})"},
        {{E::ProjectNotSaved{}}, R"({"type":"project_not_saved"})"},
        {{E::RelativeAssetPath{"kick.wav"}}, R"({"type":"relative_asset_path","path":"kick.wav"})"},
        {{E::UnreadableAsset{"/s/\"a\"\\b.wav", "No such file or directory\nat open"}},
         R"({"type":"unreadable_asset","path":"/s/\"a\"\\b.wav","reason":"No such file or directory\nat open"})"},
        // "channel": an unsigned number here, a channel's UUID in the mixer kinds.
        {{E::AssetChannelOutOfRange{"/s/a.wav", 2, 2}},
         R"({"type":"asset_channel_out_of_range","path":"/s/a.wav","channel":2,"channels":2})"},
        {{E::AssetFramesOutOfRange{"/s/a.wav", 0, 4294967295u, 48000}},
         R"({"type":"asset_frames_out_of_range","path":"/s/a.wav","start":0,"end":4294967295,"frames":48000})"},
    };
    for (const auto& c : cases)
    {
        // All rows share one expectation, so the trace is what tells which row failed.
        SCOPED_TRACE(c.golden);
        // Rows hold just the error object, and the envelope is added here. The first row becomes
        // {"status":"error","error":{"type":"unknown_project"}}.
        EXPECT_EQ(refusal_text(c.error), golden(R"({"status":"error","error":)" + c.golden + "}"));
    }
}

// The sentences may name ids in another order than the JSON does: UnknownInstance holds clip then
// instance, yet its sentence starts with the instance.
TEST(QueryError, EveryKindDisplaysItsSentence)
{
    using E = QueryError;
    // Two rows differ from the JSON table. UnreadableAsset holds the byte 0xFE, which a JSON reply
    // would refuse, and the frame range starts at 10 instead of 0. The channel row has 2 against a
    // count of 2, the first number outside, since valid channels end at 1.
    const struct
    {
        QueryError error;
        std::string text;
    } cases[] = {
        {{E::UnknownProject{}}, "the project is not in the workspace"},
        {{E::OutputDeviceList{}}, "could not list the audio output devices"},
        {{E::ExampleList{"Permission denied"}}, "could not list the example projects: Permission denied"},
        {{E::UnknownClip{clip}}, "clip $clip is not in the document"},
        {{E::UnknownInstance{clip, instance}}, "instance $instance is not in clip $clip"},
        {{E::UnknownCoreInput{clip, "speed"}}, "core input \"speed\" is not on clip $clip"},
        {{E::UnknownInput{clip, input}}, "input $input is not on clip $clip"},
        {{E::UnknownModulator{clip, modulator}}, "modulator $modulator is not in the patch of clip $clip"},
        {{E::UnknownChannel{clip, channel}}, "channel $channel is not in the mixer of clip $clip"},
        {{E::UnknownStep{clip, channel, step}}, "step $step is not on channel $channel of clip $clip"},
        {{E::NothingToCopy{}}, "a copy needs at least one device"},
        {{E::NotADevice{clip, channel, step}},
         "step $step on channel $channel of clip $clip is a send, not a device"},
        {{E::UnknownParam{clip, "cutoff"}}, "param cutoff names nothing on its target in clip $clip"},
        {{E::AudioBeyondFrameRange{clip}},
         "clip $clip reaches past frame 4294967295, the last Vessik can address"},
        {{E::UnknownAsset{asset}}, "asset $asset is not in the registry"},
        {{E::ProjectNotSaved{}}, "the project has no location on disk to read assets from"},
        {{E::RelativeAssetPath{"kick.wav"}}, "asset path kick.wav is not absolute"},
        // A path the reply could not carry still reads, with U+FFFD for the stray byte.
        {{E::UnreadableAsset{"/s/\xfe.wav", "No such file or directory"}},
         "could not read asset /s/\xef\xbf\xbd.wav: No such file or directory"},
        {{E::AssetChannelOutOfRange{"/s/a.wav", 2, 2}},
         "channel 2 is outside asset /s/a.wav, whose channel count is 2"},
        {{E::AssetFramesOutOfRange{"/s/a.wav", 10, 4294967295u, 48000}},
         "frames 10..4294967295 are outside asset /s/a.wav, whose frame count is 48000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Calls message() directly, with no JSON writer involved, which is why a path with a stray
        // byte can have a row here.
        EXPECT_EQ(c.error.message(), golden(c.text));
    }
}

// Counterpart of the U+FFFD row above: the sentence replaces the stray byte, while the reply fails
// as a whole and yields no partial JSON.
TEST(QueryError, APathThatIsNotUtf8RefusesTheWholeReply)
{
    base::Result<std::string> text =
        write_query_reply(base::fail(QueryError{QueryError::UnreadableAsset{"/s/\xfe.wav", "gone"}}));
    // Must stop the test when the write succeeds, because error() on the next line is only
    // meaningful for a failed result.
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().message, base::json::text::path_not_utf8);
}

} // namespace protocol_answer_query_error_test
