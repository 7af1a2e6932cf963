/*
 * Feeds JSON texts through the stored-record readers and checks the values read, the text written
 * back and the exact refusal messages. Accepted samples go through check_sample, which reads an
 * object form and an array form of one record, compares them and reads the rewritten text again; a
 * test then inspects the returned value where it wants particular fields. Refused texts stand in
 * tables beside the whole expected message, position included. Document headers are also read from
 * an already parsed tree, where refusals carry no position. The tests share only constants and
 * helper functions, so they can run in any order.
 */
#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/document.h"

#include <gtest/gtest.h>

#include <string>

namespace document_storage_records_samples_test
{

using namespace corvane::document::storage::records;

// Identifiers of the samples, by what they name.
const std::string asset = "\"00000000-0000-4000-8000-0000000000a1\"";
// The JSON quotes are part of each constant, so it can be spliced in as a value or as an object
// key. With them an identifier takes 38 characters, and the expected error columns further down
// count on that length. The group 8000 keeps the low 64 bits nonzero, which clip and instance ids
// require.
const std::string instance_1 = "\"00000000-0000-4000-8000-0000000000b1\"";
const std::string instance_2 = "\"00000000-0000-4000-8000-0000000000b2\"";
const std::string clip_1 = "\"00000000-0000-4000-8000-0000000000c1\"";
const std::string clip_2 = "\"00000000-0000-4000-8000-0000000000c2\"";
const std::string folder_1 = "\"00000000-0000-4000-8000-0000000000f1\"";
const std::string folder_2 = "\"00000000-0000-4000-8000-0000000000f2\"";
const std::string note = "\"00000000-0000-4000-8000-0000000000d1\"";
const std::string lane = "\"00000000-0000-4000-8000-0000000000e1\"";
const std::string input = "\"00000000-0000-4000-8000-000000000011\"";
const std::string modulator = "\"00000000-0000-4000-8000-000000000022\"";
const std::string channel = "\"00000000-0000-4000-8000-000000000033\"";
const std::string step = "\"00000000-0000-4000-8000-000000000044\"";

// Object and array form give one value; written pretty and read again it is unchanged.
template <class T> T check_sample(const std::string& object, const std::string& array)
{
    // Both forms are parsed before either is judged, so one run shows the errors of both.
    auto from_object = base::json::read_text<T>(object);
    auto from_array = base::json::read_text<T>(array);
    EXPECT_TRUE(from_object.ok()) << from_object.error().message;
    EXPECT_TRUE(from_array.ok()) << from_array.error().message;
    // The EXPECT lines above record a failure but do not stop the function, and a failed result
    // has no value to dereference. The caller gets a default value and goes on in a test that has
    // already failed.
    if (!from_object.ok() || !from_array.ok())
        return T{};
    EXPECT_EQ(*from_object, *from_array);
    auto written = base::json::write_pretty(*from_object);
    EXPECT_TRUE(written.ok());
    auto again = base::json::read_text<T>(*written);
    EXPECT_TRUE(again.ok()) << again.error().message;
    // Reads the value only if there is one; the EXPECT above has already recorded a failed second
    // read.
    if (again.ok())
    {
        EXPECT_EQ(*again, *from_object);
    }
    return *from_object;
}

TEST(StoredSamples, ClipCores)
{
    struct Sample
    {
        // Named fields may come in any order, and an optional one may be left out, as child is in
        // the first loop sample.
        std::string object;
        // Values go by position in the record's field order, so an absent one needs a null to hold
        // its place.
        std::string array;
    };
    // The first object names tail_end before head_start, yet equals [0,10,20,9223372036854775807],
    // where position decides. That last number is the largest signed 64-bit value. The seed
    // 18446744073709551615 is the largest unsigned one: a detour through a double would round it
    // up to 2^64, which no longer fits.
    const Sample samples[] = {
        {R"({"audio":{"asset_id":)" + asset +
             R"(,"range":{"tail_end":9223372036854775807,"head_start":0,"body_start":10,"tail_start":20},"load":{"stream":{"prefetch_ms":250}}}})",
         R"({"audio":[)" + asset + R"(,[0,10,20,9223372036854775807],{"stream":[250]}]})"},
        {R"({"audio":{"asset_id":)" + asset +
             R"(,"range":{"head_start":0,"body_start":0,"tail_start":0,"tail_end":0},"load":"in_memory"}})",
         R"({"audio":[)" + asset + R"(,[0,0,0,0],{"in_memory":null}]})"},
        {R"({"stack":{"layers":[)" + instance_1 + "," + instance_1 + "]}}",
         R"({"stack":[[)" + instance_1 + "," + instance_1 + "]]}"},
        {R"({"sequence":{"stages":[]}})", R"({"sequence":[[]]})"},
        {R"({"choice":{"options":[)" + instance_2 + R"(],"mode":{"random":{"seed":18446744073709551615}}}})",
         R"({"choice":[[)" + instance_2 + R"(],{"random":[18446744073709551615]}]})"},
        {R"({"choice":{"options":[],"mode":"selection"}})", R"({"choice":[[],{"selection":null}]})"},
        {R"({"loop":{"mode":{"count":null}}})", R"({"loop":[null,"count"]})"},
        {R"({"loop":{"child":)" + instance_1 + R"(,"mode":"forever"}})",
         R"({"loop":[)" + instance_1 + R"(,"forever"]})"},
        {R"({"notes":{"notes":{)" + note +
             R"(:{"start_beats":-1,"length_beats":1241856000,"pitch":60,"velocity":0.8}},"body_length":4}})",
         R"({"notes":[{)" + note + R"(:[-1,1241856000,60.0,0.8]},4]})"},
        {R"({"timeline":{"lanes":[{"id":)" + lane + R"(,"items":{)" + instance_1 +
             R"(:-5}}],"body_length":0}})",
         R"({"timeline":[[[)" + lane + R"(,null,{)" + instance_1 + R"(:-5}]],0]})"},
    };
    // The rows also pair two spellings of a variant without data: "in_memory" equals
    // {"in_memory":null}, and {"count":null} equals "count". Numbers for floating point fields may
    // be written either way, so pitch 60 equals 60.0.
    for (const Sample& s : samples)
    {
        // Failures inside check_sample point at the shared helper, so the trace is what tells
        // which row failed.
        SCOPED_TRACE(s.object);
        check_sample<AnyClipCoreV12>(s.object, s.array);
    }
}

TEST(StoredSamples, ClipTree)
{
    // The outer array stands for the tree record and its single field, hence the double bracket at
    // the start. In the object form name may precede id, and the unknown key "open" is ignored,
    // since the array form without it gives an equal value. An empty folder name and an empty
    // folder are both accepted.
    auto tree = check_sample<ClipTreeV7>(
        R"({"entries":[{"clip":)" + clip_1 + R"(},{"folder":{"name":"Drums","id":)" + folder_1 +
            R"(,"entries":[{"clip":)" + clip_2 + R"(},{"folder":{"id":)" + folder_2 +
            R"(,"name":"","entries":[],"open":true}}]}}]})",
        R"([[{"clip":)" + clip_1 + R"(},{"folder":[)" + folder_1 + R"(,"Drums",[{"clip":)" + clip_2 +
            R"(},{"folder":[)" + folder_2 + R"(,"",[]]}]]}]])");
    // Stops here on a wrong count, because the next line indexes entry 1.
    ASSERT_EQ(tree.entries.size(), 2u);
    // Entries are variants of clip or folder; get_if gives null for the wrong alternative, which
    // the ASSERT turns into a failure before the pointer is used.
    const auto* folder = std::get_if<FolderV7>(&tree.entries[1]);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->name, "Drums");
    EXPECT_EQ(folder->entries.size(), 2u);
}

