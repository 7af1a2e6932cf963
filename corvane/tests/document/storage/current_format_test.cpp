/*
 * Fixes the exact text written for a version 14 document folder. The whole fixture is compared
 * byte for byte with committed texts, while the smaller tests drive single writers through a JSON
 * writer and compare short literals. Several of them also read the text back, so that a form the
 * reader would not take is noticed along with a wrong one. The remaining tests cover what must be
 * refused, numbers that are not finite and folders nested too deep, and check the error message as
 * well.
 */
#include "corvane/src/document/storage/current_format.h"

#include "base/src/json/io.h"
#include "base/testing/fixture_dirs.h"
#include "corvane/src/document/storage/folder_nesting.h"
#include "corvane/tests/document/storage/stored_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace document_storage_current_format_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::fixture_document;
using corvane_test::stored_id;

// The name is relative to the golden folder and may contain a subfolder, as the clip files do with
// "clips/".
std::string golden_path(const std::string& name)
{
    return vessik_testing::test_dir() + "/document/storage/golden/" + name;
}

// Compares with the committed text; VESSIK_UPDATE_GOLDEN=1 writes it instead, for a review of the change.
void expect_golden(const std::string& name, const std::string& text)
{
    SCOPED_TRACE(name);
    // Just the presence of the variable counts, so setting it to 0 or to nothing also writes the
    // files. A run with it set compares nothing.
    if (std::getenv("VESSIK_UPDATE_GOLDEN") != nullptr)
    {
        // Opening a stream for writing does not create folders, so the golden folder and its clips
        // subfolder must already exist. Binary mode keeps line ends as they are on platforms that
        // would otherwise translate them.
        std::ofstream(golden_path(name), std::ios::binary) << text;
        return;
    }
    std::ifstream file(golden_path(name), std::ios::binary);
    // A fatal check leaves just this function, not the test that called it, so the remaining
    // golden files are still compared.
    ASSERT_TRUE(file) << "no golden text";
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(text, golden.str());
}

// A line end closes a line and does not start another: "a\nb\n" gives two lines, not three.
// Whether the text ends in a newline therefore has to be checked on the text itself.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(CurrentFolderText, FixtureGivesTheGoldenTexts)
{
    auto texts = folder_texts(fixture_document(), corvane_test::fixture_generator());
    ASSERT_TRUE(texts.ok()) << texts.error().message;
    expect_golden("document.json", texts->document);
    expect_golden("clips.json", texts->clips);
    expect_golden("clip_tree.json", texts->clip_tree);
    expect_golden("assets.json", texts->assets);
    // The loop below visits just the clip files that were written, so a clip left out would pass
    // it unnoticed without this count.
    ASSERT_EQ(texts->clip_files.size(), fixture_document().clips.size());
    for (const auto& [id, text] : texts->clip_files)
        expect_golden("clips/" + id.to_string() + ".json", text);
}

TEST(CurrentFolderText, DocumentJsonOpensAndClosesAsItsTableShows)
{
    auto text = document_json_text(fixture_document().meta, Generator{"corvane-vessik", "0.9.10"});
    ASSERT_TRUE(text.ok()) << text.error().message;
    const auto lines = lines_of(*text);
    const std::vector<std::string> first = {
        "{",
        "  \"version\": 14,",
        "  \"generator\": {",
        "    \"name\": \"corvane-vessik\",",
        "    \"version\": \"0.9.10\"",
        "  },",
        "  \"document\": {",
        "    \"id\": \"dd000000-0000-4000-8000-000000000001\",",
    };
    // The expected opening has 8 lines, so the text needs at least 11. That keeps the iterators
    // below in range and the two closing lines apart from the opening ones.
    ASSERT_GT(lines.size(), first.size() + 2);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + first.size()), first);
    EXPECT_EQ(lines[lines.size() - 2], "  }");
    EXPECT_EQ(lines.back(), "}");
    // These look at the raw text, because splitting it into lines dropped the final newline: there
    // must be exactly one, and no carriage return anywhere.
    EXPECT_EQ(text->back(), '\n');
    EXPECT_NE(text->substr(text->size() - 2), "\n\n");
    EXPECT_EQ(text->find('\r'), std::string::npos);
}

