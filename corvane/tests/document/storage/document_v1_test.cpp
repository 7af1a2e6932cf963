/*
 * Checks that a version 1 document, held whole in `document.json`, is read into `DocumentV1`
 * complete, and that bad input gives the exact load error. The JSON is spliced together from
 * string constants, and the expected document is built from the same constants, each read alone by
 * its own reader, so both sides can be compared. The tests go through `read_bundle`, except the
 * one on core kinds, which calls `read_document_v1` on a parsed value. Many edge cases are single
 * edits of one valid text.
 */
#include "corvane/src/document/storage/document_json.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/flat_tree_to_folders.h"
#include "corvane/src/document/storage/read_bundle.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/fake_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace document_storage_document_v1_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;

// The ids carry their JSON quotes, so each can be spliced in as a key or as a value. Constants in
// this file are initialized in the order they are defined, so an id must stand above the texts
// that use it.
const std::string asset = R"("a1000000-0000-4000-8000-000000000001")";
const std::string clip_a = R"("c1000000-0000-4000-8000-000000000001")";
const std::string clip_b = R"("c2000000-0000-4000-8000-000000000001")";
const std::string instance = R"("b1000000-0000-4000-8000-000000000001")";
const std::string channel = R"("31000000-0000-4000-8000-000000000001")";
const std::string send_channel = R"("32000000-0000-4000-8000-000000000001")";
const std::string modulator = R"("21000000-0000-4000-8000-000000000001")";
const std::string row_a = R"("e1000000-0000-4000-8000-000000000001")";
const std::string row_b = R"("e2000000-0000-4000-8000-000000000001")";
const std::string row_c = R"("e3000000-0000-4000-8000-000000000001")";
const std::string folder_outer = R"("f1000000-0000-4000-8000-000000000001")";
const std::string folder_inner = R"("f2000000-0000-4000-8000-000000000001")";

// Goes into the document and is also read alone for the expected side, so an edit here changes
// both together. The null `codec` and `sample_format` must be accepted.
const std::string assets_text =
    R"({"entries":{)" + asset +
    R"(:{"path":"assets/kick.wav","original_filename":"kick.wav","imported_at":"2024-01-02T03:04:05Z",)"
    R"("content_hash":"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",)"
    R"("file_size_bytes":1234,"kind":{"audio":{"container":"wav","codec":null,"sample_format":null,)"
    R"("bits_per_sample":16,"sample_rate":44100,"channels":2,"channel_layout":"stereo",)"
    R"("duration_frames":48000}}}}})";

// The nested values of the clips, each also read alone by its own reader for the expected document.
struct ClipTexts
{
    // The constants below fill these fields by position, and since all are strings a swapped pair
    // would still compile.
    std::string core;
    std::string core_input_values;
    std::string instances;
    std::string patch;
    std::string mixer;
    std::string connections;
};

// The edge cases search for the empty patch and the empty connections to cut them out, so the
// texts must stay exactly as they are spliced into a clip.
const std::string empty_patch = R"({"modulators":{},"order":[]})";
const std::string empty_mixer = R"({"channels":[],"outputs":[]})";
const std::string empty_connections = R"({"inputs":[],"outputs":[]})";
// The loop, stack and choice cores refer to this instance by its id, so core and map have to name
// the same one.
const std::string instance_of_a = "{" + instance + R"(:{"clip":)" + clip_a + R"(,"input_values":{}}})";