TEST(StoredSamples, DocumentHeaderAndAssets)
{
    // The object lists its fields in the reverse of the record's order; the array shows the order
    // itself: id, name, authors, description, sample rate, context values.
    auto meta = check_sample<DocumentMetaV13>(
        R"({"context_values":{"tempo":{"decimal":120}},"sample_rate":48000,"description":"","authors":["a","b"],"name":"Song","id":)" +
            clip_1 + "}",
        "[" + clip_1 + R"(,"Song",["a","b"],"",48000,{"tempo":{"decimal":120.0}}])");
    EXPECT_EQ(meta.authors, (std::vector<std::string>{"a", "b"}));
    // The two texts differ in spelling as well as in form. The array's path has one backslash,
    // escaped for JSON, and equals the path with a slash. Its time 12:34:56 at +02:00 is 10:34:56
    // in UTC, so both times are the same instant.
    check_sample<AssetEntryV9>(
        R"({"path":"assets/kick.wav","original_filename":"kick.wav","imported_at":"2024-03-10T10:34:56.123456789Z","content_hash":"ab","file_size_bytes":1024,"kind":{"audio":{"container":"wav","codec":null,"sample_format":"s24","bits_per_sample":24,"sample_rate":44100,"channel_layout":"stereo","duration_frames":512}}})",
        R"(["assets\\kick.wav","kick.wav","2024-03-10T12:34:56.123456789+02:00","ab",1024,{"audio":["wav",null,"s24",24,44100,"stereo",512]}])");
}

