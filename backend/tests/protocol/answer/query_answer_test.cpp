/*
 * Checks the complete reply text for the kinds of query answer, from the audio engine and the
 * document to the clipboard. Helper functions build the larger answers, and one table pairs each
 * answer with its golden object. The shared loop then puts that object into the ok envelope, fills
 * in the sample identifiers and compares it with what write_query_reply returns. Separate tests
 * cover nested import folders, the history members used inside an event, and paths that can't be
 * written as JSON text, where the reply as a whole must fail.
 */
#include "backend/src/protocol/answer/query_answer.h"

#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/answer/query_task.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace protocol_answer_query_answer_test
{

using namespace backend::protocol::answer;
using corvane::document::AssetId;
using corvane::document::ChannelId;
using corvane::document::ClipId;
using corvane::document::Diagnostic;
using corvane::document::FolderId;
using corvane::document::ScalarValue;
using corvane::document::StepId;
using corvane::document::clip::context::ContextKind;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::tree::ClipTreeEntry;
using corvane::run::LoadFailureKind;
using protocol_answer_fixture::golden;
using protocol_answer_fixture::id_of;
using protocol_answer_fixture::members_written;
using protocol_answer_fixture::written;

// These identifiers have to agree with what golden() puts in for $clip, $channel, $step and
// $asset. The numbers differ, so an identifier written in the wrong member changes the text.
const ClipId clip = id_of<ClipId>(0xc1);
const ChannelId channel = id_of<ChannelId>(0x33);
const StepId step = id_of<StepId>(0x44);
const AssetId asset = id_of<AssetId>(0xa5);
const backend::protocol::ProjectId project = id_of<backend::protocol::ProjectId>(0x77);
const FolderId folder = id_of<FolderId>(0xf1);
// The project and the folder are spliced into the golden text by hand, so their written form is
// kept here next to the values: 0x77 fills the first and the last byte.
const std::string project_text = "77000000-0000-0000-0000-000000000077";
const std::string folder_text = "f1000000-0000-0000-0000-0000000000f1";
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The whole reply answering a query with `answer`.
std::string answer_text(QueryAnswer answer)
{
    // The answer is taken by value and moved on, so the table's entry is copied once for the call
    // and remains usable.
    base::Result<std::string> text = write_query_reply(std::move(answer));
    EXPECT_TRUE(text.ok()) << text.error().message;
    // A failed reply gives an empty string, which can't equal any golden text, so the comparison
    // in the caller fails as well as the EXPECT above.
    return text.ok() ? *text : std::string();
}

struct AnswerCase
{
    QueryAnswer answer;
    // The answer object, each $name a sample identifier.
    std::string golden;
};

// Fills the engine view with a mix of present and absent values: a rate of 48000 with 44100
// pending, no buffer size and an error with a remedy. The different rates would reveal a swap of
// the current and the pending one.
QueryAnswer audio_engine_answer()
{
    AudioEngineView engine{
        project,
        3,
        48000,
        std::nullopt,
        OutputDeviceError{"The device is gone", OutputDeviceRemedy::use_system_default_device},
        44100,
        {}};
    // The initialiser follows the order of the struct, cause, path, clips and asset, while the
    // JSON puts the asset first and then path, cause and clips. The golden text checks the written
    // order, not this one.
    engine.load_failures = {
        AssetCheckFailure{{LoadFailureKind::missing, std::nullopt}, "kick.wav", {clip}, asset}};
    return {QueryAnswer::AudioEngine{engine}};
}

// A document with one clip: its members in order, then the revision beside it.
AnswerCase document_case()
{
    DocumentView document;
    document.properties = DocumentPropertiesView{"Song", {"Ann"}, "", 48000, {}};
    document.tree.top_level = {ClipTreeEntry::clip(clip)};
    document.clips.entries.push_back({clip, ClipView{}});
    // The clip's own text comes from the clip writer, so this case pins only what the document
    // puts around it. A change in the form of a clip doesn't break this test.
    const std::string clip_view =
        written([](base::json::Writer& writer) { serialize_clip_view(writer, ClipView{}); });
    // The clip shows up twice, as an entry of the tree and as a key of "clips". The revision
    // stands beside "document", not inside it, so the closing braces before it end the clips map
    // and the document.
    return {
        {QueryAnswer::Document{document, 12}},
        R"({"type":"document","document":{"properties":{"name":"Song","authors":["Ann"],"description":"",)"
        R"("sample_rate":48000,"context_values":[]},"tree":{"folders":{},)"
        R"("top_level":[{"type":"clip","id":"$clip"}]},"clips":{"$clip":)" +
            clip_view + R"(}},"revision":12})"};
}

ContextView tempo_context()
{
    // The default of 120 is given twice and written in two ways: as a tagged scalar under "input"
    // and as a bare number under "source". The two missing optional values become null.
    return ContextView{
        ContextKind::tempo,
        InputParamView{"Tempo", ScalarValue::decimal(120.0f), 20.0f, 999.0f, std::nullopt, std::nullopt},
        DecimalInputContent{false, 120.0f, 20.0f, 999.0f}};
}

ClipTimingsView single_timing()
{
    ClipTimingsView timings;
    // The braces name std::uint32_t explicitly so that the literal selects that alternative of the
    // status, which is written as type "known" with the value 0.
    timings.clips.entries = {{clip, ClipTimingStatus{std::uint32_t{0}}}};
    // The key is the number 0, but JSON keys are strings, so it is written as "0". The "timings"
    // map is left empty and still appears as {}.
    timings.tempi.entries = {{0, TempoRangeView{120.0, 120.0}}};
    return timings;
}

TEST(QueryAnswer, EveryKindWritesItsTypeThenItsMembersInOrder)
{
    using A = QueryAnswer;
    // Many kinds appear twice, once filled and once default-made, to show that an absent value
    // keeps its key and becomes null, while an empty list becomes []. The revision row with
    // 4294967295 covers the top of the 32-bit unsigned range, and a NaN peak is written as null
    // beside its intact partner. In the import rows, "skipped" is present for a folder even when
    // empty, but a file or an unsupported item has no further members.
    const AnswerCase cases[] = {
        {audio_engine_answer(),
         R"({"type":"audio_engine","audio_engine":{"project":"77000000-0000-0000-0000-000000000077",)"
         R"("voice_count":3,"sample_rate":48000,"buffer_size":null,"error":{"message":"The device is gone",)"
         R"("remedy":"use_system_default_device"},"pending_sample_rate":44100,"load_failures":[{"asset":"$asset",)"
         R"("path":"kick.wav","cause":{"type":"missing"},"clips":["$clip"]}]}})"},
        {{A::AudioEngine{}},
         R"({"type":"audio_engine","audio_engine":{"project":null,"voice_count":0,"sample_rate":null,)"
         R"("buffer_size":null,"error":null,"pending_sample_rate":null,"load_failures":[]}})"},
        document_case(),
        {{A::Document{}},
         R"({"type":"document","document":{"properties":{"name":"","authors":[],"description":"",)"
         R"("sample_rate":0,"context_values":[]},"tree":{"folders":{},"top_level":[]},"clips":{}},"revision":0})"},
        {{A::Revision{7}}, R"({"type":"revision","revision":7})"},
        {{A::Revision{4294967295u}}, R"({"type":"revision","revision":4294967295})"},
        {{A::ViewState{{folder}}},
         R"({"type":"view_state","view_state":{"expanded_folders":[")" + folder_text + R"("]}})"},
        {{A::InputPathName{"Tempo"}}, R"({"type":"input_path_name","name":"Tempo"})"},
        {{A::InputPathName{}}, R"({"type":"input_path_name","name":null})"},
        {{A::AudioImport{{AudioImportTarget::File{}}}},
         R"({"type":"audio_import","import":{"kind":"file"}})"},
        {{A::AudioImport{{AudioImportTarget::Unsupported{}}}},
         R"({"type":"audio_import","import":{"kind":"unsupported"}})"},
        {{A::AudioImport{{AudioImportTarget::Folder{{"Drums", {}, {"kick.wav"}}, {}}}}},
         R"({"type":"audio_import","import":{"kind":"folder","folder":{"name":"Drums","folders":[],)"
         R"("files":["kick.wav"]},"skipped":[]}})"},
        {{A::AudioImport{
             {AudioImportTarget::Folder{{"Drums", {}, {}},
                                        {{"/s/Drums/\xef\xbf\xbd.wav", "the path isn't valid UTF-8"},
                                         {"/s/Drums/x", "Permission denied"}}}}}},
         R"({"type":"audio_import","import":{"kind":"folder","folder":{"name":"Drums","folders":[],"files":[]},)"
         R"("skipped":[{"path":"/s/Drums/)"
         "\xef\xbf\xbd"
         R"(.wav","reason":"the path isn't valid UTF-8"},)"
         R"({"path":"/s/Drums/x","reason":"Permission denied"}]}})"},
        {{A::AudioPeaks{{{-0.5f, 0.25f}, {nan, 1.0f}}}},
         R"({"type":"audio_peaks","peaks":[{"min":-0.5,"max":0.25},{"min":null,"max":1.0}]})"},
        {{A::Path{"/home/ann/Song"}}, R"({"type":"path","path":"/home/ann/Song"})"},
        {{A::Path{}}, R"({"type":"path","path":null})"},
        {{A::DisplayName{"Song \"1\""}}, R"({"type":"display_name","name":"Song \"1\""})"},
        {{A::Dirty{true}}, R"({"type":"dirty","dirty":true})"},
        {{A::Dirty{false}}, R"({"type":"dirty","dirty":false})"},
        {{A::History{{"Rename Clip", std::nullopt}}},
         R"({"type":"history","labels":{"undo":"Rename Clip","redo":null}})"},
        {{A::History{}}, R"({"type":"history","labels":{"undo":null,"redo":null}})"},
        {{A::Diagnostics{{Diagnostic::DependencyCycle{{clip}}}}},
         R"({"type":"diagnostics","diagnostics":[{"severity":"error","location":{"type":"clips","clips":["$clip"]},)"
         R"("kind":{"type":"dependency_cycle","members":["$clip"]}}]})"},
        {{A::ChannelUpmixes{{ChannelUpmixView{clip, channel, UpmixFromSend{channel, step}}}}},
         R"({"type":"channel_upmixes","upmixes":[{"clip":"$clip","channel":"$channel",)"
         R"("from":{"type":"send","channel":"$channel","step":"$step"}}]})"},
        {{A::ClipContexts{{ClipContextView{clip, {ContextKind::tempo}, {}}}}},
         R"({"type":"clip_contexts","contexts":[{"clip":"$clip","needs":["tempo"],"provides":[]}]})"},
        {{A::ClipTimings{single_timing()}},
         R"({"type":"clip_timings","timings":{"clips":{"$clip":{"type":"known","value":0}},"timings":{},)"
         R"("tempi":{"0":{"min_bpm":120.0,"max_bpm":120.0}}}})"},
        {{A::HandedTempo{TempoRange{90.0, 140.5}}},
         R"({"type":"handed_tempo","tempo":{"min_bpm":90.0,"max_bpm":140.5}})"},
        {{A::HandedTempo{}}, R"({"type":"handed_tempo","tempo":null})"},
        {{A::FailedAssetScans{{asset}}}, R"({"type":"failed_asset_scans","assets":["$asset"]})"},
        {{A::Recents{{{"/home/ann/Song", "Song", true}, {"/gone/Old", "Old", false}}}},
         R"({"type":"recents","recents":[{"path":"/home/ann/Song","name":"Song","available":true},)"
         R"({"path":"/gone/Old","name":"Old","available":false}]})"},
        {{A::Examples{{{"/usr/share/examples/Beat.corvane", "Beat"}}}},
         R"({"type":"examples","examples":[{"path":"/usr/share/examples/Beat.corvane","name":"Beat"}]})"},
        {{A::DistributionChannel{DistributionChannel::alpha}},
         R"({"type":"distribution_channel","channel":"alpha"})"},
        {{A::DistributionChannel{DistributionChannel::stable}},
         R"({"type":"distribution_channel","channel":"stable"})"},
        {{A::DistributionChannel{}}, R"({"type":"distribution_channel","channel":null})"},
        {{A::VessikVersion{"0.22.0"}}, R"({"type":"vessik_version","version":"0.22.0"})"},
        {{A::AudioExtensions{{"wav", "flac"}}}, R"({"type":"audio_extensions","extensions":["wav","flac"]})"},
        {{A::Contexts{{tempo_context()}}},
         R"({"type":"contexts","contexts":[{"context":"tempo","input":{"name":"Tempo",)"
         R"("default_value":{"type":"decimal","value":120.0},"min":20.0,"max":999.0,"modulation":null,)"
         R"("drag":null},"source":{"type":"decimal_input","bipolar":false,"default_value":120.0,"min":20.0,)"
         R"("max":999.0}}]})"},
        {{A::Settings{{{"Ann", "Bo"},
                       ChosenOutputDevice{"hw:1", "USB Audio"},
                       256,
                       "Could not parse `/c/settings.json`: expected value at line 1 column 1"}}},
         R"({"type":"settings","settings":{"default_authors":["Ann","Bo"],)"
         R"("output_device":{"id":"hw:1","name":"USB Audio"},"buffer_size":256,)"
         R"("unsaved_reason":"Could not parse `/c/settings.json`: expected value at line 1 column 1"}})"},
        {{A::Settings{}},
         R"({"type":"settings","settings":{"default_authors":[],"output_device":null,"buffer_size":null,)"
         R"("unsaved_reason":null}})"},
        {{A::OutputDevices{{{"hw:1", "USB Audio", 48000, {44100, 48000}, {}}}, "hw:1"}},
         R"({"type":"output_devices","devices":[{"id":"hw:1","name":"USB Audio","sample_rate":48000,)"
         R"("sample_rates":[44100,48000],"buffer_sizes":[]}],"default_device":"hw:1"})"},
        {{A::OutputDevices{{{"hw:2", "Line", std::nullopt, {}, {32, 2048}}}, std::nullopt}},
         R"({"type":"output_devices","devices":[{"id":"hw:2","name":"Line","sample_rate":null,)"
         R"("sample_rates":[],"buffer_sizes":[32,2048]}],"default_device":null})"},
        {{A::ClipboardText{"corvane devices\n{\"v\":14}"}},
         R"({"type":"clipboard_text","text":"corvane devices\n{\"v\":14}"})"},
        {{A::ClipboardContent{{ClipboardContentView::Foreign{}}}},
         R"({"type":"clipboard_content","content":{"type":"foreign"}})"},
        {{A::ClipboardContent{{ClipboardContentView::OtherFormat{13, 14}}}},
         R"({"type":"clipboard_content","content":{"type":"other_format","format":13,"supported":14}})"},
        {{A::ClipboardContent{{ClipboardContentView::Unreadable{"the clipboard content lists no devices"}}}},
         R"({"type":"clipboard_content","content":{"type":"unreadable",)"
         R"("reason":"the clipboard content lists no devices"}})"},
        {{A::ClipboardContent{
             {ClipboardContentView::Devices{{DeviceKind::gain, DeviceKind::to_stereo}, std::nullopt}}}},
         R"({"type":"clipboard_content","content":{"type":"devices","kinds":["gain","to_stereo"],"refusal":null}})"},
        {{A::ClipboardContent{{ClipboardContentView::Devices{
             {DeviceKind::pan}, "Pasting here would hand notes pan, which it does not accept."}}}},
         R"({"type":"clipboard_content","content":{"type":"devices","kinds":["pan"],)"
         R"("refusal":"Pasting here would hand notes pan, which it does not accept."}})"},
    };
    for (const AnswerCase& c : cases)
    {
        // The trace shows the golden text before the identifiers are filled in, so a failing row
        // can be searched for in the table as it stands.
        SCOPED_TRACE(c.golden);
        // The envelope is added here once instead of in each row. golden() runs over the joined
        // text, so it replaces the $ names wherever they occur, including in keys.
        EXPECT_EQ(answer_text(c.answer), golden(R"({"status":"ok","data":)" + c.golden + "}"));
    }
}