// The fullest clip, with its parts tied together by ids. The modulator in `patch` is the source
// for parameter 2 of step 0 on the channel "Main", and the second step of that channel sends to
// the channel "Verb". An input is a pair of a target and a list of sources; an output is a pair of
// a channel and a target.
const ClipTexts texts_a{
    R"({"audio":{"asset_id":)" + asset +
        R"(,"range":{"head_start":0,"body_start":0,"tail_start":48000,"tail_end":48000}}})",
    R"({"gain":{"number":0.5},"mute":{"bool":true}})",
    "{}",
    R"({"modulators":{)" + modulator +
        R"(:{"name":"Wobble","content":{"lfo":{"frequency":2,"bipolar":true}}}},)"
        R"("order":[)" +
        modulator + "]}",
    R"({"channels":[{"id":)" + channel +
        R"(,"name":"Main","input_type":"audio_stereo","steps":[)"
        R"({"name":"Loud","kind":{"device":{"gain":{"db":-6}}}},)"
        R"({"name":"Out","kind":{"send":)" +
        send_channel +
        R"(},"bypassed":true,"label":"l"}]},)"
        R"({"id":)" +
        send_channel +
        R"(,"name":"Verb","input_type":"audio_stereo","steps":[]}],)"
        R"("outputs":[)" +
        channel + "]}",
    R"({"inputs":[[{"device_param":{"channel":)" + channel +
        R"(,"step_index":0,"param_index":2}},)"
        R"([{"modulator":)" +
        modulator +
        R"(,"mapping":{"type":"number","depth":0.5}}]]],)"
        R"("outputs":[[)" +
        channel + R"(,{"core_output":"main"}]]})",
};
// The child of the loop is an instance of clip A, so clip B refers to the other clip in
// `clips_text`.
const ClipTexts texts_b{R"({"loop":{"child":)" + instance + "}}",
                        "{}",
                        instance_of_a,
                        empty_patch,
                        empty_mixer,
                        empty_connections};
const ClipTexts texts_stack{R"({"stack":{"layers":[)" + instance + "]}}",
                            "{}",
                            instance_of_a,
                            empty_patch,
                            empty_mixer,
                            empty_connections};
// Has no instances and nothing in its collections. The edge cases build on it because so short a
// text leaves little for a search to match by mistake.
const ClipTexts texts_sequence{
    R"({"sequence":{"stages":[]}})", "{}", "{}", empty_patch, empty_mixer, empty_connections};
const ClipTexts texts_choice{R"({"choice":{"options":[)" + instance + "]}}",
                             "{}",
                             instance_of_a,
                             empty_patch,
                             empty_mixer,
                             empty_connections};

// `head` holds the members ahead of `core` and must end with a comma unless it is empty, as no
// separator is added here.
std::string clip_object(const std::string& head, const ClipTexts& t)
{
    return "{" + head + R"("core":)" + t.core + R"(,"core_input_values":)" + t.core_input_values +
           R"(,"instances":)" + t.instances + R"(,"patch":)" + t.patch + R"(,"mixer":)" + t.mixer +
           R"(,"connections":)" + t.connections + "}";
}

// The nine elements are matched by position. `name` is inserted as raw JSON, so it has to be
// `null` or a quoted string, and the third element, the public flag, is fixed at false.
std::string clip_array(const std::string& name, int color, const ClipTexts& t)
{
    return "[" + name + "," + std::to_string(color) + ",false," + t.core + "," + t.core_input_values + "," +
           t.instances + "," + t.patch + "," + t.mixer + "," + t.connections + "]";
}

// Gives the value of one entry in `nodes`; the caller writes the row id in front as its key.
std::string clip_row(const std::string& clip)
{
    return R"({"kind":{"clip":)" + clip + "}}";
}

// Clip A at the top, clip B two folders down.
const std::string tree_text = R"({"nodes":{)" + row_a + ":" + clip_row(clip_a) + "," + folder_outer +
                              R"(:{"kind":{"folder":{"name":"Drums","children":[)" + folder_inner + "]}}}," +
                              folder_inner + R"(:{"kind":{"folder":{"name":"Kicks","children":[)" + row_b +
                              "]}}}," + row_b + ":" + clip_row(clip_b) + R"(},"top_level":[)" + row_a + "," +
                              folder_outer + "]}";