TEST(StoredSamples, DocumentHeaderReadsFromTheParsedDocument)
{
    // The messages end without "at line ... column ...", since a parsed tree no longer knows where
    // its values stood. Whole numbers stay distinct from floating point ones in the tree: 44100 is
    // accepted as a sample rate while 44100.0 is refused.
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {R"({"id":)" + clip_1 +
             R"(,"name":"n","authors":[],"description":"","sample_rate":1,"context_values":{"tempo":{"decimal":120}},"name":"m"})",
         "ok"},
        {"[" + clip_1 + R"(,"n",[],"",44100,{}])", "ok"},
        {R"({"id":)" + clip_1 + R"(,"name":"n","authors":[],"description":"","sample_rate":1})",
         "missing field `context_values`"},
        {"[" + clip_1 + R"(,"n",[],"",44100.0,{}])", "invalid type: floating point `44100.0`, expected u32"},
        {"[" + clip_1 + R"(,"n",[],"",1,{"swing":{"decimal":1}}])",
         "unknown variant `swing`, expected `tempo`"},
        {"[" + clip_1 + R"(,"n",[],"",1,{"tempo":"bool"}])",
         "invalid type: unit variant, expected newtype variant"},
        {"[" + clip_1 + R"(,"n",[],"",1,{"tempo":{"bool":true,"integer":1}}])",
         "invalid value: map, expected map with a single key"},
        {"null", "invalid type: null, expected struct DocumentMetaV13"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Parsing and reading are separate steps here. All of these texts are well-formed JSON, so
        // a failure to parse is a broken test and ends it, while the refusals looked for come from
        // read_tree.
        auto tree = base::json::parse_value(c.text);
        ASSERT_TRUE(tree.ok()) << tree.error().message;
        auto meta = base::json::read_tree<DocumentMetaV13>(*tree, base::json::Flavour::document);
        EXPECT_EQ(meta.ok() ? std::string("ok") : meta.error().message, c.expected);
        // Of the two accepted texts only the object one is inspected: the array one has the name
        // "n" and no context values, so at() would throw on it.
        if (meta.ok() && c.text.front() == '{')
        {
            // A repeated key keeps its last value in the parsed document.
            EXPECT_EQ(meta->name, "m");
            EXPECT_EQ(meta->context_values.at(ContextKindV11::tempo), InputValueV8(120.0f));
        }
    }
}

