/*
 * Reads the fixture folders of versions 2 to 13 and compares each result with a document built
 * from texts in this file. The texts are chosen by version number and parsed by the record types
 * of that version, so the folder readers are checked against the nested records' own readers. The
 * meta is not taken from the folder: each test makes it and passes it both to the reader and into
 * the expected document. A last test reads the same clip files as versions 6 and 7 and expects
 * equal clips under different trees.
 */
#include "corvane/src/document/storage/older_folders.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test;

// No escaping is done, so the text must not hold quotes or backslashes; ids don't.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The failure is not fatal: a bad text is reported together with the parser's message, and an
// empty T is returned so that building the document can go on.
template <class T> T parse(const std::string& text)
{
    auto read = base::json::read_text<T>(text);
    EXPECT_TRUE(read) << text << ": " << read.error().message;
    return read ? std::move(*read) : T{};
}

// Goes through the JSON reader, which takes an id as a string, so the id is quoted first.
template <class Id> Id id_of(const std::string& text)
{
    return parse<Id>(quoted(text));
}

// What each fixture's two clips hold, value by value, written apart from the fixture files.
struct ClipTexts
{
    std::string core;
    std::string core_input_values;
    std::string instances;
    // Used for the versions whose clips have a patch member; expected_clip then leaves the inputs
    // and modulators texts alone.
    std::string patch;
    // This and the modulators text are used for the versions whose clips have no patch member.
    std::string inputs;
    std::string modulators;
    std::string mixer;
    std::string connections;
};

// Shared by the patch and the modulators text, so that both forms describe the same modulator.
const std::string lfo = R"({"lfo":{"frequency":2,"bipolar":true}})";

// Connects clip A's channel to the main output in the form of the given version. For version 3 the
// keys are inputs and outputs, for version 4 inputs, bases and outputs, and for version 13
// modulations and outputs.
std::string outputs_to_main(int version)
{
    const std::string outputs = "[[" + quoted(older_channel) + R"(,{"core_output":"main"}]])";
    if (version <= 3)
        return R"({"inputs":[],"outputs":)" + outputs + "}";
    if (version <= 12)
        return R"({"inputs":[],"bases":[],"outputs":)" + outputs + "}";
    return R"({"modulations":[],"outputs":)" + outputs + "}";
}

// Clip A plays the asset and has one input, one modulator and one channel. Three of its values
// change form with the version: "load" appears from 3, and from 8 the gain is a "decimal" and the
// input type an object instead of a plain string.
ClipTexts texts_a(int version)
{
    const std::string range = R"({"head_start":0,"body_start":0,"tail_start":48000,"tail_end":48000})";
    const std::string load = version >= 3 ? R"(,"load":"in_memory")" : "";
    const std::string input_type = version <= 7 ? R"("audio_stereo")" : R"({"audio":"stereo"})";
    ClipTexts texts;
    texts.core = R"({"audio":{"asset_id":)" + quoted(older_asset) + R"(,"range":)" + range + load + "}}";
    texts.core_input_values = version <= 7 ? R"({"gain":{"number":0.5}})" : R"({"gain":{"decimal":0.5}})";
    texts.instances = "{}";
    // The modulator's id stands twice, as the key of the map and in "order", and the two have to
    // agree.
    texts.patch = R"({"modulators":{)" + quoted(older_modulator) + R"(:{"name":"Wobble","content":)" + lfo +
                  R"(}},"order":[)" + quoted(older_modulator) + "]}";
    texts.inputs =
        R"([{"id":)" + quoted(older_input) + R"(,"name":"Amount","kind":{"bool":{"default_value":true}}}])";
    texts.modulators = R"([{"id":)" + quoted(older_modulator) + R"(,"name":"Wobble","content":)" + lfo + "}]";
    texts.mixer = R"({"channels":[{"id":)" + quoted(older_channel) + R"(,"name":"Main","input_type":)" +
                  input_type + R"(,"steps":[]}],"outputs":[)" + quoted(older_channel) + "]}";
    texts.connections = outputs_to_main(version);
    return texts;
}