// Empty containers are written out, not omitted. The punctuation in the searched texts matters
// too: the comma after authors shows that another member follows, and its absence after
// context_values shows that this is the last member of its object.
TEST(CurrentFolderText, EmptyProjectWritesEmptyContainers)
{
    StoredDocumentV14 document;
    auto texts = folder_texts(document, Generator{"corvane-vessik", "1.0.0"});
    ASSERT_TRUE(texts.ok()) << texts.error().message;
    EXPECT_TRUE(texts->clip_files.empty());
    EXPECT_EQ(texts->clips, "[]\n");
    EXPECT_EQ(texts->clip_tree, "{\n  \"entries\": []\n}\n");
    EXPECT_EQ(texts->assets, "{}\n");
    EXPECT_NE(texts->document.find("    \"authors\": [],\n"), std::string::npos);
    EXPECT_NE(texts->document.find("    \"context_values\": {}\n"), std::string::npos);
}

// Decimals around both ends of the positional range, negative, zero, nine digits and subnormal: each text
// follows the rule and reads back to the same bits.
TEST(CurrentFolderText, DecimalsTakeTheShortestTextInTheirForm)
{
    // The rows mark where the form changes: 1e-6 is still written positionally while 9.99999e-7
    // takes an exponent, and 9.999999e12 is positional while 1e13 is not. Shortest means the
    // fewest digits that still find the same float: floats near 987654336 are 64 apart, so
    // 987654340.0 is enough, whereas -103.217316 needs all nine digits.
    const struct
    {
        float value;
        std::string text;
    } cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {120.0f, "120.0"},
        {0.5f, "0.5"},
        {1e-6f, "0.000001"},
        {1.234e-6f, "0.000001234"},
        {-1e-6f, "-0.000001"},
        {9.99999e-7f, "9.99999e-7"},
        {8.3e-7f, "8.3e-7"},
        {-1e-7f, "-1e-7"},
        {1e12f, "1000000000000.0"},
        {9.999999e12f, "9999999000000.0"},
        {-9.999999e12f, "-9999999000000.0"},
        {1e13f, "1e+13"},
        {1.5e13f, "1.5e+13"},
        {987654336.0f, "987654340.0"},
        {-123.456f, "-123.456"},
        {123456.789f, "123456.79"},
        {-103.217316f, "-103.217316"},
        {10.8580885f, "10.8580885"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-1e-40f, "-1e-40"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        base::json::Writer writer(base::json::Writer::Layout::compact, base::json::Writer::NonFinite::refuse);
        write_input_value(writer, InputValueV8(c.value));
        auto text = std::move(writer).finish();
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, "{\"decimal\":" + c.text + "}");
        auto back = base::json::read_text<InputValueV8>(*text);
        ASSERT_TRUE(back.ok()) << back.error().message;
        // Compares bits instead of values, because -0.0 == 0.0 holds and a lost sign would go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(*back)),
                  std::bit_cast<std::uint32_t>(c.value));
    }
}