TEST(StoredSamples, InputsModulatorsAndInstances)
{
    // The variant's array form has its own field order, here bipolar, default value, min, max:
    // [false,4,1,16]. The object omits name, which the array gives as null.
    check_sample<InputV14>(
        R"({"kind":{"integer":{"max":16,"min":1,"default_value":4,"bipolar":false}},"description":"","id":)" +
            input + "}",
        "[" + input + R"(,null,"",{"integer":[false,4,1,16]}])");
    check_sample<InputV14>(
        R"({"id":)" + input + R"(,"name":"Amount","description":"d","kind":{"bool":{"default_value":true}}})",
        "[" + input + R"(,"Amount","d",{"bool":[true]}])");
    // Whole numbers are accepted for decimal fields, so min -1 and max 1 need no fraction.
    check_sample<InputV14>(
        R"({"id":)" + input +
            R"(,"description":"","kind":{"decimal":{"bipolar":true,"default_value":0.5,"min":-1,"max":1}}})",
        "[" + input + R"(,null,"",{"decimal":[true,0.5,-1,1]}])");
    // Field order differs between the two modulator kinds: lfo puts frequency before bipolar,
    // [2,true], while random puts bipolar before seed, [false,42].
    check_sample<ModulatorV8>(R"({"id":)" + modulator +
                                  R"(,"content":{"lfo":{"frequency":2,"bipolar":true}}})",
                              "[" + modulator + R"(,null,{"lfo":[2,true]}])");
    check_sample<ModulatorV8>(R"({"id":)" + modulator +
                                  R"(,"name":"R","content":{"random":{"seed":42,"bipolar":false}}})",
                              "[" + modulator + R"(,"R",{"random":[false,42]}])");
    // Input values are keyed by identifier and context values by kind name, but both maps hold the
    // same tagged values, such as {"integer":-3}.
    check_sample<InstanceV11>(R"({"clip":)" + clip_1 + R"(,"input_values":{)" + input +
                                  R"(:{"integer":-3}},"context_values":{"tempo":{"decimal":90.5}}})",
                              "[" + clip_1 + ",{" + input +
                                  R"(:{"integer":-3}},{"tempo":{"decimal":90.5}}])");
    // A mapping carries its variant name in a "type" field, which may come after depth; in array
    // form the name is the first element. A bool mapping has no depth: the 3 given in the object
    // is ignored, because ["bool"] reads as an equal value. The omitted base equals the leading
    // null.
    check_sample<ModulationV13>(
        R"({"sources":[{"mapping":{"depth":-0.5,"type":"number"},"source":{"modulator":)" + modulator +
            R"(}},{"source":{"context":"tempo"},"mapping":{"type":"bool","depth":3}}]})",
        R"([null,[[{"modulator":)" + modulator + R"(},["number",-0.5]],[{"context":"tempo"},["bool"]]]])");
}