TEST(QueryAnswer, AnImportFolderNestsItsSubfoldersInTheScansOrder)
{
    // The initialiser gives the name, then the subfolders, then the files, and the JSON keeps that
    // order at each depth. "Kicks" sits two levels down to show that the writer recurses, and
    // "Empty" shows that a folder without content is kept rather than dropped.
    const AudioFolder tree{"Samples",
                           {AudioFolder{"Drums", {AudioFolder{"Kicks", {}, {"808.wav", "909.flac"}}}, {}},
                            AudioFolder{"Empty", {}, {}}},
                           {"loop.ogg"}};
    EXPECT_EQ(written([&](base::json::Writer& writer) { serialize_audio_folder(writer, tree); }),
              R"({"name":"Samples","folders":[{"name":"Drums","folders":[{"name":"Kicks","folders":[],)"
              R"("files":["808.wav","909.flac"]}],"files":[]},{"name":"Empty","folders":[],"files":[]}],)"
              R"("files":["loop.ogg"]})");
}

TEST(QueryAnswer, TheHistoryFollowsTheProjectInItsEvent)
{
    EXPECT_EQ(members_written(
                  [](base::json::Writer& writer)
                  {
                      // Members appear in the order of the calls, so the project must be written
                      // first. serialize_history adds only its "labels" member and no "type",
                      // which is what lets it share an object with other members.
                      serialize_project_field(writer, project);
                      serialize_history(writer, UndoLabels{std::nullopt, "Add Note"});
                  }),
              R"({"project":")" + project_text + R"(","labels":{"undo":null,"redo":"Add Note"}})");
}

TEST(QueryAnswer, APathThatIsNotUtf8RefusesTheWholeReply)
{
    // The byte \xfe can't occur in UTF-8 at all, and \xc3 needs a continuation byte but is
    // followed by a dot. The names hold \xef\xbf\xbd, the valid encoding of the replacement
    // character, so the paths alone cause the refusal. The first recent entry is fine, yet the
    // reply isn't cut down to it.
    const QueryAnswer answers[] = {
        {QueryAnswer::Recents{{{"/home/ann/Song", "Song", true}, {"/home/\xfe", "\xef\xbf\xbd", true}}}},
        {QueryAnswer::Examples{{{"/examples/\xc3.corvane", "\xef\xbf\xbd"}}}},
    };
    for (const QueryAnswer& answer : answers)
    {
        base::Result<std::string> text = write_query_reply(answer);
        // Must come before the error is read below, as a successful result has no error to look
        // at.
        ASSERT_FALSE(text.ok());
        // Both answers have to report the same shared message constant, so the wording can change
        // in one place without touching this test.
        EXPECT_EQ(text.error().message, base::json::text::path_not_utf8);
    }
}

} // namespace protocol_answer_query_answer_test