TEST(CurrentFolderText, MapsComeOutInKeyOrderWhateverTheFilling)
{
    const char* keys[] = {"selection", "bpm", "sel", "condition", "Z"};
    ClipV14 forward, backward;
    for (int i = 0; i < 5; ++i)
    {
        // Both clips end up with the same pairs, filled from opposite ends: "selection" gets 0
        // first in one and last in the other, and "Z" gets 4 in both. Any difference in the texts
        // can then come from the order of filling alone.
        forward.core_input_values[CoreInputId::checked(keys[i])] = std::int32_t{i};
        backward.core_input_values[CoreInputId::checked(keys[4 - i])] = std::int32_t{4 - i};
    }
    auto a = clip_file_text(forward);
    auto b = clip_file_text(backward);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
    // Byte order: upper case first, a prefix before the key it begins.
    std::size_t last = 0;
    // The quotes are part of the search, so that "sel" is not found inside "selection". Starting
    // the last position at 0 works for the first key as well, because the text opens with a brace.
    for (const char* key : {"\"Z\"", "\"bpm\"", "\"condition\"", "\"sel\"", "\"selection\""})
    {
        const std::size_t at = a->find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

// Outputs list their pairs by channel, two sources of one channel in source order; every entry is written.
TEST(CurrentFolderText, OutputsFollowTheirChannels)
{
    base::json::Writer writer(base::json::Writer::Layout::compact, base::json::Writer::NonFinite::refuse);
    write_connections(writer, fixture_document().clips.at(stored_id<ClipId>(0xa1, 1)).connections);
    auto text = std::move(writer).finish();
    ASSERT_TRUE(text.ok());
    // Takes everything from the outputs to the end of the text, so the expected literal also shows
    // that they are the last member: its final brace closes the whole connections object. If the
    // member were missing, substr would throw.
    const std::string outputs = text->substr(text->find("\"outputs\""));
    EXPECT_EQ(
        outputs,
        R"("outputs":[["31000000-0000-4000-8000-000000000001",{"core_output":"aux"}],)"
        R"(["31000000-0000-4000-8000-000000000001",{"instance_output":{"instance":"b1000000-0000-4000-8000-000000000001","output":"out"}}],)"
        R"(["31000000-0000-4000-8000-000000000002",{"core_output":"main"}]]})");
    // Reading back needs the complete text, not the part cut out above, which is no JSON value by
    // itself.
    auto back = base::json::read_text<ConnectionsV13>(*text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->outputs, fixture_document().clips.at(stored_id<ClipId>(0xa1, 1)).connections.outputs);
}

// Calls the writers one at a time inside an object that the loop opens and closes. Those for the
// core, load mode and context values write their own key; those for a modulation source or an
// input value write just the value, so their rows write a key first.
TEST(CurrentFolderText, NamedWritersWriteTheirMembers)
{
    // Handed to the rows as an argument, because a lambda that captured it could not convert to
    // the plain function pointer they hold. Two rows depend on the order of its instances: the
    // first must have no context values and the last a tempo of 97.5.
    const ClipV14 clip = fixture_document().clips.at(stored_id<ClipId>(0xa1, 1));
    const struct
    {
        const char* name;
        void (*write)(base::json::Writer&, const ClipV14&);
        std::string text;
    } cases[] = {
        {"core", [](base::json::Writer& w, const ClipV14&) { write_clip_core(w, LoopCoreV12{}); },
         R"({"core":{"loop":{"child":null,"mode":"forever"}}})"},
        {"load", [](base::json::Writer& w, const ClipV14&) { write_load_mode(w, StreamLoadV3{0}); },
         R"({"load":{"stream":{"prefetch_ms":0}}})"},
        {"load in memory",
         [](base::json::Writer& w, const ClipV14&) { write_load_mode(w, InMemoryLoadV3{}); },
         R"({"load":"in_memory"})"},
        {"context values",
         [](base::json::Writer& w, const ClipV14& c)
         { write_context_values(w, c.instances.begin()->second.context_values); },
         R"({"context_values":{}})"},
        {"tempo",
         [](base::json::Writer& w, const ClipV14& c)
         { write_context_values(w, std::prev(c.instances.end())->second.context_values); },
         R"({"context_values":{"tempo":{"decimal":97.5}}})"},
        {"source",
         [](base::json::Writer& w, const ClipV14&)
         {
             w.key("base");
             write_modulation_source(w, ContextKindV11::tempo);
         },
         R"({"base":{"context":"tempo"}})"},
        {"integer",
         [](base::json::Writer& w, const ClipV14&)
         {
             w.key("v");
             // The smallest 32-bit integer is written as a subtraction because 2147483648 does not
             // fit an int, so a minus sign in front of it would act on another type.
             write_input_value(w, InputValueV8(std::int32_t{-2147483647 - 1}));
         },
         R"({"v":{"integer":-2147483648}})"},
        {"bool",
         [](base::json::Writer& w, const ClipV14&)
         {
             w.key("v");
             write_input_value(w, InputValueV8(true));
         },
         R"({"v":{"bool":true}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        base::json::Writer writer(base::json::Writer::Layout::compact, base::json::Writer::NonFinite::refuse);
        writer.begin_object();
        c.write(writer, clip);
        writer.end_object();
        auto text = std::move(writer).finish();
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, c.text);
    }
}

// The channel list in both layouts: the same members in the same order, only the whitespace differs.
TEST(CurrentFolderText, ChannelListWritesPrettyAndCompact)
{
    const MixerV14 mixer = fixture_document().clips.at(stored_id<ClipId>(0xa1, 1)).mixer;
    base::json::Writer pretty(base::json::Writer::Layout::pretty, base::json::Writer::NonFinite::refuse);
    base::json::Writer compact(base::json::Writer::Layout::compact, base::json::Writer::NonFinite::refuse);
    write_channels(pretty, mixer.channels);
    write_channels(compact, mixer.channels);
    auto pretty_text = std::move(pretty).finish();
    auto compact_text = std::move(compact).finish();
    ASSERT_TRUE(pretty_text.ok() && compact_text.ok());
    std::string squeezed;
    // Removes spaces and newlines outside strings and keeps those inside, so "a b": 1 becomes "a
    // b":1. A quote after a backslash belongs to the string and does not end it.
    bool in_string = false;
    for (std::size_t i = 0; i < pretty_text->size(); ++i)
    {
        const char c = (*pretty_text)[i];
        if (c == '"' && (i == 0 || (*pretty_text)[i - 1] != '\\'))
            in_string = !in_string;
        if (in_string || (c != ' ' && c != '\n'))
            squeezed += c;
    }
    EXPECT_EQ(squeezed, *compact_text);
    // These make sure that the fixture holds a device without parameters, a note input and an
    // audio input. Without them the comparison above could pass on channels that lack these forms.
    EXPECT_NE(compact_text->find(R"("kind":{"device":"to_stereo"})"), std::string::npos);
    EXPECT_NE(compact_text->find(R"("input_type":"notes")"), std::string::npos);
    EXPECT_NE(compact_text->find(R"("input_type":{"audio":"stereo"})"), std::string::npos);
    // write_channels gives a bare list, while the reader takes a whole mixer, so the list is
    // wrapped in one with no outputs. Writing the channels again then shows that reading lost
    // nothing that the text holds.
    auto back = base::json::read_text<MixerV14>("{\"channels\":" + *compact_text + ",\"outputs\":[]}");
    ASSERT_TRUE(back.ok()) << back.error().message;
    base::json::Writer again(base::json::Writer::Layout::compact, base::json::Writer::NonFinite::refuse);
    write_channels(again, back->channels);
    EXPECT_EQ(std::move(again).finish().value(), *compact_text);
}

// A number that is not finite has no JSON text: each kind of record holding one is refused, and nothing
// else of the fixture is.
TEST(CurrentFolderText, NonFiniteNumbersAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A row puts the given value in one place of the fixture and depends on its layout. A variant
    // holding another type or a missing clip throws, but the plain indexes, such as inputs[2], and
    // the steps back from the end of a map need those entries to exist.
    const struct
    {
        const char* name;
        void (*spoil)(StoredDocumentV14&, float);
    } cases[] = {
        {"device",
         [](StoredDocumentV14& d, float v)
         {
             auto& step = d.clips.at(stored_id<ClipId>(0xa1, 1)).mixer.channels[0].steps[0];
             std::get<GainDevice>(std::get<DeviceV14>(step.kind)).db = v;
         }},
        {"note",
         [](StoredDocumentV14& d, float v) {
             std::get<NotesV10>(d.clips.at(stored_id<ClipId>(0x66, 1)).core).notes.begin()->second.velocity =
                 v;
         }},
        {"input", [](StoredDocumentV14& d, float v)
         { std::get<NumberInputV1>(d.clips.at(stored_id<ClipId>(0xa1, 1)).inputs[2].kind).max = v; }},
        {"core input value", [](StoredDocumentV14& d, float v)
         { d.clips.at(stored_id<ClipId>(0xa1, 1)).core_input_values[CoreInputId::checked("bpm")] = v; }},
        {"mapping depth",
         [](StoredDocumentV14& d, float v)
         {
             auto& modulations = d.clips.at(stored_id<ClipId>(0xa1, 1)).connections.modulations;
             std::prev(modulations.end(), 2)->second.sources[0].mapping = NumberMappingV1{v};
         }},
        {"lfo",
         [](StoredDocumentV14& d, float v) {
             std::get<LfoModulatorV1>(d.clips.at(stored_id<ClipId>(0xa1, 1)).modulators[0].content)
                 .frequency = v;
         }},
        {"instance context value",
         [](StoredDocumentV14& d, float v)
         {
             std::prev(d.clips.at(stored_id<ClipId>(0xa1, 1)).instances.end())
                 ->second.context_values[ContextKindV11::tempo] = v;
         }},
        {"document context value",
         [](StoredDocumentV14& d, float v) { d.meta.context_values[ContextKindV11::tempo] = v; }},
    };
    // Eight places and four values make 32 runs. Both signs are tried, for infinity as well as for
    // NaN.
    for (const auto& c : cases)
        for (float v : {nan, -nan, inf, -inf})
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(v));
            // A fresh fixture for each run, so the document holds a single spoiled number and the
            // refusal can be put down to that place.
            StoredDocumentV14 document = fixture_document();
            c.spoil(document, v);
            // One such number makes the whole call fail, so no texts are handed out for the other
            // files either.
            auto texts = folder_texts(document, corvane_test::fixture_generator());
            ASSERT_FALSE(texts.ok());
            EXPECT_EQ(texts.error().message, "number is not finite");
        }
}