// Clip B loops over one instance of clip A and leaves its mixer and connections empty. The
// instance's id links the core to the instances text, so it has to be the same in both.
ClipTexts texts_b(int version)
{
    ClipTexts texts;
    // The closing braces are part of each choice, since "mode" sits inside the loop object. Before
    // version 12 the loop has only its child.
    texts.core =
        R"({"loop":{"child":)" + quoted(older_instance) + (version >= 12 ? R"(,"mode":"forever"}})" : "}}");
    texts.core_input_values = "{}";
    // The input set here is the one declared by clip A. Versions up to 7 get an empty map, later
    // ones the value false.
    const std::string values = version <= 7 ? "{}" : "{" + quoted(older_input) + R"(:{"bool":false}})";
    // From version 11 an instance also carries context values, empty here. As with the loop, each
    // choice closes the braces itself.
    texts.instances = "{" + quoted(older_instance) + R"(:{"clip":)" + quoted(older_clip_a) +
                      R"(,"input_values":)" + values + (version >= 11 ? R"(,"context_values":{}}})" : "}}");
    texts.patch = R"({"modulators":{},"order":[]})";
    texts.inputs = "[]";
    texts.modulators = "[]";
    texts.mixer = R"({"channels":[],"outputs":[]})";
    if (version <= 3)
        texts.connections = R"({"inputs":[],"outputs":[]})";
    else if (version <= 12)
        texts.connections = R"({"inputs":[],"bases":[],"outputs":[]})";
    else
        texts.connections = R"({"modulations":[],"outputs":[]})";
    return texts;
}

// Parses each text as the type of the member it goes into, so the same function serves every
// version's clip record.
template <class Clip> Clip expected_clip(const ClipTexts& texts)
{
    Clip clip;
    clip.core = parse<decltype(clip.core)>(texts.core);
    clip.core_input_values = parse<decltype(clip.core_input_values)>(texts.core_input_values);
    clip.instances = parse<decltype(clip.instances)>(texts.instances);
    // Decided at compile time by whether Clip has a patch member. The other branch names members
    // that such a record may lack, so it must not be compiled for it.
    if constexpr (requires { clip.patch; })
        clip.patch = parse<decltype(clip.patch)>(texts.patch);
    else
    {
        clip.inputs = parse<decltype(clip.inputs)>(texts.inputs);
        clip.modulators = parse<decltype(clip.modulators)>(texts.modulators);
    }
    clip.mixer = parse<decltype(clip.mixer)>(texts.mixer);
    clip.connections = parse<decltype(clip.connections)>(texts.connections);
    return clip;
}

// One asset, under the id that clip A's core refers to. Only the channel layout depends on the
// version: up to 8 a channel count stands beside it.
std::string assets_text(int version)
{
    const std::string layout =
        version <= 8 ? R"("channels":2,"channel_layout":"stereo")" : R"("channel_layout":"stereo")";
    return "{" + quoted(older_asset) +
           R"(:{"path":"assets/kick.wav","original_filename":"kick.wav","imported_at":"2024-01-02T03:04:05Z",)"
           R"("content_hash":"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",)"
           R"("file_size_bytes":1234,"kind":{"audio":{"container":"wav","codec":null,"sample_format":null,)"
           R"("bits_per_sample":16,"sample_rate":44100,)" +
           layout + R"(,"duration_frames":48000}}}})";
}

// Clip A at the top level, followed by the folder "Drums" with clip B in it. Version 6 is the last
// with rows listed by id; from version 7 the folder holds its entries directly.
std::string tree_text(int version)
{
    if (version <= 6)
        return R"({"nodes":{)" + quoted(older_row_a) + R"(:{"kind":{"clip":)" + quoted(older_clip_a) + "}}," +
               quoted(older_folder_id) + R"(:{"kind":{"folder":{"name":"Drums","children":[)" +
               quoted(older_row_b) + "]}}}," + quoted(older_row_b) + R"(:{"kind":{"clip":)" +
               quoted(older_clip_b) + R"(}}},"roots":[)" + quoted(older_row_a) + "," +
               quoted(older_folder_id) + "]}";
    return R"({"entries":[{"clip":)" + quoted(older_clip_a) + R"(},{"folder":{"id":)" +
           quoted(older_folder_id) + R"(,"name":"Drums","entries":[{"clip":)" + quoted(older_clip_b) +
           "}]}}]}";
}

// The names, colours and the public flag are set directly and not through the texts. Clip B gets
// only a colour, so its name and flag are expected to keep the record's defaults.
template <class Document> Document expected_document(int version, decltype(Document::meta) meta)
{
    using Clip = typename decltype(Document::clips)::mapped_type;
    Document document;
    document.meta = std::move(meta);
    Clip a = expected_clip<Clip>(texts_a(version));
    a.name = "Kick";
    a.color = 3;
    a.is_public = true;
    Clip b = expected_clip<Clip>(texts_b(version));
    b.color = 7;
    document.clips.emplace(id_of<ClipId>(older_clip_a), std::move(a));
    document.clips.emplace(id_of<ClipId>(older_clip_b), std::move(b));
    document.clip_tree = parse<decltype(document.clip_tree)>(tree_text(version));
    document.assets = parse<decltype(document.assets)>(assets_text(version));
    return document;
}

