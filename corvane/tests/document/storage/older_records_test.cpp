/*
 * Pins how the older flat clip trees, audio facts and asset registries are read, down to the exact
 * error text. Each table case feeds JSON to a reader and compares either "ok" or the whole
 * message. Records read from text report a line and column, while those read from an already
 * parsed value report the message alone, so the expected strings differ by route. The registry and
 * one tree test go through a FakeFolder to cover the file name and the open error as well.
 */
#include "base/src/json/io.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/storage/records/assets_v1.h"
#include "corvane/src/document/storage/records/flat_tree.h"
#include "corvane/tests/document/storage/fake_folder.h"
#include "corvane/tests/document/storage/stored_fixture.h"

#include <gtest/gtest.h>

namespace document_storage_older_records_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::FakeFolder;
using corvane_test::stored_id;

// The identifiers carry their JSON quotes, so they can be pasted into a text either as keys or as
// values.
const std::string r1 = "\"70000000-0000-4000-8000-000000000001\"";
const std::string r2 = "\"70000000-0000-4000-8000-000000000002\"";
const std::string c1 = "\"c0000000-0000-4000-8000-000000000001\"";

TEST(FlatClipTree, NodesAndRootsReadInBothForms)
{
    // The object and array forms describe one tree. In the array form a node is itself a
    // one-element array, because its record has the single field `kind`. The folder's name keeps
    // its spaces and its repeated child stays repeated: reading neither trims nor removes
    // duplicates.
    const std::string object = R"({"nodes":{)" + r2 + R"(:{"kind":{"folder":{"name":" F ","children":[)" +
                               r1 + "," + r1 + R"(]}}},)" + r1 + R"(:{"kind":{"clip":)" + c1 +
                               R"(}}},"roots":[)" + r2 + "]}";
    const std::string array = R"([{)" + r2 + R"(:[{"folder":[" F ",[)" + r1 + "," + r1 + R"(]]}],)" + r1 +
                              R"(:[{"clip":)" + c1 + R"(}]},[)" + r2 + "]]";
    ClipTreeV2 expected;
    expected.nodes[stored_id<base::Uuid>(0x70, 1)] = TreeNodeV1{stored_id<ClipId>(0xc0, 1)};
    expected.nodes[stored_id<base::Uuid>(0x70, 2)] =
        TreeNodeV1{FolderNodeV1{" F ", {stored_id<base::Uuid>(0x70, 1), stored_id<base::Uuid>(0x70, 1)}}};
    expected.roots = {stored_id<base::Uuid>(0x70, 2)};
    for (const std::string& text : {object, array})
    {
        SCOPED_TRACE(text);
        FakeFolder folder;
        folder.add("clip_tree.json", text);
        auto tree = read_clip_tree_v2(folder);
        ASSERT_TRUE(tree.ok()) << tree.error().message();
        EXPECT_EQ(*tree, expected);
    }
}

TEST(FlatClipTree, ARepeatedRowKeepsTheLaterNode)
{
    // The same key is written first as a clip and then as a folder. Both routes, straight from
    // text and through a parsed value, must end with one row holding the folder, so the parsed
    // value may not settle on the earlier row.
    const std::string nodes = "{" + r1 + R"(:{"kind":{"clip":)" + c1 + "}}," + r1 +
                              R"(:{"kind":{"folder":{"name":"x","children":[]}}}})";
    auto from_text = base::json::read_text<TreeNodesV1>(nodes);
    ASSERT_TRUE(from_text.ok()) << from_text.error().message;
    auto tree = base::json::parse_value(nodes);
    ASSERT_TRUE(tree.ok());
    auto from_value = read_tree_nodes_v1_from_value(*tree);
    ASSERT_TRUE(from_value.ok()) << from_value.error().message;
    for (const TreeNodesV1* read : {&*from_text, &*from_value})
    {
        ASSERT_EQ(read->size(), 1u);
        EXPECT_EQ(read->begin()->second, (TreeNodeV1{FolderNodeV1{"x", {}}}));
    }
}