// A chain of folders, each holding the next, the last holding a clip.
ClipTreeV7 folder_chain(int depth)
{
    ClipTreeV7 tree;
    // Points at the list that the next level goes into. After a folder is added it moves on to
    // that folder's own list, and the outer list is not touched again, so growth cannot leave the
    // pointer dangling.
    std::vector<ClipTreeEntryV7>* entries = &tree.entries;
    for (int level = 1; level <= depth; ++level)
    {
        // The level becomes the last byte of the id, so an error naming a folder also tells its
        // depth. Levels up to 255 stay distinct.
        entries->push_back(FolderV7{stored_id<FolderId>(0xf0, static_cast<std::uint8_t>(level)), "f", {}});
        entries = &std::get<FolderV7>(entries->back()).entries;
    }
    // Added after the loop, so the clip sits in the innermost folder, or at the top of the tree
    // when the depth is 0.
    entries->push_back(stored_id<ClipId>(0xc0, 1));
    return tree;
}

TEST(CurrentFolderText, FoldersNestAsDeepAsTheReaderTakes)
{
    // Exactly at the limit the tree must be written and also read back, which shows that the
    // writer allows nothing here that the reader would turn down.
    ClipTreeV7 deepest = folder_chain(max_folder_nesting);
    auto text = clip_tree_json_text(deepest);
    ASSERT_TRUE(text.ok()) << text.error().message;
    auto back = base::json::read_text<ClipTreeV7>(*text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, deepest);

    // One level deeper: the first folder met below the limit is named, before any folder after it.
    ClipTreeV7 too_deep = folder_chain(max_folder_nesting + 1);
    // Puts the outermost folder of an even deeper chain beside the first one. A writer that looked
    // for the deepest folder, instead of stopping at the first one past the limit, would name
    // another id.
    too_deep.entries.push_back(folder_chain(max_folder_nesting + 3).entries[0]);
    auto refused = clip_tree_json_text(too_deep);
    ASSERT_FALSE(refused.ok());
    // The last byte 2a is 42, the level given by folder_chain, so the message names the folder one
    // level past max_folder_nesting.
    EXPECT_EQ(refused.error().message,
              "folder f0000000-0000-4000-8000-00000000002a is nested deeper than a project can hold");
    // The same tree inside a complete document must make the writing of the whole folder fail with
    // the same message, though the rest of the fixture can be written.
    StoredDocumentV14 document = fixture_document();
    document.clip_tree = too_deep;
    auto texts = folder_texts(document, corvane_test::fixture_generator());
    ASSERT_FALSE(texts.ok());
    EXPECT_EQ(texts.error().message, refused.error().message);
}

} // namespace document_storage_current_format_test