TEST(StoredSamples, WholeClip)
{
    // Mixer and connections are spliced unchanged into both forms below, which shows that an array
    // record may hold object records.
    const std::string mixer =
        R"({"channels":[{"id":)" + channel + R"(,"input_type":{"audio":"stereo"},"steps":[{"id":)" + step +
        R"(,"kind":{"device":{"gain":{"db":-6}}},"bypassed":false}]}],"outputs":[)" + channel + "]}";
    // Modulations and outputs are keyed by records, which cannot be JSON object keys, so each map
    // is a list of [key, value] pairs.
    const std::string connections = R"({"modulations":[[{"device_param":{"channel":)" + channel +
                                    R"(,"step":)" + step +
                                    R"(,"param":"db"}},{"base":null,"sources":[{"source":{"input":)" + input +
                                    R"(},"mapping":{"type":"number","depth":1}}]}]],"outputs":[[)" + channel +
                                    R"(,{"core_output":"main"}]]})";
    // The forms are mixed on purpose: this object holds the input kind as {"bool":[false]}, and
    // the array below holds it as an object. The key "core_input_value" at the end is not the
    // field "core_input_values" and is ignored like other unknown keys.
    const std::string object =
        R"({"name":"Beat","description":"","color":255,"public":true,"core":{"stack":{"layers":[)" +
        instance_1 + R"(]}},"core_input_values":{"gain":{"decimal":0.5}},"instances":{)" + instance_1 +
        R"(:{"clip":)" + clip_2 + R"(,"input_values":{},"context_values":{}}},"inputs":[{"id":)" + input +
        R"(,"description":"","kind":{"bool":[false]}}],"modulators":[],"mixer":)" + mixer +
        R"(,"connections":)" + connections + R"(,"core_input_value":{}})";
    const std::string array =
        R"(["Beat","",255,true,{"stack":[[)" + instance_1 + R"(]]},{"gain":{"decimal":0.5}},{)" + instance_1 +
        ":[" + clip_2 + R"(,{},{}]},[[)" + input + R"(,null,"",{"bool":{"default_value":false}}]],[],)" +
        mixer + "," + connections + "]";
    // The JSON key "public" fills the member is_public.
    auto clip = check_sample<ClipV14>(object, array);
    EXPECT_EQ(clip.color, 255);
    EXPECT_TRUE(clip.is_public);
    EXPECT_EQ(clip.connections.outputs.size(), 1u);
    EXPECT_EQ(clip.connections.modulations.size(), 1u);

    // A clip read from JSON can be placed in a whole document, and that document in the variant of
    // document versions. std::get throws if the variant chose another version.
    StoredDocumentV14 stored;
    stored.clips.emplace(corvane::document::ClipId{}, clip);
    StoredDocument document{stored};
    EXPECT_EQ(std::get<StoredDocumentV14>(document).clips.size(), 1u);
}

// One refused text. The record type is hidden behind a function pointer, so a single table can
// cover different records.
struct RefusalCase
{
    // An instance of read_as, which fixes the record type.
    std::string (*read)(const std::string&);
    std::string text;
    // The whole message with its position; a changed wording or column fails the test.
    std::string expected;
};

// Reduces a read to one string, "ok" or the error message, so that a text accepted by mistake
// shows up as "ok" in the failed comparison.
template <class T> std::string read_as(const std::string& text)
{
    auto value = base::json::read_text<T>(text);
    return value.ok() ? "ok" : value.error().message;
}

