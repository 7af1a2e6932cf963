// A document collected into its stored form: the header copied, clips and assets ordered by id whatever the
// hash order, asset entries with their hash in two digits a byte, the tree in its order, and the document
// left as it was.

#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/document_equality.h"
#include "corvane/tests/document/live_document.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace document_document_collect_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using corvane_test::id_of;

// Key of the live document's context map; the stored map uses the separate enum
// records::ContextKindV11, so the expected values below spell their key out.
const clip::context::ContextKind tempo = clip::context::ContextKind::tempo;

TEST(DocumentCollect, EmptyDocumentGivesEmptyMapsAndItsOneContextValue)
{
    // The id is fresh on each run, so the check below compares with document.id instead of a fixed
    // text.
    Document document = Document::new_with_fresh_id(48000);
    document.context_values.emplace(tempo, ScalarValue::decimal(120.0f));
    const records::StoredDocumentV14 stored = document.collect_for_save();
    EXPECT_EQ(stored.meta.id, document.id);
    EXPECT_EQ(stored.meta.sample_rate, 48000u);
    EXPECT_TRUE(stored.meta.name.empty() && stored.meta.authors.empty() && stored.meta.description.empty());
    // The whole map is compared, so a second context value would fail here just as a missing or
    // changed tempo would.
    EXPECT_TRUE(stored.meta.context_values ==
                (std::map<records::ContextKindV11, records::InputValueV8>{
                    {records::ContextKindV11::tempo, records::InputValueV8(120.0f)}}));
    EXPECT_TRUE(stored.clips.empty());
    EXPECT_TRUE(stored.assets.empty());
    EXPECT_TRUE(stored.clip_tree.entries.empty());
}

// Clips and assets inserted C, A, B come out A, B, C; the tree keeps its own order.
TEST(DocumentCollect, ClipsAndAssetsComeOutByIdTheTreeInItsOrder)
{
    Document document;
    const ClipId a = id_of<ClipId>(0x0a), b = id_of<ClipId>(0xb0), c = id_of<ClipId>(0xc0);
    // The order C, A, B is neither ascending nor descending, so a result that merely kept or
    // reversed the insertion order could not pass as sorted. Each clip takes its id's text as its
    // name, which lets the loop below prove that a record stayed with its own key.
    for (const ClipId& id : {c, a, b})
        ASSERT_TRUE(document.insert_clip(
            id, {},
            clip::Clip::create(id.to_string(),
                               clip::core::AnyClipCore(clip::core::sequence::SequenceCore{}))));
    // Taken by value because the sample document is a temporary that ends with this statement.
    // Which entry a hash map yields first doesn't matter, since only the asset ids are checked
    // afterwards.
    const asset::AssetEntry asset = corvane_test::every_variant_document().assets.entries().begin()->second;
    for (const std::uint8_t byte : {0xc0, 0x0a, 0xb0})
        document.assets.insert(id_of<AssetId>(byte), asset);

    const records::StoredDocumentV14 stored = document.collect_for_save();
    std::vector<ClipId> clips;
    for (const auto& [id, clip] : stored.clips)
    {
        clips.push_back(id);
        EXPECT_EQ(clip.name, id.to_string());
    }
    // Comparing vectors checks order and count together: a lost, extra or misplaced clip makes
    // them differ.
    EXPECT_EQ(clips, (std::vector<ClipId>{a, b, c}));
    std::vector<AssetId> assets;
    for (const auto& entry : stored.assets)
        assets.push_back(entry.first);
    EXPECT_EQ(assets,
              (std::vector<AssetId>{id_of<AssetId>(0x0a), id_of<AssetId>(0xb0), id_of<AssetId>(0xc0)}));
    // The tree must stay C, A, B while the two maps above are sorted, because its order is part of
    // the document's content.
    EXPECT_TRUE(stored.clip_tree.entries ==
                (std::vector<records::ClipTreeEntryV7>{
                    records::ClipTreeEntryV7(c), records::ClipTreeEntryV7(a), records::ClipTreeEntryV7(b)}));
}