TEST(FlatClipTree, RefusesBareKindsAndMissingFields)
{
    // Columns count from one and point at the last character read. For the bare "clip", the
    // opening `{"nodes":{` takes 10 columns, the quoted id 38 more, and the closing quote of
    // "clip" is column 63. A missing field is noticed at the closing brace of its record, as in
    // `{"nodes":{}}`, which is 12 characters long. An unknown field is passed over, so `top_level`
    // does not stand in for `roots`.
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"nodes":{},"roots":[],"extra":1})", "ok"},
        {R"({"nodes":{)" + r1 + R"(:{"kind":"clip"}},"roots":[]})",
         "invalid type: unit variant, expected newtype variant at line 1 column 63"},
        {R"({"nodes":{)" + r1 + R"(:{"kind":"folder"}},"roots":[]})",
         "invalid type: unit variant, expected struct variant at line 1 column 65"},
        {R"({"nodes":{)" + r1 + R"(:{"kind":{"folder":{"name":"x"}}}},"roots":[]})",
         "missing field `children` at line 1 column 79"},
        {R"({"nodes":{}})", "missing field `roots` at line 1 column 12"},
        {R"({"nodes":{},"top_level":[]})", "missing field `roots` at line 1 column 27"},
        {R"([{}])", "invalid length 1, expected struct ClipTreeV2 with 2 elements at line 1 column 4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto tree = base::json::read_text<ClipTreeV2>(c.text);
        EXPECT_EQ(tree.ok() ? "ok" : tree.error().message, c.error);
    }
}

TEST(FlatClipTree, VersionOneReadsFromTheValueTreeWithoutPositions)
{
    // Version 1 names its root list `top_level`, so a tree written with `roots` lacks a field
    // here. The array form of a folder, which the text reader accepts, is refused on this route.
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"nodes":{)" + r1 + R"(:{"kind":{"clip":)" + c1 + R"(}}},"top_level":[)" + r1 + "]}", "ok"},
        {R"({"nodes":{},"roots":[]})", "missing field `top_level`"},
        {R"({"nodes":{)" + r1 + R"(:{"kind":"clip"}},"top_level":[]})",
         "invalid type: unit variant, expected newtype variant"},
        // Inside a variant a record is an object in the parsed document.
        {R"({"nodes":{)" + r1 + R"(:{"kind":{"folder":["x",[]]}}},"top_level":[]})",
         "invalid type: sequence, expected struct variant"},
        {"null", "invalid type: null, expected struct ClipTreeV1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto value = base::json::parse_value(c.text);
        ASSERT_TRUE(value.ok());
        auto tree = ClipTreeV1::deserialize_from_value(*value);
        EXPECT_EQ(tree.ok() ? "ok" : tree.error().message, c.error);
        // Just the first case is accepted, so its single root can be checked here.
        if (tree.ok())
        {
            EXPECT_EQ(tree->top_level, (std::vector<base::Uuid>{stored_id<base::Uuid>(0x70, 1)}));
        }
    }
}

// A zero sample rate, a zero duration and six channels in one record: version 1 keeps them all,
// and version 9 stops at the sample rate, the first of them it refuses.
const std::string full_meta =
    R"({"container":"wav","codec":null,"sample_format":"s16","bits_per_sample":16,"sample_rate":0,"channels":6,"duration_frames":0})";

// The facts versions 1 to 8 kept as found, which version 9 refuses; and what both refuse.
TEST(OlderAssetFacts, AcceptedUpToVersionEight)
{
    // Both readers see the same text, and either may fail first for its own reason. With 65536
    // channels, version 1 refuses the number as one past the u16 range, while version 9 does not
    // read `channels` and complains that `channel_layout` is missing.
    const struct
    {
        std::string text;
        std::string v1;
        std::string v9;
    } cases[] = {
        {full_meta, "ok", "invalid value: integer `0`, expected a nonzero u32 at line 1 column 90"},
        {R"({"sample_rate":44100,"channels":2,"channel_layout":"stereo","duration_frames":0})", "ok",
         "invalid value: integer `0`, expected a nonzero u64 at line 1 column 79"},
        {R"({"sample_rate":44100,"channels":65535,"duration_frames":5})", "ok",
         "missing field `channel_layout` at line 1 column 58"},
        {R"({"sample_rate":44100,"channels":1,"channel_layout":"5.1"})", "ok",
         "unknown variant `5.1`, expected `mono` or `stereo` at line 1 column 56"},
        {R"({"sample_rate":44100,"channel_layout":null})", "missing field `channels` at line 1 column 43",
         "expected value at line 1 column 39"},
        {R"({"sample_rate":44100,"channels":65536})",
         "invalid value: integer `65536`, expected u16 at line 1 column 37",
         "missing field `channel_layout` at line 1 column 38"},
        {R"({"sample_rate":-1,"channels":1})",
         "invalid value: integer `-1`, expected u32 at line 1 column 17",
         "invalid value: integer `-1`, expected a nonzero u32 at line 1 column 17"},
        {R"({"sample_rate":44100.5,"channels":1})",
         "invalid type: floating point `44100.5`, expected u32 at line 1 column 22",
         "invalid type: floating point `44100.5`, expected a nonzero u32 at line 1 column 22"},
        {R"({"sample_rate":1,"channels":2.0})",
         "invalid type: floating point `2.0`, expected u16 at line 1 column 31",
         "missing field `channel_layout` at line 1 column 32"},
        {R"({"sample_rate":1,"channels":1,"duration_frames":-5})",
         "invalid value: integer `-5`, expected u64 at line 1 column 50",
         "invalid value: integer `-5`, expected a nonzero u64 at line 1 column 50"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto v1 = base::json::read_text<AudioAssetMetaV1>(c.text);
        auto v9 = base::json::read_text<AudioAssetMetaV9>(c.text);
        EXPECT_EQ(v1.ok() ? "ok" : v1.error().message, c.v1);
        EXPECT_EQ(v9.ok() ? "ok" : v9.error().message, c.v9);
    }
    // An accepted record must also keep its values: the zeros stay zeros and do not turn into
    // absent ones, while the null codec and the unwritten field both come back as nullopt.
    auto kept = base::json::read_text<AudioAssetMetaV1>(full_meta);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept, (AudioAssetMetaV1{"wav", std::nullopt, SampleFormatV1::s16, 16, 0, 6, std::nullopt, 0}));
}

