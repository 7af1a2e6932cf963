// Seeded documents of every record kind: written, read back through the folder readers and written again,
// they give the same texts.

#include "base/src/json/io.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/document_json.h"
#include "corvane/tests/document/storage/fake_folder.h"
#include "corvane/tests/document/storage/generated_document.h"

#include <gtest/gtest.h>

namespace document_storage_current_format_round_trip_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;

// Compares written texts rather than documents, so a value lost or altered between writing and
// reading shows up in the file that holds it.
TEST(CurrentFolderText, GeneratedDocumentsReadBackAndWriteTheSameTexts)
{
    for (std::uint64_t round = 0; round < 100; ++round)
    {
        // The seed depends on the round alone, so a failing round can be repeated by itself.
        const StoredDocumentV14 written = corvane_test::generated_document(20261214 + round);
        auto texts = folder_texts(written, Generator{"corvane-vessik", "0.1.0"});
        ASSERT_TRUE(texts.ok()) << texts.error().message;
        // Adds the document's text to any failure message of this round. It has to follow the
        // check above, because it dereferences the result.
        SCOPED_TRACE(texts->document);

        corvane_test::FakeFolder folder;
        folder.add("document.json", texts->document);
        folder.add("clips.json", texts->clips);
        folder.add("clip_tree.json", texts->clip_tree);
        folder.add("assets.json", texts->assets);
        for (const auto& [id, text] : texts->clip_files)
            folder.add(clip_file_name(id), text);

        StoredDocumentV14 read;
        auto document_json = read_document_json(folder);
        ASSERT_TRUE(document_json.ok()) << document_json.error().message();
        // The version is checked before the value beside it is read as version 13 metadata, the
        // record that belongs to the current format.
        EXPECT_EQ(document_json->version, current_format_version);
        auto meta = read_document_meta_v13(document_json->value);
        ASSERT_TRUE(meta.ok()) << meta.error().message();
        read.meta = *meta;
        auto ids = read_clip_id_list(folder);
        ASSERT_TRUE(ids.ok()) << ids.error().message();
        // The list decides which clip files are read. A clip missing from it would be absent from
        // the second writing and fail the comparisons of clips and clip files.
        for (const ClipId& id : *ids)
        {
            auto text = read_bundle_file(folder, clip_file_name(id));
            ASSERT_TRUE(text.ok()) << text.error().message();
            auto clip = base::json::read_text<ClipV14>(*text);
            ASSERT_TRUE(clip.ok()) << clip.error().message;
            read.clips[id] = *clip;
        }
        auto tree = read_clip_tree_v7(folder);
        ASSERT_TRUE(tree.ok()) << tree.error().message();
        read.clip_tree = *tree;
        auto assets = read_asset_registry_v9(folder);
        ASSERT_TRUE(assets.ok()) << assets.error().message();
        read.assets = *assets;

        // The generator's name and version are written into document.json, so both writings must
        // use the same ones for the texts to match.
        auto again = folder_texts(read, Generator{"corvane-vessik", "0.1.0"});
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->document, texts->document);
        EXPECT_EQ(again->clips, texts->clips);
        EXPECT_EQ(again->clip_tree, texts->clip_tree);
        EXPECT_EQ(again->assets, texts->assets);
        EXPECT_EQ(again->clip_files, texts->clip_files);
    }
}

} // namespace document_storage_current_format_round_trip_test