TEST(DocumentCollect, CopiesTheHeaderAssetsAndNestedTree)
{
    const Document document = corvane_test::every_variant_document();
    const records::StoredDocumentV14 stored = document.collect_for_save();
    EXPECT_EQ(stored.meta.id, document.id);
    EXPECT_EQ(stored.meta.name, "Every variant");
    EXPECT_EQ(stored.meta.authors, (std::vector<std::string>{"Ada", "Grace"}));
    EXPECT_EQ(stored.meta.description, "One of each");
    EXPECT_EQ(stored.meta.sample_rate, 44100u);
    EXPECT_TRUE(stored.meta.context_values.at(records::ContextKindV11::tempo) ==
                records::InputValueV8(128.0f));

    // The hash's first byte 0x0a keeps its leading zero; an instant before 1970 keeps its nanoseconds
    // positive.
    records::AssetEntryV9 kick;
    kick.path = "audio/kick.wav";
    kick.original_filename = "kick.wav";
    kick.imported_at = {1'700'000'000, 123'456'789};
    // One byte as "0a" and 31 bytes of "ff" make 64 digits. Without the padding zero the text
    // would have 63 and no longer match.
    kick.content_hash = "0a" + std::string(62, 'f');
    kick.file_size_bytes = 4096;
    kick.kind = records::AudioAssetMetaV9{
        "wav", "pcm_s16le", records::SampleFormatV1::s16, 16, 44100, records::ChannelLayoutV8::mono, 22050};
    records::AssetEntryV9 pad;
    pad.path = "audio/pads/pad.flac";
    pad.original_filename = "pad.flac";
    // The seconds round down and the nanoseconds count forward: -2 s + 0.999999995 s is
    // 1.000000005 s before 1970.
    pad.imported_at = {-2, 999'999'995};
    // The last byte is 0x12, whose two digits differ, so digits swapped within that byte would
    // show.
    pad.content_hash = std::string(63, '1') + "2";
    pad.file_size_bytes = 4096;
    // The four optional values are absent in the live asset and must stay absent, not turn into
    // empty texts or zeros.
    pad.kind = records::AudioAssetMetaV9{std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, 48000,        records::ChannelLayoutV8::stereo,
                                         96000};
    EXPECT_TRUE(stored.assets == (std::map<AssetId, records::AssetEntryV9>{{id_of<AssetId>(0x21), kick},
                                                                           {id_of<AssetId>(0x22), pad}}));

    using Entry = records::ClipTreeEntryV7;
    const auto folder = [](std::uint8_t id, std::string name, std::vector<Entry> entries) {
        return Entry(records::FolderV7{id_of<FolderId>(id), std::move(name), std::move(entries)});
    };
    const auto clip = [](std::uint8_t id) { return Entry(id_of<ClipId>(id)); };
    // Covers a folder inside a folder, a folder with no entries, which must not vanish, and clips
    // standing between folders, whose mixed order must survive.
    const std::vector<Entry> tree = {
        folder(0xf1, "Sounds",
               {clip(0x11), clip(0x12), folder(0xf2, "Deep", {clip(0x13)}), folder(0xf3, "Empty", {})}),
        clip(0x14),
        clip(0x15),
        folder(0xf4, "Arrangements", {clip(0x16), clip(0x17), clip(0x18), clip(0x19), clip(0x1a)}),
        clip(0x1b),
    };
    EXPECT_TRUE(stored.clip_tree.entries == tree);
    // The loop below visits only the stored clips, so without this count a clip dropped while
    // collecting would go unnoticed.
    EXPECT_EQ(stored.clips.size(), document.clips.size());
    // Each record is held against what the live clip's own to_stored gives. This checks that
    // collecting adds or loses nothing, not that the conversion itself is right.
    for (const auto& [id, clip_record] : stored.clips)
        EXPECT_TRUE(clip_record == document.clips.at(id).to_stored()) << id.to_string();
}

TEST(DocumentCollect, LeavesTheDocumentAsItWas)
{
    // Stays untouched as the reference; collecting runs on the copy, and any change it made there
    // would show in the comparison.
    const Document document = corvane_test::every_variant_document();
    Document collected = document;
    (void)collected.collect_for_save();
    EXPECT_TRUE(corvane_test::documents_equal(document, collected));
}

} // namespace document_document_collect_test