// Mixes both written forms in one map: A is an object, B an array with a null name. The member `x`
// of A is unknown and must be skipped.
const std::string clips_text = "{" + clip_a + ":" +
                               clip_object(R"("name":"Kick","color":3,"public":true,"x":1,)", texts_a) + "," +
                               clip_b + ":" + clip_array("null", 7, texts_b) + "}";

// The default tree places clips A and B, so a call with other clips brings its own. The order of
// the members matters to edits that hit the first match of a text.
std::string document_json(const std::string& clips, const std::string& tree = tree_text)
{
    return R"({"version":1,"document":{"name":"First","authors":["Ann","Bo"],"sample_rate":44100,"assets":)" +
           assets_text + R"(,"clips":)" + clips + R"(,"clip_tree":)" + tree + "}}";
}

// The `ASSERT_` macros need a function returning void, so a failed parse is only reported here and
// the test goes on with an empty value.
base::json::Value parsed(const std::string& text)
{
    auto value = base::json::parse_value(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(*value) : base::json::Value();
}

// `T` is what `read` yields, which need not be the class the reader belongs to. A refusal is
// reported and `T{}` returned. The text after `<<` is evaluated only on failure, so `error()` is
// not called on a good result.
template <class T, auto read> T read_alone(const std::string& text)
{
    auto value = read(parsed(text));
    EXPECT_TRUE(value.ok()) << text << ": " << value.error().message;
    return value.ok() ? std::move(*value) : T{};
}

// Serves types that go through the general `read_tree`, such as ids and the map of core input
// values.
template <class T> T tree_alone(const std::string& text)
{
    auto value = base::json::read_tree<T>(parsed(text), base::json::Flavour::document);
    EXPECT_TRUE(value.ok()) << text << ": " << value.error().message;
    return value.ok() ? std::move(*value) : T{};
}

// Reads each nested text by itself and assembles the results, so comparing with a full read shows
// that every value reached the right member. `name`, `color` and `is_public` are not part of
// `ClipTexts` and keep their defaults until the caller sets them.
ClipV1 expected_clip(const ClipTexts& t)
{
    ClipV1 clip;
    clip.core = read_alone<AnyClipCoreV1, &AnyClipCoreV1::deserialize_from_value>(t.core);
    clip.core_input_values = tree_alone<std::map<CoreInputId, InputValueV1>>(t.core_input_values);
    // Unlike the other readers here, this one yields a map of its class, taken from the whole
    // `instances` object.
    clip.instances =
        read_alone<std::map<InstanceId, InstanceV1>, &InstanceV1::deserialize_from_value>(t.instances);
    clip.patch = read_alone<PatchV1, &PatchV1::deserialize_from_value>(t.patch);
    clip.mixer = read_alone<MixerV1, &MixerV1::deserialize_from_value>(t.mixer);
    clip.connections = read_alone<ConnectionsV1, &ConnectionsV1::deserialize_from_value>(t.connections);
    return clip;
}

// Takes an id constant with its quotes, because the text is parsed as JSON.
ClipId id_of(const std::string& quoted)
{
    return tree_alone<ClipId>(quoted);
}

DocumentV1 expected_document()
{
    DocumentV1 document;
    document.name = "First";
    document.authors = {"Ann", "Bo"};
    document.sample_rate = 44100;
    document.assets = read_alone<AssetRegistryV1, &AssetRegistryV1::deserialize_from_value>(assets_text);
    ClipV1 a = expected_clip(texts_a);
    a.name = "Kick";
    a.color = 3;
    a.is_public = true;
    ClipV1 b = expected_clip(texts_b);
    // The array form of B gives null for the name and false for the public flag, so those two stay
    // at their defaults.
    b.color = 7;
    document.clips.emplace(id_of(clip_a), std::move(a));
    document.clips.emplace(id_of(clip_b), std::move(b));
    document.clip_tree = read_alone<ClipTreeV1, &ClipTreeV1::deserialize_from_value>(tree_text);
    return document;
}

// `document.json` is the only file in the folder: a version 1 document needs no other.
base::Result<StoredDocument, DocumentLoadError> read_folder(const std::string& document_text)
{
    corvane_test::FakeFolder folder;
    folder.add("document.json", document_text);
    return read_bundle(folder);
}

TEST(DocumentV1, ReadsTheWholeDocumentFromDocumentJson)
{
    const DocumentV1 expected = expected_document();
    // The helpers return an empty value after a failed read, and two empty sides would compare
    // equal. The test therefore goes on only if the expected side has both clips and the first
    // one, clip A, has channels.
    ASSERT_EQ(expected.clips.size(), 2u);
    ASSERT_FALSE(expected.clips.begin()->second.mixer.channels.empty());

    auto read = read_folder(document_json(clips_text));
    ASSERT_TRUE(read.ok()) << read.error().message();
    // The result is a variant over document versions; the pointer is null when it holds another
    // one.
    const auto* document = std::get_if<DocumentV1>(&*read);
    ASSERT_NE(document, nullptr);
    // Comparing the members one by one first lets a failure name the part that differs; the
    // comparison at the end covers the document as a whole.
    EXPECT_EQ(document->name, expected.name);
    EXPECT_EQ(document->authors, expected.authors);
    EXPECT_EQ(document->sample_rate, expected.sample_rate);
    EXPECT_TRUE(document->assets == expected.assets);
    EXPECT_TRUE(document->clip_tree == expected.clip_tree);
    ASSERT_EQ(document->clips.size(), 2u);
    for (const auto& [id, clip] : expected.clips)
    {
        SCOPED_TRACE(id.to_string());
        // `at` throws on a missing key, so a lost clip has to end the test here.
        ASSERT_EQ(document->clips.count(id), 1u);
        // Whole clips, compared out of line: cheaper to build than member by member.
        EXPECT_TRUE(document->clips.at(id) == clip);
    }
    EXPECT_TRUE(*read == StoredDocument(expected));
}

// Each clip is stored under the id of clip A, while the loop, stack and choice texts hold an
// instance of clip A. There the clip contains itself, and the read is expected to accept that.
TEST(DocumentV1, ReadsEveryCoreKind)
{
    const std::vector<std::pair<std::string, ClipTexts>> kinds = {{"audio", texts_a},
                                                                  {"loop", texts_b},
                                                                  {"stack", texts_stack},
                                                                  {"sequence", texts_sequence},
                                                                  {"choice", texts_choice}};
    for (const auto& [kind, texts] : kinds)
    {
        SCOPED_TRACE(kind);
        // Without a name and with the public flag false, the color is the one member outside
        // `ClipTexts` that has to be set on the expected clip.
        const std::string clips =
            "{" + clip_a + ":" + clip_object(R"("color":1,"public":false,)", texts) + "}";
        // The default tree would also place clip B, which is not in this document.
        const std::string tree =
            R"({"nodes":{)" + row_a + ":" + clip_row(clip_a) + R"(},"top_level":[)" + row_a + "]}";
        auto read = read_document_v1(parsed(document_json(clips, tree)));
        ASSERT_TRUE(read.ok()) << read.error().message();
        ASSERT_EQ(read->clips.size(), 1u);
        ClipV1 expected = expected_clip(texts);
        expected.color = 1;
        EXPECT_TRUE(read->clips.begin()->second == expected);
    }
}

struct Edge
{
    std::string name;
    // Complete text of `document.json`, including the version, as it goes through `read_folder`.
    std::string document;
    // Empty when the read succeeds; otherwise the whole message of the load error.
    std::string error;
    // On success: the clips read, by id, and whether each is named.
    std::vector<std::pair<std::string, bool>> named;
};

// No line or column follows the message, since clips are read from a value that is already parsed.
std::string deserialize(const std::string& message)
{
    return "Deserializing `document.json` failed: " + message;
}

const std::string tree_of_a =
    R"({"nodes":{)" + row_a + ":" + clip_row(clip_a) + R"(},"top_level":[)" + row_a + "]}";
// In the document built from this clip the texts for the name "Kick" and the color 3 occur once
// each, so edits that search for them hit the clip.
const std::string clip_a_object = clip_object(R"("name":"Kick","color":3,"public":true,)", texts_sequence);

// Removes the first match only. A part that is not found is a failure, as the row would otherwise
// test the unedited document.
std::string without(std::string text, const std::string& part)
{
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos)
        text.erase(at, part.size());
    return text;
}

