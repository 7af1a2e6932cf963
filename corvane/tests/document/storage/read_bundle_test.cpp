/*
 * Compares read_bundle with the same read done step by step, so that the choice of version, the
 * result and the errors all have a second source. read_by_hand parses "document.json", reads the
 * header form of the given version and passes it to that version's reader. The tests cover the
 * intact folders of versions 2 to 14, one planted fault for each stage of reading, and version
 * numbers that must be settled before another file is opened. Errors are compared by kind and file
 * first, then whole where the manual read can follow.
 */
#include "corvane/src/document/storage/read_bundle.h"

#include "base/src/json/io.h"
#include "base/testing/fixture_dirs.h"
#include "corvane/src/document/storage/current_folder.h"
#include "corvane/src/document/storage/document_json.h"
#include "corvane/src/document/storage/older_folders.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace document_storage_read_bundle_test
{

using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test;

std::string golden_folder()
{
    return vessik_testing::test_dir() + "/document/storage/golden";
}

// The folder read the long way: "document.json", the header of its version, then the version's reader.
base::Result<StoredDocument, DocumentLoadError> read_by_hand(int version, const BundleFileReader& folder)
{
    // The function returns a value, so a fatal gtest assertion can't be used in it. The
    // expectation records the failure and the early return keeps the missing value from being
    // touched.
    auto document_json = read_document_json(folder);
    EXPECT_TRUE(document_json.ok());
    if (!document_json.ok())
        return base::fail(std::move(document_json).error());
    const base::json::Value& value = document_json->value;
    // Joins a header result to a bundle reader. A header error is returned before the reader runs,
    // so a bad header wins over a fault in the other files.
    auto with = [&](auto meta, auto read) -> base::Result<StoredDocument, DocumentLoadError>
    {
        if (!meta.ok())
            return base::fail(std::move(meta).error());
        return read(folder, std::move(*meta));
    };
    using Read = std::function<base::Result<StoredDocument, DocumentLoadError>()>;
    // Position 0 is version 2. The header form changes less often than the bundle: versions 2 to
    // 10 use the v2 header, 11 and 12 the v11 one, 13 and 14 the v13 one. A new version must be
    // appended in order, or the lookup below picks the wrong reader.
    const std::vector<Read> readers = {
        [&] { return with(read_document_meta_v2(value), read_bundle_v2); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v3); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v4); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v5); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v6); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v7); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v8); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v9); },
        [&] { return with(read_document_meta_v2(value), read_bundle_v10); },
        [&] { return with(read_document_meta_v11(value), read_bundle_v11); },
        [&] { return with(read_document_meta_v11(value), read_bundle_v12); },
        [&] { return with(read_document_meta_v13(value), read_bundle_v13); },
        [&] { return with(read_document_meta_v13(value), read_bundle_v14); },
    };
    // For version 14 this is index 12, the last one. A version outside 2 to 14 makes `at` throw;
    // below 2 the cast wraps to a huge index.
    return readers.at(static_cast<std::size_t>(version - 2))();
}

TEST(ReadBundle, ReadsEachVersionIntoItsVariant)
{
    for (int version = 2; version <= 14; ++version)
    {
        SCOPED_TRACE("version " + std::to_string(version));
        const FolderReader folder(version == 14 ? golden_folder() : older_folder_path(version));
        auto read = read_bundle(folder);
        ASSERT_TRUE(read.ok()) << read.error().message();
        // The variant's alternatives stand in version order: version 2 is index 1 and version 14
        // is index 13.
        EXPECT_EQ(read->index(), static_cast<std::size_t>(version - 1));
        auto expected = read_by_hand(version, folder);
        ASSERT_TRUE(expected.ok()) << expected.error().message();
        EXPECT_TRUE(*read == *expected);
    }
}

// Two rows, both roots, name the same clip. The JSON and its fields are well formed, so the fault
// shows up in the tree check and not while the file is deserialized.
const std::string broken_tree_v5 = R"({"nodes":{")" + older_row_a + R"(":{"kind":{"clip":")" + older_clip_a +
                                   R"("}},")" + older_row_b + R"(":{"kind":{"clip":")" + older_clip_a +
                                   R"("}}},"roots":[")" + older_row_a + R"(",")" + older_row_b + R"("]})";