TEST(StoredSamples, RecordSpecificRefusals)
{
    // Columns count from 1 and name the last character consumed. "stack" with its quotes ends at
    // column 7, and {"notes":[{}]} is refused at column 13, the bracket that ends the array too
    // early. A map in the place of a string is refused before its brace is consumed, so the column
    // is that of the comma before it, 45. Limits are tried one step past the end: 2147483648 is
    // one more than an i32 holds.
    const RefusalCase cases[] = {
        {read_as<AnyClipCoreV12>, R"("stack")",
         "invalid type: unit variant, expected struct variant at line 1 column 7"},
        {read_as<AnyClipCoreV12>, R"("notes")",
         "invalid type: unit variant, expected newtype variant at line 1 column 7"},
        {read_as<AnyClipCoreV12>, R"({"notes":[{}]})",
         "invalid length 1, expected struct UncheckedNotesV10 with 2 elements at line 1 column 13"},
        {read_as<AnyClipCoreV12>, R"({"timeline":5})",
         "invalid type: integer `5`, expected struct UncheckedTimelineV10 at line 1 column 13"},
        {read_as<AnyClipCoreV12>, R"({"loop":{"child":null}})", "missing field `mode` at line 1 column 22"},
        {read_as<AnyClipCoreV12>, R"({"stack":{"layers":[]},"sequence":{"stages":[]}})",
         "expected value at line 1 column 23"},
        {read_as<AnyClipCoreV12>, R"({"audio":[)" + asset + R"(,[0,1,2],"in_memory"]})",
         "invalid length 3, expected struct Fields with 4 elements at line 1 column 56"},
        {read_as<AnyClipCoreV12>, R"({"choice":[[],"random"]})",
         "invalid type: unit variant, expected struct variant at line 1 column 22"},
        {read_as<AnyClipCoreV12>, R"({"audio":[)" + asset + R"(,[0,1,2,-1],"in_memory"]})",
         "invalid value: integer `-1`, expected u64 at line 1 column 58"},
        {read_as<ClipTreeV7>, R"({"entries":["clip"]})",
         "invalid type: unit variant, expected newtype variant at line 1 column 18"},
        {read_as<ClipTreeV7>, R"({"entries":[{"folder":{"id":)" + folder_1 + R"(,"entries":[]}}]})",
         "missing field `name` at line 1 column 80"},
        {read_as<ClipTreeV7>, R"({"entries":[{"folder":[)" + folder_1 + "]}]}",
         "invalid length 1, expected struct FolderV7 with 3 elements at line 1 column 62"},
        {read_as<InputV14>, "[" + input + R"(,null,{"bool":[true]}])",
         "invalid type: map, expected a string at line 1 column 45"},
        {read_as<InputV14>, "[" + input + R"(,null,"",{"integer":[false,1,0]}])",
         "invalid length 3, expected struct Fields with 4 elements at line 1 column 70"},
        {read_as<InputV14>, "[" + input + R"(,null,"",{"integer":[false,2.0,0,1]}])",
         "invalid type: floating point `2.0`, expected i32 at line 1 column 69"},
        {read_as<InputV14>, "[" + input + R"(,null,"","bool"])",
         "invalid type: unit variant, expected struct variant at line 1 column 54"},
        {read_as<InputV14>, "[" + input + R"(,null,"",{"bool":5}])",
         "invalid type: integer `5`, expected struct variant InputKindV8::Bool at line 1 column 57"},
        {read_as<ModulatorV8>, "[" + modulator + R"(,null,{"random":{"bipolar":true}}])",
         "missing field `seed` at line 1 column 71"},
        {read_as<ModulatorV8>, "[" + modulator + R"(,null,{"number_input":{}}])",
         "unknown variant `number_input`, expected `random` or `lfo` at line 1 column 60"},
        {read_as<ModulatorV8>, "[" + modulator + R"(,null,{"lfo":[1]}])",
         "invalid length 1, expected struct LfoModulatorV1 with 2 elements at line 1 column 55"},
        {read_as<ModulationV13>,
         R"({"sources":[{"source":{"context":"tempo"},"mapping":{"type":"number"}}]})",
         "missing field `depth` at line 1 column 69"},
        {read_as<ModulationV13>,
         R"({"sources":[{"source":{"context":"tempo"},"mapping":{"type":"Number","depth":1}}]})",
         "unknown variant `Number`, expected `number` or `bool` at line 1 column 68"},
        {read_as<ModulationV13>, R"({"sources":[{"source":"modulator","mapping":{"type":"bool"}}]})",
         "invalid type: unit variant, expected newtype variant at line 1 column 33"},
        {read_as<InstanceV11>, "[" + clip_1 + ",{}]",
         "invalid length 2, expected struct InstanceV11 with 3 elements at line 1 column 43"},
        {read_as<InstanceV11>, "[" + clip_1 + R"(,{},{"tempo":{"number":1}}])",
         "unknown variant `number`, expected one of `bool`, `integer`, `decimal` at line 1 column 61"},
        {read_as<InstanceV11>, "[" + clip_1 + R"(,{},{"tempo":{"integer":2147483648}}])",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 73"},
        {read_as<DocumentMetaV13>, R"({"id":)" + clip_1 + R"(,"name":"n","authors":"a"})",
         "invalid type: string \"a\", expected a sequence at line 1 column 69"},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.read(c.text), c.expected);
    }
}

} // namespace document_storage_records_samples_test