// The path is pasted in as raw JSON, so a caller must already have escaped any backslash in it.
std::string entry(const std::string& path)
{
    return R"({"path":")" + path +
           R"(","original_filename":"a.wav","imported_at":"2024-01-02T03:04:05Z","content_hash":"h","file_size_bytes":1,"kind":{"audio":)" +
           full_meta + "}}";
}

TEST(OlderAssetRegistry, ReadsAssetsJsonAndRefusesBadPathsAsDeserialize)
{
    const std::string id = "\"a0000000-0000-4000-8000-000000000001\"";
    FakeFolder folder;
    // Four backslashes in the source are two in the JSON and one in the decoded path, which the
    // reader turns into a forward slash.
    folder.add("assets.json", "{" + id + ":" + entry("assets\\\\a.wav") + "}");
    auto assets = read_asset_registry_v1(folder);
    ASSERT_TRUE(assets.ok()) << assets.error().message();
    ASSERT_EQ(assets->size(), 1u);
    EXPECT_EQ(assets->begin()->second.path, "assets/a.wav");
    EXPECT_EQ(std::get<AudioAssetMetaV1>(assets->begin()->second.kind).channels, 6);

    // Paths are judged after their parts are resolved: "a/.." cancels out to nothing and is
    // reported as empty, not as an escape.
    const struct
    {
        std::string path;
        std::string error;
    } cases[] = {
        {"../a.wav", "bundle path escapes the bundle root via `..`"},
        {"/a.wav", "bundle path must be relative (got leading separator or Windows drive-letter prefix)"},
        {"C:a.wav", "bundle path must be relative (got leading separator or Windows drive-letter prefix)"},
        {"a/..", "bundle path is empty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::string text = "{" + id + ":" + entry(c.path) + "}";
        // Adding the name again must replace the earlier contents, since the same folder serves
        // each case.
        folder.add("assets.json", text);
        auto refused = read_asset_registry_v1(folder);
        ASSERT_FALSE(refused.ok());
        // The refusal stands at the closing quote of the path. `find` gives that quote's
        // zero-based index and the 1 makes it a column: for "../a.wav" 49 characters come before
        // the path and 8 are in it, so the column is 58.
        const std::size_t column = text.find("\",\"original_filename") + 1;
        EXPECT_EQ(refused.error().message(), "Deserializing `assets.json` failed: " + c.error +
                                                 " at line 1 column " + std::to_string(column));
    }
    // A folder without the file must give an Open error that names the file, and not an empty
    // registry.
    FakeFolder empty;
    auto missing = read_asset_registry_v1(empty);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              (DocumentLoadError{DocumentLoadError::Open{"assets.json", corvane_test::not_found_error()}}));
}

TEST(OlderAssetRegistry, VersionOneRegistryNeedsItsEntries)
{
    // AssetRegistryV1 wraps its rows in `entries`, unlike "assets.json" above, which is the bare
    // map. An empty object is therefore refused and does not count as a registry without assets.
    auto value = base::json::parse_value(R"({"entries":{"a0000000-0000-4000-8000-000000000001":)" +
                                         entry("a.wav") + "}}");
    ASSERT_TRUE(value.ok());
    auto registry = AssetRegistryV1::deserialize_from_value(*value);
    ASSERT_TRUE(registry.ok()) << registry.error().message;
    EXPECT_EQ(registry->entries.size(), 1u);
    auto empty = base::json::parse_value("{}");
    ASSERT_TRUE(empty.ok());
    auto refused = AssetRegistryV1::deserialize_from_value(*empty);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "missing field `entries`");
}

} // namespace document_storage_older_records_test