const std::string broken_tree_v11 =
    R"({"entries":[{"clip":")" + older_clip_a + R"("},{"clip":")" + older_clip_a + R"("}]})";

struct Stage
{
    // Also steers the test: a name that starts with "document.json" skips the comparison with the
    // manual read.
    std::string name;
    std::function<void(FakeFolder&, int version)> plant;
    // The error's kind and, for Open and Deserialize, its file.
    std::string kind;
    std::string file;
};

// Reduces an error to the short text the tables use. An unlisted kind comes back with its message,
// so a failed comparison shows what really happened.
std::string kind_and_file(const DocumentLoadError& error)
{
    if (const auto* open = std::get_if<DocumentLoadError::Open>(&error.value))
        return "Open " + open->file;
    if (const auto* deserialize = std::get_if<DocumentLoadError::Deserialize>(&error.value))
        return "Deserialize " + deserialize->file;
    if (std::holds_alternative<DocumentLoadError::BrokenClipTree>(error.value))
        return "BrokenClipTree";
    if (std::holds_alternative<DocumentLoadError::NewerVersion>(error.value))
        return "NewerVersion";
    if (std::holds_alternative<DocumentLoadError::NoVersion>(error.value))
        return "NoVersion";
    return "other: " + error.message();
}

TEST(ReadBundle, EachStageFaultComesBackUnchanged)
{
    const std::vector<Stage> stages = {
        {"document.json missing", [](FakeFolder& f, int) { f.fail_open("document.json", not_found_error()); },
         "Open", "document.json"},
        {"document.json not JSON", [](FakeFolder& f, int) { f.add("document.json", "{"); }, "Deserialize",
         "document.json"},
        {"header",
         [](FakeFolder& f, int version) {
             // The version is readable and the name has the wrong type, so the fault belongs to
             // the header and not to the choice of version.
             f.add("document.json",
                   R"({"version":)" + std::to_string(version) + R"(,"document":{"name":1}})");
         },
         "Deserialize", "document.json"},
        {"clips.json", [](FakeFolder& f, int) { f.add("clips.json", "{}"); }, "Deserialize", "clips.json"},
        {"assets.json", [](FakeFolder& f, int) { f.add("assets.json", "[]"); }, "Deserialize", "assets.json"},
        {"clip_tree.json", [](FakeFolder& f, int) { f.add("clip_tree.json", "7"); }, "Deserialize",
         "clip_tree.json"},
        {"clip file", [](FakeFolder& f, int) { f.add(older_file_b, "\"b\""); }, "Deserialize", older_file_b},
        {"tree check",
         [](FakeFolder& f, int version)
         { f.add("clip_tree.json", version < 7 ? broken_tree_v5 : broken_tree_v11); },
         "BrokenClipTree", ""},
    };
    // One version from each side of the tree change: 5 takes the tree of nodes and roots, 11 the
    // tree of entries.
    for (int version : {5, 11})
        for (const Stage& stage : stages)
        {
            SCOPED_TRACE("version " + std::to_string(version) + ", " + stage.name);
            // A fresh folder for each stage, so a planted fault does not carry over and hide the
            // next one.
            FakeFolder folder = older_folder(version);
            stage.plant(folder, version);
            auto read = read_bundle(folder);
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(kind_and_file(read.error()), stage.kind + (stage.file.empty() ? "" : " " + stage.file));
            // read_by_hand expects "document.json" to parse and would itself record a failure for
            // these two stages. The "header" stage does go on to the comparison.
            if (stage.name.starts_with("document.json"))
                continue;
            auto by_hand = read_by_hand(version, folder);
            ASSERT_FALSE(by_hand.ok());
            EXPECT_EQ(read.error(), by_hand.error());
        }
}

TEST(ReadBundle, VersionIsDecidedBeforeAnyHeader)
{
    struct Case
    {
        std::string document;
        std::string expected;
    };
    // A whole number above 14 is a newer version even when the rest of the document is nonsense.
    // Zero, a string, 14.0, a differently spelled key or a document that isn't an object count as
    // no version. Text that isn't exactly one JSON value fails earlier, as Deserialize, and so
    // does a known version whose header can't be read.
    const std::vector<Case> cases = {
        {R"({"version":15})", "NewerVersion"},
        {R"({"version":4294967295,"document":7})", "NewerVersion"},
        {R"({"version":0,"document":{}})", "NoVersion"},
        {R"({"Version":14})", "NoVersion"},
        {R"({"version":"14"})", "NoVersion"},
        {R"({"version":14.0})", "NoVersion"},
        {R"([14])", "NoVersion"},
        {R"({"version":14} {})", "Deserialize document.json"},
        {"", "Deserialize document.json"},
        {R"({"version":14})", "Deserialize document.json"},
        {R"({"version":1})", "Deserialize document.json"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.document);
        // Every other file broken: the version's verdict or the header's comes first.
        FakeFolder folder;
        folder.add("document.json", c.document);
        folder.add("clips.json", "x");
        folder.add("assets.json", "x");
        folder.add("clip_tree.json", "x");
        auto read = read_bundle(folder);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(kind_and_file(read.error()), c.expected);
        // The list of opened files proves the order: nothing beyond "document.json" may be touched
        // before the verdict.
        EXPECT_EQ(folder.opened(), std::vector<std::string>{"document.json"});
    }
    FakeFolder newer;
    newer.add("document.json", R"({"version":4294967295})");
    auto read = read_bundle(newer);
    ASSERT_FALSE(read.ok());
    // The error carries the version found, here the largest u32, and then the newest version that
    // can be read, 14.
    EXPECT_EQ(read.error(), (DocumentLoadError{DocumentLoadError::NewerVersion{4294967295u, 14u}}));
}

} // namespace document_storage_read_bundle_test