// Document is named by the caller and Meta deduced from the reader, so each call pairs one record
// type with one reader. The read goes through FolderReader and so covers the files on disk.
template <class Document, class Meta>
void expect_fixture(int version,
                    base::Result<StoredDocument, DocumentLoadError> (*read)(const BundleFileReader&, Meta),
                    Meta meta)
{
    SCOPED_TRACE("version " + std::to_string(version));
    const Document expected = expected_document<Document>(version, meta);
    const FolderReader folder(older_folder_path(version));
    auto document = read(folder, meta);
    ASSERT_TRUE(document) << document.error().message();
    // Fatal, so that std::get below can't throw when the reader returned another version's record.
    ASSERT_TRUE(std::holds_alternative<Document>(*document));
    // One comparison of the whole document, so a failure doesn't say by itself which member
    // differs.
    EXPECT_EQ(std::get<Document>(*document), expected);
}

DocumentMetaV2 meta_v2(int version)
{
    return {"Fixture " + std::to_string(version), {"Ann"}, 44100};
}

DocumentMetaV11 meta_v11(int version)
{
    return {id_of<base::Uuid>("dd000000-0000-4000-8000-000000000001"),
            "Fixture " + std::to_string(version),
            {"Ann"},
            "Two clips",
            44100};
}

// The number, the record type and the reader have to belong to the same version in each call. The
// meta type changes at 11, which adds an id and a description, and again at 13.
TEST(ReadOlderFolders, EachVersionReadsItsFixtureFolder)
{
    expect_fixture<StoredDocumentV2>(2, &read_bundle_v2, meta_v2(2));
    expect_fixture<StoredDocumentV3>(3, &read_bundle_v3, meta_v2(3));
    expect_fixture<StoredDocumentV4>(4, &read_bundle_v4, meta_v2(4));
    expect_fixture<StoredDocumentV5>(5, &read_bundle_v5, meta_v2(5));
    expect_fixture<StoredDocumentV6>(6, &read_bundle_v6, meta_v2(6));
    expect_fixture<StoredDocumentV7>(7, &read_bundle_v7, meta_v2(7));
    expect_fixture<StoredDocumentV8>(8, &read_bundle_v8, meta_v2(8));
    expect_fixture<StoredDocumentV9>(9, &read_bundle_v9, meta_v2(9));
    expect_fixture<StoredDocumentV10>(10, &read_bundle_v10, meta_v2(10));
    expect_fixture<StoredDocumentV11>(11, &read_bundle_v11, meta_v11(11));
    expect_fixture<StoredDocumentV12>(12, &read_bundle_v12, meta_v11(12));
    DocumentMetaV13 meta_13;
    meta_13.id = id_of<base::Uuid>("dd000000-0000-4000-8000-000000000001");
    meta_13.name = "Fixture 13";
    meta_13.authors = {"Ann"};
    meta_13.description = "Two clips";
    meta_13.sample_rate = 44100;
    // Version 13's meta also holds context values. The entry goes in through the caller's meta
    // like the rest, so the reader has to keep it for the documents to be equal.
    meta_13.context_values[ContextKindV11::tempo] = InputValueV8(120.0F);
    expect_fixture<StoredDocumentV13>(13, &read_bundle_v13, meta_13);
}

// Versions 6 and 7 differ in the form of the tree, so the clip files of one are put into the
// folder of the other to show that they read into equal clips.
TEST(ReadOlderFolders, VersionsSixAndSevenReadTheSameClipFilesAlike)
{
    const FakeFolder six = older_folder(6);
    FakeFolder seven = older_folder(7);
    // The version-6 clip files under the version-7 tree.
    for (const std::string& name : {older_file_a, older_file_b})
        seven.add(name, *read_bundle_file(six, name));
    auto read_six = read_bundle_v6(six, meta_v2(6));
    // Given version 6's meta on purpose of the comparison below: the fixture names carry the
    // version number, so meta_v2(7) would differ.
    auto read_seven = read_bundle_v7(seven, meta_v2(6));
    ASSERT_TRUE(read_six) << read_six.error().message();
    ASSERT_TRUE(read_seven) << read_seven.error().message();
    const auto& document_six = std::get<StoredDocumentV6>(*read_six);
    const auto& document_seven = std::get<StoredDocumentV7>(*read_seven);
    // Without this, two reads that both lost their clips would also compare equal.
    EXPECT_EQ(document_six.clips.size(), 2U);
    EXPECT_EQ(document_six.clips, document_seven.clips);
    EXPECT_EQ(document_six.meta, document_seven.meta);
    EXPECT_EQ(document_six.assets, document_seven.assets);
    // The trees have different types and can't be compared with each other, so each is checked
    // against the text of its own version.
    EXPECT_EQ(document_six.clip_tree, parse<ClipTreeV2>(tree_text(6)));
    EXPECT_EQ(document_seven.clip_tree, parse<ClipTreeV7>(tree_text(7)));
}

} // namespace
