/*
 * Reads the older fixture folders of versions 8 to 11, takes each to version 12 by calling the
 * step functions directly, and compares the result with a document built from the JSON texts
 * below. The clips, tree and assets expected are the same for all four versions; only the header
 * differs, so each case brings its own. PinnedIds supplies the one id a step may draw and counts
 * the draws.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/read_bundle.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace document_storage_upgrade_upgrade_fixtures_v8_to_v12_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using namespace corvane::document::storage::upgrade;
using corvane_test::PinnedIds;
using corvane_test::uuid_of;

// Parses text as a T. A failed parse is reported but does not stop the test: the caller gets an
// empty T, so a failed comparison may follow the parse error that caused it.
template <class T> T read(const std::string& text)
{
    auto record = base::json::read_text<T>(text);
    EXPECT_TRUE(record) << record.error().message;
    return record ? std::move(*record) : T{};
}

// Each fixture folder holds the same two clips, tree and asset, which version 12 stores so.
const char* const clip_a = R"({
  "name": "Kick", "color": 3, "public": true,
  "core": {"audio": {"asset_id": "a1000000-0000-4000-8000-000000000001",
                     "range": {"head_start": 0, "body_start": 0, "tail_start": 48000, "tail_end": 48000},
                     "load": "in_memory"}},
  "core_input_values": {"gain": {"decimal": 0.5}},
  "instances": {},
  "inputs": [{"id": "11000000-0000-4000-8000-000000000001", "name": "Amount",
              "kind": {"bool": {"default_value": true}}}],
  "modulators": [{"id": "21000000-0000-4000-8000-000000000001", "name": "Wobble",
                  "content": {"lfo": {"frequency": 2, "bipolar": true}}}],
  "mixer": {"channels": [{"id": "31000000-0000-4000-8000-000000000001", "name": "Main",
                          "input_type": {"audio": "stereo"}, "steps": []}],
            "outputs": ["31000000-0000-4000-8000-000000000001"]},
  "connections": {"inputs": [], "bases": [],
                  "outputs": [["31000000-0000-4000-8000-000000000001", {"core_output": "main"}]]}
})";

// Refers to clip_a: the loop's child is the one key in instances, and that instance names the clip
// id under which expected_document stores clip_a. Its input value sets clip_a's "Amount" input to
// false, against a default of true. Changing an id in one text means changing it in the others.
const char* const clip_b = R"({
  "name": null, "color": 7, "public": false,
  "core": {"loop": {"child": "b1000000-0000-4000-8000-000000000001", "mode": "forever"}},
  "core_input_values": {},
  "instances": {"b1000000-0000-4000-8000-000000000001": {
      "clip": "c1000000-0000-4000-8000-000000000001",
      "input_values": {"11000000-0000-4000-8000-000000000001": {"bool": false}},
      "context_values": {}}},
  "inputs": [], "modulators": [],
  "mixer": {"channels": [], "outputs": []},
  "connections": {"inputs": [], "bases": [], "outputs": []}
})";

// The key is the asset_id in clip_a's audio core, and duration_frames matches the tail_end of
// 48000 there.
const char* const assets = R"({"a1000000-0000-4000-8000-000000000001": {
  "path": "assets/kick.wav", "original_filename": "kick.wav", "imported_at": "2024-01-02T03:04:05Z",
  "content_hash": "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
  "file_size_bytes": 1234,
  "kind": {"audio": {"container": "wav", "codec": null, "sample_format": null, "bits_per_sample": 16,
                     "sample_rate": 44100, "channel_layout": "stereo", "duration_frames": 48000}}}})";

// Places both clips, one at the top level and one inside a folder, so nested entries are compared
// too.
const char* const tree = R"({"entries": [
  {"clip": "c1000000-0000-4000-8000-000000000001"},
  {"folder": {"id": "f1000000-0000-4000-8000-000000000001", "name": "Drums",
              "entries": [{"clip": "c2000000-0000-4000-8000-000000000001"}]}}]})";

// Builds a fresh document on each call; the ids given to the clips must be those used in tree and
// clip_b.
StoredDocumentV12 expected_document(DocumentMetaV11 meta)
{
    StoredDocumentV12 document;
    document.meta = std::move(meta);
    document.clips.emplace(read<ClipId>(R"("c1000000-0000-4000-8000-000000000001")"), read<ClipV12>(clip_a));
    document.clips.emplace(read<ClipId>(R"("c2000000-0000-4000-8000-000000000001")"), read<ClipV12>(clip_b));
    document.clip_tree = read<ClipTreeV7>(tree);
    document.assets = read<std::map<AssetId, AssetEntryV9>>(assets);
    return document;
}

// The step a document of its version enters at, and those after it to version 12.
StoredDocumentV12 upgrade_to_v12(StoredDocument stored, IdSource& ids)
{
    if (auto* v8 = std::get_if<StoredDocumentV8>(&stored))
    {
        // This step goes straight to version 12, so its result is returned without the steps
        // below. It can also refuse, which the others here cannot.
        auto upgraded = upgrade_v8_to_v9(std::move(*v8), ids);
        if (!upgraded)
        {
            // A failure is recorded and an empty document returned, so the caller's comparisons
            // still run.
            ADD_FAILURE() << upgraded.error().message();
            return {};
        }
        return std::move(*upgraded);
    }
    // The calls run from the inside out: 9 to 10, 10 to 11, 11 to 12. Of these only 10 to 11 takes
    // the id source, so a version 11 document draws nothing.
    if (auto* v9 = std::get_if<StoredDocumentV9>(&stored))
        return upgrade_v11_to_v12(upgrade_v10_to_v11(upgrade_v9_to_v10(std::move(*v9)), ids));
    if (auto* v10 = std::get_if<StoredDocumentV10>(&stored))
        return upgrade_v11_to_v12(upgrade_v10_to_v11(std::move(*v10), ids));
    if (auto* v11 = std::get_if<StoredDocumentV11>(&stored))
        return upgrade_v11_to_v12(std::move(*v11));
    // The variant holds version n at position n - 1, hence the added one.
    ADD_FAILURE() << "read as version " << stored.index() + 1;
    return {};
}

TEST(UpgradeFixtureFolders, VersionsEightToElevenReachVersionTwelve)
{
    const base::Uuid drawn = uuid_of(0x0d0d);
    // The id expected for version 11; it differs from drawn, so replacing a stored id with a new
    // one would be noticed.
    const base::Uuid stored = read<base::Uuid>(R"("dd000000-0000-4000-8000-000000000001")");
    struct Case
    {
        int version;
        DocumentMetaV11 meta;
        std::size_t drawn_ids;
    };
    // Versions 8 to 10 end up with the drawn id and an empty text, while version 11 keeps the id
    // and the text "Two clips" from its folder.
    const std::vector<Case> cases = {
        {8, {drawn, "Fixture 8", {"Ann"}, "", 44100}, 1},
        {9, {drawn, "Fixture 9", {"Ann"}, "", 44100}, 1},
        {10, {drawn, "Fixture 10", {"Ann"}, "", 44100}, 1},
        {11, {stored, "Fixture 11", {"Ann"}, "Two clips", 44100}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("version " + std::to_string(c.version));
        const corvane::document::storage::FolderReader folder(corvane_test::older_folder_path(c.version));
        auto read_folder = corvane::document::storage::read_bundle(folder);
        ASSERT_TRUE(read_folder) << read_folder.error().message();
        // Version 8 must sit at index 7. Without this check a folder read as another version would
        // enter at another step and leave the intended one untested.
        ASSERT_EQ(read_folder->index(), static_cast<std::size_t>(c.version - 1));
        PinnedIds ids({drawn});

        const StoredDocumentV12 result = upgrade_to_v12(std::move(*read_folder), ids);

        const StoredDocumentV12 expected = expected_document(c.meta);
        // PinnedIds fails by itself only on a draw too many; the count also catches an id that was
        // never drawn.
        EXPECT_EQ(ids.drawn(), c.drawn_ids);
        // Member by member, so that a failure names the member.
        EXPECT_TRUE(result.meta == expected.meta);
        EXPECT_TRUE(result.clips == expected.clips);
        EXPECT_TRUE(result.clip_tree == expected.clip_tree);
        EXPECT_TRUE(result.assets == expected.assets);
    }
}

} // namespace document_storage_upgrade_upgrade_fixtures_v8_to_v12_test
