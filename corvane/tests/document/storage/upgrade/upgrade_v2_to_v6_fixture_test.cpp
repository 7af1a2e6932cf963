/*
 * Runs the version-2 fixture folder through the reader and the four upgrade steps in order, 2 to
 * 3, 3 to 4, 4 to 5 and 5 to 6, and compares the outcome with a version-6 document built by hand.
 * The expected clip tree and assets are parsed from the fixture's own text, while metadata and
 * clips are spelled out value by value.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"

#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/tests/document/storage/older_folder_expect.h"
#include "corvane/tests/document/storage/upgrade/upgrade_steps_fixture.h"

namespace document_storage_upgrade_upgrade_v2_to_v6_fixture_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane::document::storage::upgrade;
using namespace corvane_test;

// The version-2 fixture folder as version 6 holds it: the audio core loaded into memory, the connections
// with empty bases and their lists as maps, the channel of version 6's shape.
StoredDocumentV6 fixture_as_version_six()
{
    const auto asset = older_id<AssetId>(older_asset);
    const auto channel = older_id<ChannelId>(older_channel);
    const auto modulator = older_id<ModulatorId>(older_modulator);
    const auto instance = older_id<InstanceId>(older_instance);

    ClipV6 a;
    a.name = "Kick";
    a.color = 3;
    a.is_public = true;
    a.core = AudioCoreV12{asset, {0, 0, 48000, 48000}, LoadModeV3(InMemoryLoadV3{})};
    a.core_input_values.emplace(CoreInputId::checked("gain"), InputValueV1(0.5f));
    a.patch.modulators.emplace(modulator, ModulatorV5{"Wobble", LfoModulatorV1{2.0f, true}});
    a.patch.order = {modulator};
    a.mixer.channels.push_back(ChannelV6{channel, "Main", InputTypeV5::audio_stereo, {}});
    a.mixer.outputs = {channel};
    // The map runs from source to channel: the core's output "main" is the key and the channel it
    // feeds is the value.
    a.connections.outputs.emplace(ChannelSourceV1(OutputId::checked("main")), channel);

    ClipV6 b;
    // Name and is_public stay unset here, so the comparison of this clip covers their defaults
    // too.
    b.color = 7;
    b.core = LoopCoreV1{instance};
    b.instances.emplace(instance, InstanceV1{older_id<ClipId>(older_clip_a), {}});

    StoredDocumentV6 document;
    document.meta = DocumentMetaV2{"Fixture 2", {"Ann"}, 44100};
    document.clips.emplace(older_id<ClipId>(older_clip_a), std::move(a));
    document.clips.emplace(older_id<ClipId>(older_clip_b), std::move(b));
    document.clip_tree = parse_older<ClipTreeV2>(older_tree_text(2));
    document.assets = parse_older<std::map<AssetId, AssetEntryV1>>(older_assets_text(2));
    return document;
}

TEST(UpgradeV2ToV6, TheVersionTwoFixtureFolderComesOutAsVersionSix)
{
    const FolderReader folder(older_folder_path(2));
    auto read = read_bundle_v2(folder, older_meta_v2(2));
    ASSERT_TRUE(read) << read.error().message();
    // Null when the folder was read as another version's document. The pointer leads into read,
    // which has to stay alive until the move below.
    auto* stored = std::get_if<StoredDocumentV2>(&*read);
    ASSERT_NE(stored, nullptr);

    const StoredDocumentV6 upgraded =
        upgrade_v5_to_v6(upgrade_v4_to_v5(upgrade_v3_to_v4(upgrade_v2_to_v3(std::move(*stored)))));
    const StoredDocumentV6 expected = fixture_as_version_six();
    EXPECT_TRUE(upgraded.meta == expected.meta);
    EXPECT_TRUE(upgraded.clip_tree == expected.clip_tree);
    EXPECT_TRUE(upgraded.assets == expected.assets);
    // Fatal on a mismatch, because at() in the loop throws for a missing id. It also catches
    // surplus clips, which a loop over the expected ones would not visit.
    ASSERT_EQ(clip_ids(upgraded.clips), clip_ids(expected.clips));
    for (const auto& [id, clip] : expected.clips)
    {
        SCOPED_TRACE(id.to_string());
        EXPECT_TRUE(upgraded.clips.at(id) == clip);
    }
}

} // namespace document_storage_upgrade_upgrade_v2_to_v6_fixture_test