// Changes the first match only. For `44100` that is the sample rate of the document, which is
// written ahead of the 44100 inside the asset.
std::string replaced(std::string text, const std::string& part, const std::string& by)
{
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos)
        text.replace(at, part.size(), by);
    return text;
}

TEST(DocumentV1, EdgeCases)
{
    // Reads without error as it stands, so the outcome of a row that edits it comes from that one
    // edit.
    const std::string one_clip = document_json("{" + clip_a + ":" + clip_a_object + "}", tree_of_a);
    // The same id as clip A, but a different key. `C` sorts before `c`, so the named clip is read
    // first and the nameless one replaces it, leaving one clip without a name.
    const std::string upper_a = R"("C1000000-0000-4000-8000-000000000001")";
    // Array lengths are measured against the nine members of `ClipV1`: cutting the connections
    // leaves 8, adding `1` after them makes 10. A color has to fit in a u8, so 256 is just out of
    // range. A missing name reads like a null one, but `color` and `patch` are required. Unknown
    // members are skipped silently, so a misspelt one is reported as the missing field it should
    // have been.
    const std::vector<Edge> edges = {
        {"empty clips", document_json("{}", R"({"nodes":{},"top_level":[]})"), "", {}},
        {"clip without name", without(one_clip, R"("name":"Kick",)"), "", {{clip_a, false}}},
        {"clip with null name",
         replaced(one_clip, R"("name":"Kick")", R"("name":null)"),
         "",
         {{clip_a, false}}},
        {"clip without patch",
         without(one_clip, R"(,"patch":)" + empty_patch),
         deserialize("missing field `patch`"),
         {}},
        {"clip without color", without(one_clip, R"("color":3,)"), deserialize("missing field `color`"), {}},
        {"misspelt core input values skipped",
         replaced(one_clip, R"("core_input_values":{})", R"("core_input_value":{"x":{"bool":true}})"),
         deserialize("missing field `core_input_values`"),
         {}},
        {"array form",
         document_json("{" + clip_a + ":" + clip_array(R"("Kick")", 3, texts_sequence) + "}", tree_of_a),
         "",
         {{clip_a, true}}},
        {"array form too short",
         document_json("{" + clip_a + ":" +
                           without(clip_array("null", 3, texts_sequence), "," + empty_connections) + "}",
                       tree_of_a),
         deserialize("invalid length 8, expected struct ClipV1 with 9 elements"),
         {}},
        {"array form too long",
         document_json("{" + clip_a + ":" + replaced(clip_array("null", 3, texts_sequence), "]}]", "]},1]") +
                           "}",
                       tree_of_a),
         deserialize("invalid length 10, expected fewer elements in array"),
         {}},
        {"clip of another type",
         document_json("{" + clip_a + ":7}", tree_of_a),
         deserialize("invalid type: integer `7`, expected struct ClipV1"),
         {}},
        {"clips not an object",
         document_json("[]", tree_of_a),
         deserialize("invalid type: sequence, expected a map"),
         {}},
        {"key not a UUID",
         document_json(R"({"kick":)" + clip_a_object + "}", tree_of_a),
         deserialize(
             "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `k` at 1"),
         {}},
        // Members are read in key-text order, not in the order written: the lower-case spelling comes last.
        {"two spellings of one id keep the later",
         document_json("{" + clip_a + ":" + without(clip_a_object, R"("name":"Kick",)") + "," + upper_a +
                           ":" + clip_a_object + "}",
                       tree_of_a),
         "",
         {{clip_a, false}}},
        {"colour 256",
         replaced(one_clip, R"("color":3)", R"("color":256)"),
         deserialize("invalid value: integer `256`, expected u8"),
         {}},
        {"sample rate with a decimal point",
         replaced(one_clip, "44100", "44100.0"),
         deserialize("invalid type: floating point `44100.0`, expected u32"),
         {}},
        {"document missing",
         R"({"version":1})",
         deserialize("invalid type: null, expected struct DocumentV1"),
         {}},
        {"document written twice",
         replaced(one_clip, R"("document":)", R"("document":7,"document":)"),
         "",
         {{clip_a, true}}},
        {"document without clip tree",
         without(one_clip, R"(,"clip_tree":)" + tree_of_a),
         deserialize("missing field `clip_tree`"),
         {}},
        {"document as an array",
         R"({"version":1,"document":["n",[],1,{"entries":{}},{},{"nodes":{},"top_level":[]}]})",
         "",
         {}},
    };
    for (const Edge& edge : edges)
    {
        SCOPED_TRACE(edge.name);
        auto read = read_folder(edge.document);
        if (!edge.error.empty())
        {
            ASSERT_FALSE(read.ok());
            // The kind is checked apart from the text, because callers can tell load errors apart
            // by it.
            EXPECT_TRUE(std::holds_alternative<DocumentLoadError::Deserialize>(read.error().value));
            EXPECT_EQ(read.error().message(), edge.error);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error().message();
        const auto* document = std::get_if<DocumentV1>(&*read);
        ASSERT_NE(document, nullptr);
        // The count rules out extra clips that the loop would not look for, and it is the whole
        // check on clips for rows with an empty list.
        ASSERT_EQ(document->clips.size(), edge.named.size());
        for (const auto& [id, named] : edge.named)
        {
            ASSERT_EQ(document->clips.count(id_of(id)), 1u) << id;
            EXPECT_EQ(document->clips.at(id_of(id)).name.has_value(), named);
        }
    }
}

// The tree is valid JSON with members of the right types, so it can be refused only for what it
// says: clip A has two rows. The expected error is not spelled out but taken from a direct call of
// `flat_clip_tree_to_folders` on the same tree.
TEST(DocumentV1, BrokenTreeIsBrokenClipTree)
{
    // Clip A placed twice: once at the top and once in a folder.
    const std::string tree = R"({"nodes":{)" + row_a + ":" + clip_row(clip_a) + "," + row_c + ":" +
                             clip_row(clip_a) + "," + folder_outer +
                             R"(:{"kind":{"folder":{"name":"F","children":[)" + row_c +
                             R"(]}}}},"top_level":[)" + row_a + "," + folder_outer + "]}";
    auto read = read_folder(document_json("{" + clip_a + ":" + clip_a_object + "}", tree));
    ASSERT_FALSE(read.ok());
    // Reading the tree alone must succeed, as the double placement is found later, when the flat
    // rows are turned into folders.
    const ClipTreeV1 stored = read_alone<ClipTreeV1, &ClipTreeV1::deserialize_from_value>(tree);
    auto check = flat_clip_tree_to_folders(stored.nodes, stored.top_level);
    ASSERT_FALSE(check.ok());
    // The load has to wrap the very error of the direct call, so rewording that error needs no
    // edit here.
    EXPECT_EQ(read.error(), (DocumentLoadError{DocumentLoadError::BrokenClipTree{check.error()}}));
    EXPECT_EQ(read.error().message(), "The clip tree is broken: " + check.error().message());
}

} // namespace document_storage_document_v1_test
